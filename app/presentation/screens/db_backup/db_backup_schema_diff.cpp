// The Schema Diff tab of the backup screen: the target's pickers, the comparison and the
// result dialog.
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/backup/schema_migration.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_io_job.h"
#include "domain/services/db/io/native_backup_format.h"
#include "domain/services/db/session_factory.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/db_backup/db_backup_parts.h"
#include "presentation/screens/db_backup/db_backup_screen.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/layout_clear.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {

using db_backup::LogType;

constexpr int kDiffDialogWidth = 720;
constexpr int kDiffDialogHeight = 560;

// A session of the profile's engine, connected; disposed when the holder goes.
struct OwnSession {
    std::unique_ptr<BaseSession> session;
    explicit OwnSession(const ConnectionProfile &profile) : session(SessionFactory::create(profile.engine)) {}
    ~OwnSession() {
        if (session) db_io::disposeQuietly(*session);
    }
};

QString comboStyle(const AppTheme::ColorScheme &c) {
    return QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 8px 10px; }"
                          "QComboBox:hover { border-color: %4; }")
        .arg(css(c.surfaceContainerLow), css(c.onSurface), css(c.outlineVariant), css(c.primary));
}

} // namespace

QWidget *DbBackupScreen::_buildSchemaDiffForm() {
    const auto &c = AppTheme::colors();
    const Kit::ScrollPage page = Kit::scrollPage(nullptr, QStringLiteral("dbSchemaDiffForm"));
    page.area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *v = new QVBoxLayout(page.page);
    v->setContentsMargins(16, 14, 16, 20);
    v->setSpacing(8);

    // 1. The information strip.
    auto *info = new QFrame;
    info->setObjectName(QStringLiteral("diffInfo"));
    info->setStyleSheet(QStringLiteral("QFrame#diffInfo { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(css(withOpacity(c.primary, 0.08)), css(withOpacity(c.primary, 0.30))));
    auto *ih = new QHBoxLayout(info);
    ih->setContentsMargins(10, 8, 10, 8);
    ih->setSpacing(8);
    ih->addWidget(Kit::iconLabel(QStringLiteral("info_outline"), c.primary, 18), 0, Qt::AlignTop);
    ih->addWidget(Kit::paragraph(AppStrings::of("dbbackup_diff_info"), c.primary, 12), 1);
    v->addWidget(info);

    // 2. The source, as the Backup tab chose it.
    v->addSpacing(8);
    v->addWidget(db_backup::sectionTitle(AppStrings::of("dbbackup_source_from_backup"), c));
    m_diffSource = new QFrame;
    m_diffSource->setObjectName(QStringLiteral("diffSource"));
    m_diffSource->setStyleSheet(QStringLiteral("QFrame#diffSource { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                    .arg(css(c.surfaceContainerLow), css(c.outlineVariant)));
    new QHBoxLayout(m_diffSource);
    v->addWidget(m_diffSource);

    // 3. The target connection.
    v->addSpacing(8);
    v->addWidget(db_backup::sectionTitle(AppStrings::of("dbbackup_target"), c));
    m_diffConnBox = new QComboBox;
    m_diffConnBox->setObjectName(QStringLiteral("diffTargetConn"));
    m_diffConnBox->setStyleSheet(comboStyle(c));
    m_diffConnBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_diffConnBox->setMinimumContentsLength(10);
    connect(m_diffConnBox, &QComboBox::activated, this, [this](int index) {
        const QString id = m_diffConnBox->itemData(index).toString();
        for (const ConnectionProfile &p : stores<ConnectionProvider>().profiles())
            if (p.id == id) {
                chooseDiffTarget(p);
                return;
            }
    });
    v->addWidget(m_diffConnBox);

    // 4. The target database, with a spinner while its names load.
    auto *dbRow = new QWidget;
    auto *dh = new QHBoxLayout(dbRow);
    dh->setContentsMargins(0, 0, 0, 0);
    dh->setSpacing(8);
    m_diffDbIcon = new QStackedWidget;
    m_diffDbIcon->setFixedSize(18, 18);
    m_diffDbIcon->addWidget(Kit::iconLabel(QStringLiteral("storage"), c.onSurfaceVariant, 18));
    m_diffDbIcon->addWidget(new BusySpinner(16, c.primary));
    dh->addWidget(m_diffDbIcon);
    m_diffDbBox = new QComboBox;
    m_diffDbBox->setObjectName(QStringLiteral("diffTargetDb"));
    m_diffDbBox->setStyleSheet(comboStyle(c));
    m_diffDbBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_diffDbBox->setMinimumContentsLength(10);
    connect(m_diffDbBox, &QComboBox::activated, this,
            [this](int index) { chooseDiffTargetDb(index < 0 ? QString() : m_diffDbBox->itemData(index).toString()); });
    dh->addWidget(m_diffDbBox, 1);
    v->addWidget(dbRow);

    // 5. and 6. Compare, and the view of the last result.
    v->addSpacing(12);
    m_diffRunButton = Kit::filledButton(c.primary, QStringLiteral("compare_arrows"), AppStrings::of("dbbackup_compare_schema"));
    m_diffRunButton->setObjectName(QStringLiteral("runSchemaDiff"));
    connect(m_diffRunButton, &QPushButton::clicked, this, [this] { _runSchemaDiff(); });
    v->addWidget(m_diffRunButton);
    m_diffViewButton = Kit::outlinedButton(c.primary, QStringLiteral("visibility"), AppStrings::of("dbbackup_view_migration"));
    m_diffViewButton->setObjectName(QStringLiteral("viewMigration"));
    connect(m_diffViewButton, &QPushButton::clicked, this, [this] { _showDiffResultDialog(); });
    v->addWidget(m_diffViewButton);
    v->addStretch(1);
    return page.area;
}

void DbBackupScreen::refreshSchemaDiffForm() {
    if (!m_diffSource) return;
    const auto &c = AppTheme::colors();
    // The source box.
    auto *h = static_cast<QHBoxLayout *>(m_diffSource->layout());
    Kit::clearLayout(h);
    h->setContentsMargins(12, 10, 12, 10);
    h->setSpacing(8);
    const bool chosen = m_state._profile && !m_state._database.isEmpty();
    const QColor tone = chosen ? QColor(0x10, 0xB9, 0x81) : c.error;
    h->addWidget(Kit::iconLabel(QStringLiteral("storage"), tone, 18));
    auto *text = new ElidedLabel(chosen ? m_state._profile->alias + QStringLiteral(" › ") + m_state._database
                                        : AppStrings::of("dbbackup_source_not_selected"));
    text->setObjectName(QStringLiteral("diffSourceText"));
    Kit::applyStyle(text, chosen ? c.onSurface : c.error, 13, chosen ? QFont::DemiBold : QFont::Normal);
    h->addWidget(text, 1);

    // The target connection's entries: the screen's list, the chosen one shown.
    {
        const QSignalBlocker block(m_diffConnBox);
        m_diffConnBox->clear();
        m_diffConnBox->setPlaceholderText(AppStrings::of("dbbackup_pick_target_conn"));
        for (const ConnectionProfile &p : db_backup::offeredConnections(stores<ConnectionProvider>().profiles()))
            m_diffConnBox->addItem(p.alias + QStringLiteral(" (") + p.engine + u')', p.id);
        m_diffConnBox->setCurrentIndex(m_state._diffTarget ? m_diffConnBox->findData(m_state._diffTarget->id) : -1);
    }
    {
        const QSignalBlocker block(m_diffDbBox);
        m_diffDbBox->clear();
        m_diffDbBox->setPlaceholderText(AppStrings::of("dbbackup_pick_target_db"));
        for (const QString &name : std::as_const(m_state._diffTargetDbs)) m_diffDbBox->addItem(name, name);
        m_diffDbBox->setCurrentIndex(m_state._diffTargetDb.isEmpty() ? -1 : m_diffDbBox->findData(m_state._diffTargetDb));
    }
    m_diffDbIcon->setCurrentIndex(m_state._loadingDiffTargetDbs ? 1 : 0);

    const bool running = m_state._diffRunning;
    m_diffRunButton->setEnabled(!running);
    m_diffRunButton->setText(Kit::buttonText(AppStrings::of(running ? "dbbackup_comparing" : "dbbackup_compare_schema")));
    Kit::setButtonIcon(m_diffRunButton, running ? QStringLiteral("hourglass_top") : QStringLiteral("compare_arrows"),
                       withOpacity(c.onPrimary, running ? 0.6 : 1.0));
    m_diffViewButton->setVisible(!m_state._diffResult.isEmpty());
}

void DbBackupScreen::chooseDiffTarget(const ConnectionProfile &profile) {
    m_state._diffTarget = profile;
    _loadDiffTargetDbs(profile);
}

void DbBackupScreen::chooseDiffTargetDb(const QString &name) {
    m_state._diffTargetDb = name;
    refresh();
}

QFuture<void> DbBackupScreen::_loadDiffTargetDbs(const ConnectionProfile &profile) {
    m_state._loadingDiffTargetDbs = true;
    m_state._diffTargetDbs.clear();
    m_state._diffTargetDb.clear();
    const int ticket = ++m_diffTargetLoads;
    refresh();
    const QFuture<QStringList> names = db_io::runTask([profile]() -> QStringList {
        OwnSession own(profile);
        async::take(own.session->connect(profile));
        return async::take(own.session->getDatabases());
    });
    return async::ended(names).then(this, [this, names, ticket, profile] {
        // A list of a target no longer chosen is dropped.
        if (ticket != m_diffTargetLoads) return;
        try {
            m_state._diffTargetDbs = db_backup::userDatabases(QFuture<QStringList>(names).result());
            const QString own = profile.dbName.value_or(QString());
            if (!own.isEmpty() && m_state._diffTargetDbs.contains(own)) m_state._diffTargetDb = own;
        } catch (const std::exception &e) {
            _log(QStringLiteral("Gagal memuat DB target: ") + displayMessage(e), LogType::error);
        }
        m_state._loadingDiffTargetDbs = false;
        refresh();
    });
}

QFuture<void> DbBackupScreen::_runSchemaDiff() {
    if (m_state._diffRunning) return m_diffRun;
    if (const std::optional<QString> stop =
            schema_migration::guard(m_state._profile, m_state._database, m_state._diffTarget, m_state._diffTargetDb)) {
        _log(*stop, LogType::error);
        return async::ready();
    }
    m_state._diffRunning = true;
    m_state._diffResult.clear();
    refresh();
    _log(native_backup::logRule());
    _log(QStringLiteral("🔀 Schema Diff dimulai..."));
    const schema_migration::Side source{*m_state._profile, m_state._database};
    const schema_migration::Side target{*m_state._diffTarget, m_state._diffTargetDb};
    const QDateTime now = QDateTime::currentDateTime();
    const QFuture<schema_migration::Outcome> compared = db_io::runTask([source, target, now] {
        // Both sessions are the comparison's own and go when it ends.
        OwnSession from(source.profile), to(target.profile);
        async::take(from.session->connect(schema_migration::connectProfile(source)));
        async::take(to.session->connect(schema_migration::connectProfile(target)));
        return schema_migration::compare(*from.session, source, *to.session, target, now);
    });
    m_diffRun = async::ended(compared).then(this, [this, compared] {
        bool done = false;
        try {
            const schema_migration::Outcome o = QFuture<schema_migration::Outcome>(compared).result();
            m_state._diffResult = o.script;
            _log(QStringLiteral("✅ Schema diff selesai: ") + QString::number(o.newTables) + QStringLiteral(" tabel baru, ") +
                     QString::number(o.extraTables) + QStringLiteral(" berlebih, ") + QString::number(o.changedTables) +
                     QStringLiteral(" tabel beda kolom."),
                 LogType::success);
            done = true;
        } catch (const std::exception &e) {
            _log(QStringLiteral("❌ Schema diff gagal: ") + displayMessage(e), LogType::error);
        }
        m_state._diffRunning = false;
        refresh();
        if (done) _showDiffResultDialog();
    });
    return m_diffRun;
}

void DbBackupScreen::_showDiffResultDialog() {
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, kDiffDialogWidth, QStringLiteral("diffResultDialog"));
    QHBoxLayout *title = dialog->setTitle(QStringLiteral("compare_arrows"), AppStrings::of("dbbackup_diff_result_title"));
    auto *copy = Kit::iconButton(QStringLiteral("content_copy"), c.onSurfaceVariant, AppStrings::of("dbbackup_copy"));
    copy->setObjectName(QStringLiteral("diffCopy"));
    auto *save = Kit::iconButton(QStringLiteral("save_alt"), c.onSurfaceVariant, AppStrings::of("dbbackup_save_sql"));
    save->setObjectName(QStringLiteral("diffSave"));
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, AppStrings::of("dbbackup_close"));
    close->setObjectName(QStringLiteral("diffClose"));
    title->addWidget(copy);
    title->addWidget(save);
    title->addWidget(close);
    dialog->content()->addWidget(Kit::divider(dialog));
    auto *text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("diffResultText"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(AppTheme::monospaceFont(9.5));
    text->setPlainText(m_state._diffResult.isEmpty() ? AppStrings::of("dbbackup_diff_empty_placeholder") : m_state._diffResult);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px; }")
                            .arg(css(c.surfaceContainerLowest), css(c.onSurface), css(c.outlineVariant)));
    // 720 by 560 with the card's own margins and title row taken off.
    text->setFixedSize(kDiffDialogWidth - 48, kDiffDialogHeight - 120);
    dialog->content()->addWidget(text);
    connect(copy, &QPushButton::clicked, this, [this] {
        QGuiApplication::clipboard()->setText(m_state._diffResult);
        _log(QStringLiteral("📋 SQL migrasi disalin ke clipboard."), LogType::success);
    });
    connect(save, &QPushButton::clicked, this, [this] { _saveDiffResult(); });
    connect(close, &QPushButton::clicked, dialog, &QWidget::close);
    dialog->open();
}

QFuture<void> DbBackupScreen::_saveDiffResult() {
    if (m_state._diffResult.isEmpty()) return async::ready();
    FilePicker::Options options;
    options.filter = QStringLiteral("SQL (*.sql)");
    options.startIn = QStringLiteral("schema_migration_") +
                      QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + QStringLiteral(".sql");
    return FilePicker::saveFile(this, AppStrings::of("dbbackup_save_migration_title"), options)
        .then(this, [this](const std::optional<QString> &path) {
            if (!path || path->isEmpty()) return;
            QSaveFile file(*path);
            const QByteArray bytes = m_state._diffResult.toUtf8();
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
                _log(QStringLiteral("Gagal menyimpan: ") + file.errorString(), LogType::error);
                return;
            }
            _log(QStringLiteral("💾 Tersimpan: ") + *path, LogType::success);
        });
}

#include "presentation/screens/table_transfer/table_transfer_screen.h"

#include <QFrame>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/transfer/transfer_sql.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/table_transfer/searchable_string_field.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/searchable_connection_picker.h"

using transfer_sql::CopyMode;

namespace {

// The log's kind colours; info follows the theme's muted text.
QColor transferLogColor(TableTransferRun::LogKind kind) {
    switch (kind) {
    case TableTransferRun::LogKind::ok: return QColor(0x10, 0xB9, 0x81);
    case TableTransferRun::LogKind::warn: return QColor(0xF5, 0x9E, 0x0B);
    case TableTransferRun::LogKind::error: return QColor(0xEF, 0x44, 0x44);
    case TableTransferRun::LogKind::info: break;
    }
    return AppTheme::colors().onSurfaceVariant;
}

// A mode row: a radio mark and its label; a tap chooses the mode while enabled.
class TransferModeRow : public QFrame {
public:
    TransferModeRow(const QString &text, std::function<void()> onTap, QWidget *parent)
        : QFrame(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 4, 0, 4);
        row->setSpacing(8);
        m_mark = Kit::iconLabel(QStringLiteral("radio_button_unchecked"), AppTheme::colors().onSurfaceVariant, 20, this);
        row->addWidget(m_mark);
        m_text = Kit::label(text, AppTheme::colors().onSurface, Kit::pt(10.5), QFont::Normal, this);
        row->addWidget(m_text, 1);
    }
    void present(bool chosen, bool enabled) {
        const auto &c = AppTheme::colors();
        QColor muted = c.onSurfaceVariant;
        muted.setAlphaF(0.5);
        const QColor markColor = !enabled ? muted : chosen ? c.primary : c.onSurfaceVariant;
        Kit::setIcon(m_mark, chosen ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"), markColor, 20);
        Kit::setTextColor(m_text, enabled ? c.onSurface : muted);
        setEnabled(enabled);
        setProperty("chosen", chosen);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (isEnabled() && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_onTap();
    }

private:
    std::function<void()> m_onTap;
    QLabel *m_mark = nullptr;
    QLabel *m_text = nullptr;
};

} // namespace

TableTransferScreen::TableTransferScreen(std::shared_ptr<BaseSession> source, QString sourceEngine, QString sourceDatabase,
                                         QString sourceTable, bool, SessionPool *pool, ProfileSource profiles, QWidget *parent)
    : QWidget(parent), m_source(std::move(source)), m_sourceEngine(std::move(sourceEngine)),
      m_sourceDatabase(std::move(sourceDatabase)), m_sourceTable(std::move(sourceTable)),
      m_pool(pool ? pool : &SessionPool::instance()), m_profiles(std::move(profiles)) {
    if (!m_profiles) m_profiles = [] { return stores<ConnectionProvider>().profiles(); };
    setObjectName(QStringLiteral("tableTransferScreen"));
    const auto &c = AppTheme::colors();
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, c.surface);
    setPalette(pal);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("transferScroll"));
    outer->addWidget(scroll.area);
    auto *column = new QVBoxLayout(scroll.page);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    column->addWidget(buildSourceCard());
    column->addWidget(sectionTitle(QStringLiteral("TARGET")));
    buildTargetCards(column);
    column->addWidget(sectionTitle(QStringLiteral("OPSI")));
    column->addWidget(buildOptionsCard());

    auto *runRow = new QHBoxLayout;
    runRow->setSpacing(8);
    m_runButton = Kit::filledButton(c.primary, QStringLiteral("play_arrow"), QStringLiteral("Jalankan Transfer"), scroll.page);
    m_runButton->setObjectName(QStringLiteral("transferRunButton"));
    m_runButton->setMinimumHeight(40);
    QFont bold = m_runButton->font();
    bold.setBold(true);
    m_runButton->setFont(bold);
    auto *spinnerRow = new QHBoxLayout(m_runButton);
    spinnerRow->setContentsMargins(14, 0, 0, 0);
    m_runSpinner = new BusySpinner(16, Qt::white, m_runButton);
    spinnerRow->addWidget(m_runSpinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    spinnerRow->addStretch(1);
    connect(m_runButton, &QPushButton::clicked, this, &TableTransferScreen::startRun);
    runRow->addWidget(m_runButton, 1);
    m_cancelButton = Kit::outlinedButton(c.error, QStringLiteral("stop"), tr_("transfer_cancel"), scroll.page);
    m_cancelButton->setObjectName(QStringLiteral("transferCancelButton"));
    m_cancelButton->setMinimumHeight(40);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_run) m_run->cancel();
    });
    runRow->addWidget(m_cancelButton);
    column->addLayout(runRow);

    column->addWidget(buildProgressCard());
    column->addSpacing(2);
    column->addWidget(buildLogCard());
    column->addStretch(1);

    m_tableField->setText(bareTableName(m_sourceTable));
    refresh();
}

TableTransferScreen::~TableTransferScreen() { releaseLease(); }

QString TableTransferScreen::bareTableName(const QString &name) {
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : name;
}

QList<ConnectionProfile> TableTransferScreen::offeredProfiles() const {
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : m_profiles())
        if (transfer_sql::isSqlEngine(p.engine)) out << p;
    return out;
}

QWidget *TableTransferScreen::card(QWidget *content) {
    const auto &c = AppTheme::colors();
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("transferCard"));
    QColor outline = c.outlineVariant;
    outline.setAlphaF(0.6);
    frame->setStyleSheet(QStringLiteral("#transferCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
                             .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(outline)));
    auto *box = new QVBoxLayout(frame);
    box->setContentsMargins(14, 14, 14, 14);
    box->addWidget(content);
    return frame;
}

QWidget *TableTransferScreen::sectionTitle(const QString &text) {
    return Kit::caption(text, AppTheme::colors().primary, Kit::pt(9), QFont::Bold, 1.2);
}

QWidget *TableTransferScreen::buildSourceCard() {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(Kit::iconLabel(QStringLiteral("upload"), c.primary, 24, content), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::caption(QStringLiteral("SUMBER"), c.onSurfaceVariant, Kit::pt(8.5), QFont::Bold, 1.2, content));
    auto *name = Kit::label(m_sourceDatabase + QStringLiteral(" · ") + m_sourceTable, c.onSurface,
                            Kit::font(AppTheme::monospaceFont(10.5), Kit::pt(10.5), QFont::DemiBold), content);
    name->setObjectName(QStringLiteral("transferSourceName"));
    texts->addWidget(name);
    texts->addWidget(Kit::label(m_sourceEngine, c.onSurfaceVariant, Kit::pt(9), QFont::Normal, content));
    row->addLayout(texts, 1);
    return card(content);
}

void TableTransferScreen::buildTargetCards(QVBoxLayout *column) {
    const auto &c = AppTheme::colors();
    auto *conn = new QWidget;
    auto *connCol = new QVBoxLayout(conn);
    connCol->setContentsMargins(0, 0, 0, 0);
    connCol->setSpacing(6);
    connCol->addWidget(Kit::label(QStringLiteral("Koneksi target"), c.onSurfaceVariant, Kit::pt(9.5), QFont::Normal, conn));
    m_connPicker = new SearchableConnDropdown(
        offeredProfiles(), std::nullopt, [this](const ConnectionProfile &p) { selectTarget(p); }, QStringLiteral("Pilih koneksi tujuan…"),
        true, 12, conn);
    m_connPicker->setObjectName(QStringLiteral("transferConnPicker"));
    connCol->addWidget(m_connPicker);
    column->addWidget(card(conn));

    auto *db = new QWidget;
    auto *dbCol = new QVBoxLayout(db);
    dbCol->setContentsMargins(0, 0, 0, 0);
    dbCol->setSpacing(6);
    auto *dbHead = new QHBoxLayout;
    dbHead->addWidget(Kit::label(QStringLiteral("Database / schema target"), c.onSurfaceVariant, Kit::pt(9.5), QFont::Normal, db), 1);
    m_dbSpinner = new BusySpinner(14, c.primary, db);
    dbHead->addWidget(m_dbSpinner);
    dbCol->addLayout(dbHead);
    m_dbPicker = new SearchableStringField(QStringLiteral("Pilih Database / Schema"), [this](const QString &name) { selectDatabase(name); }, db);
    m_dbPicker->setObjectName(QStringLiteral("transferDbPicker"));
    dbCol->addWidget(m_dbPicker);
    column->addWidget(card(db));

    auto *table = new QWidget;
    auto *tableCol = new QVBoxLayout(table);
    tableCol->setContentsMargins(0, 0, 0, 0);
    tableCol->setSpacing(6);
    tableCol->addWidget(Kit::label(QStringLiteral("Nama tabel target"), c.onSurfaceVariant, Kit::pt(9.5), QFont::Normal, table));
    m_tableField = new QLineEdit(table);
    m_tableField->setObjectName(QStringLiteral("transferTableField"));
    m_tableField->setPlaceholderText(QStringLiteral("Nama tabel target"));
    m_tableField->setFont(AppTheme::monospaceFont(10.5));
    tableCol->addWidget(m_tableField);
    column->addWidget(card(table));
}

void TableTransferScreen::addSwitchRow(QVBoxLayout *into, const QString &label, bool on, std::function<void(bool)> set,
                                       QList<QWidget *> &group) {
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *text = Kit::paragraph(label, AppTheme::colors().onSurface, Kit::pt(10.5), QFont::Normal);
    row->addWidget(text, 1);
    auto *toggle = new ToggleSwitch(on);
    toggle->setProperty("optionLabel", label);
    connect(toggle, &ToggleSwitch::clicked, this, [this, set = std::move(set)](bool checked) {
        set(checked);
        refresh();
    });
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    group << toggle;
    into->addLayout(row);
}

QWidget *TableTransferScreen::buildOptionsCard() {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    addSwitchRow(col, QStringLiteral("Buat tabel bila belum ada (CREATE IF NOT EXISTS)"), m_options.createTable,
                 [this](bool on) { m_options.createTable = on; }, m_optionControls);
    addSwitchRow(col, QStringLiteral("Salin data baris"), m_options.copyData, [this](bool on) { m_options.copyData = on; },
                 m_optionControls);
    col->addWidget(Kit::label(QStringLiteral("Mode"), c.onSurfaceVariant, Kit::pt(9.5), QFont::DemiBold, content));
    const QList<QPair<CopyMode, QString>> modes = {{CopyMode::insert, QStringLiteral("Insert")},
                                                   {CopyMode::upsert, QStringLiteral("Upsert (ON DUPLICATE / ON CONFLICT)")},
                                                   {CopyMode::truncateInsert, QStringLiteral("Truncate lalu insert")}};
    for (const auto &[mode, text] : modes) {
        auto *row = new TransferModeRow(
            text,
            [this, mode] {
                m_options.mode = mode;
                refresh();
            },
            content);
        row->setObjectName(QStringLiteral("transferModeRow"));
        m_modeRows << qMakePair(static_cast<QWidget *>(row), mode);
        col->addWidget(row);
    }
    col->addWidget(Kit::divider(content));
    auto *numbers = new QHBoxLayout;
    numbers->setSpacing(12);
    const auto numberField = [&](const QString &label, const QString &text, const QString &name) {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(Kit::label(label, c.onSurfaceVariant, Kit::pt(9.5), QFont::Normal, content));
        auto *field = new QLineEdit(text, content);
        field->setObjectName(name);
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        box->addWidget(field);
        numbers->addLayout(box, 1);
        m_optionControls << field;
        return field;
    };
    m_batchField = numberField(QStringLiteral("Batch size"), m_options.batchText, QStringLiteral("transferBatchField"));
    m_limitField = numberField(QStringLiteral("Limit (opsional)"), m_options.limitText, QStringLiteral("transferLimitField"));
    connect(m_batchField, &QLineEdit::textEdited, this, [this](const QString &t) { m_options.batchText = t; });
    connect(m_limitField, &QLineEdit::textEdited, this, [this](const QString &t) { m_options.limitText = t; });
    col->addLayout(numbers);
    addSwitchRow(col, QStringLiteral("Bungkus dalam transaksi (rollback bila error)"), m_options.useTransaction,
                 [this](bool on) { m_options.useTransaction = on; }, m_optionControls);
    addSwitchRow(col, QStringLiteral("Berhenti saat error (matikan = lewati batch gagal)"), m_options.stopOnError,
                 [this](bool on) { m_options.stopOnError = on; }, m_optionControls);
    return card(content);
}

QWidget *TableTransferScreen::buildProgressCard() {
    const auto &c = AppTheme::colors();
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::label(QStringLiteral("Progress"), c.onSurface, Kit::pt(10.5), QFont::Normal, content), 1);
    m_progressText = Kit::label(QString(), c.onSurface, Kit::font(AppTheme::monospaceFont(10.5), Kit::pt(10.5), QFont::DemiBold), content);
    m_progressText->setObjectName(QStringLiteral("transferProgressText"));
    head->addWidget(m_progressText);
    col->addLayout(head);
    m_progressBar = new QProgressBar(content);
    m_progressBar->setObjectName(QStringLiteral("transferProgressBar"));
    m_progressBar->setFixedHeight(8);
    m_progressBar->setTextVisible(false);
    QColor track = c.primary;
    track.setAlphaF(0.15);
    m_progressBar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                                "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                                     .arg(AppTheme::css(track), AppTheme::css(c.primary)));
    col->addWidget(m_progressBar);
    m_progressCard = card(content);
    return m_progressCard;
}

QWidget *TableTransferScreen::buildLogCard() {
    const auto &c = AppTheme::colors();
    m_logCard = new QFrame;
    m_logCard->setObjectName(QStringLiteral("transferLogCard"));
    m_logCard->setFixedHeight(200);
    QColor outline = c.outlineVariant;
    outline.setAlphaF(0.6);
    m_logCard->setStyleSheet(QStringLiteral("#transferLogCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                                 .arg(AppTheme::css(c.surfaceContainerLowest), AppTheme::css(outline)));
    auto *box = new QVBoxLayout(m_logCard);
    box->setContentsMargins(10, 8, 10, 8);
    m_logList = new QListWidget(m_logCard);
    m_logList->setObjectName(QStringLiteral("transferLog"));
    m_logList->setFont(AppTheme::monospaceFont(11.5));
    m_logList->setFrameShape(QFrame::NoFrame);
    m_logList->setSelectionMode(QAbstractItemView::NoSelection);
    m_logList->setWordWrap(true);
    m_logList->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; }"));
    box->addWidget(m_logList);
    return m_logCard;
}

void TableTransferScreen::refresh() {
    const bool idle = !m_running;
    m_connPicker->setProfiles(offeredProfiles());
    m_connPicker->setSelected(m_targetProfile);
    m_connPicker->setAttribute(Qt::WA_TransparentForMouseEvents, m_running);
    m_connPicker->setEnabled(idle);
    const QString hint = m_loadingDbs                  ? QStringLiteral("Memuat…")
                         : m_targetDatabases.isEmpty() ? QStringLiteral("Pilih koneksi dulu")
                                                       : QStringLiteral("Pilih database…");
    m_dbPicker->setState(m_targetDb, m_targetDatabases, hint, idle && !m_targetDatabases.isEmpty());
    m_dbSpinner->setVisible(m_loadingDbs);
    m_tableField->setEnabled(idle);
    for (QWidget *w : m_optionControls) w->setEnabled(idle);
    for (const auto &[row, mode] : m_modeRows)
        static_cast<TransferModeRow *>(row)->present(m_options.mode == mode, idle && m_options.copyData);

    m_runButton->setEnabled(idle && !m_lease.isNull());
    m_runButton->setText(m_running ? QStringLiteral("      Menjalankan…") : QStringLiteral("Jalankan Transfer"));
    if (m_running) m_runButton->setIcon(QIcon());
    else Kit::setButtonIcon(m_runButton, QStringLiteral("play_arrow"), AppTheme::colors().onPrimary);
    m_runSpinner->setVisible(m_running);
    m_cancelButton->setVisible(m_running && m_run);

    const TableTransferRun *run = m_run;
    if (run) {
        m_copied = run->copied();
        m_sourceTotal = run->sourceTotal();
    }
    m_progressCard->setVisible(m_sourceTotal || m_running || m_copied > 0);
    m_progressText->setText(m_sourceTotal ? QString::number(m_copied) + QStringLiteral(" / ") + QString::number(*m_sourceTotal)
                                          : QString::number(m_copied) + QStringLiteral(" baris"));
    if (m_sourceTotal && *m_sourceTotal >= 1) {
        m_progressBar->setRange(0, 1000);
        m_progressBar->setValue(int(std::clamp(double(m_copied) / *m_sourceTotal, 0.0, 1.0) * 1000));
    } else if (m_running) {
        m_progressBar->setRange(0, 0); // moving, without a known end
    } else {
        m_progressBar->setRange(0, 1);
        m_progressBar->setValue(1);
    }
    m_logCard->setVisible(m_logList->count() > 0);
}

void TableTransferScreen::releaseLease() {
    if (!m_lease.isNull()) m_pool->release(std::exchange(m_lease, SessionLease()));
}

void TableTransferScreen::selectTarget(const ConnectionProfile &profile) {
    // Also for the same connection again: the screen holds at most one lease.
    releaseLease();
    const quint64 choice = ++m_choice;
    m_targetProfile = profile;
    m_loadingDbs = true;
    m_targetDatabases.clear();
    m_targetDb.reset();
    refresh();
    QPointer<TableTransferScreen> self(this);
    SessionPool *pool = m_pool;
    const QFuture<SessionLease> acquiring = pool->acquire(profile);
    // On the pool, not the screen: a lease that arrives after the screen closed must still be
    // given back.
    async::ended(acquiring).then(pool, [self, pool, choice, acquiring](QFuture<void>) {
        SessionLease lease;
        QString error;
        try {
            QFuture<SessionLease> done = acquiring;
            done.waitForFinished(); // rethrows the connect error
            if (done.resultCount() == 0) throw AppException(QStringLiteral("dibatalkan"));
            lease = done.result();
        } catch (...) {
            error = displayMessage(std::current_exception());
        }
        if (!self || self->m_choice != choice) {
            if (!lease.isNull()) pool->release(lease); // a newer choice, or the screen is gone
            return;
        }
        if (lease.isNull()) {
            self->m_loadingDbs = false;
            self->refresh();
            self->snack(QStringLiteral("Gagal membuka koneksi target: ") + error, true);
            return;
        }
        self->m_lease = lease;
        const QFuture<QStringList> listing = lease->getDatabases();
        async::ended(listing).then(self.data(), [self, choice, listing](QFuture<void>) {
            if (!self || self->m_choice != choice) return;
            QStringList names;
            QString failure;
            try {
                QFuture<QStringList> done = listing;
                done.waitForFinished();
                if (done.resultCount() == 0) throw AppException(QStringLiteral("dibatalkan"));
                names = done.result();
            } catch (...) {
                failure = displayMessage(std::current_exception());
            }
            self->m_loadingDbs = false;
            if (!failure.isNull()) {
                // The reference stays held: only the listing failed.
                self->refresh();
                self->snack(QStringLiteral("Gagal membuka koneksi target: ") + failure, true);
                return;
            }
            self->m_targetDatabases = names;
            if (names.contains(self->m_sourceDatabase)) self->m_targetDb = self->m_sourceDatabase;
            else if (!names.isEmpty()) self->m_targetDb = names.first();
            self->refresh();
        });
    });
}

void TableTransferScreen::selectDatabase(const QString &name) {
    m_targetDb = name;
    refresh();
}

void TableTransferScreen::snack(const QString &text, bool isError) {
    const auto &c = AppTheme::colors();
    FloatingMessage::show(this, text, 4000, isError ? std::optional<QColor>(c.error) : std::nullopt);
}

QFuture<bool> TableTransferScreen::confirmCascade(const QStringList &tables) {
    auto promise = async::startedPromise<bool>();
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 440, QStringLiteral("transferCascadeDialog"));
    dialog->setTitle(QStringLiteral("warning"), tr_("transfer_cascade_title"), c.error);
    dialog->content()->addWidget(Kit::paragraph(tr_("transfer_cascade_msg") + QLatin1Char(' ') + tables.join(QStringLiteral(", ")),
                                                c.onSurface, Kit::pt(10.5)));
    auto answered = std::make_shared<bool>(false);
    const auto answer = [promise, answered, dialog](bool yes) {
        if (*answered) return;
        *answered = true;
        promise->addResult(yes);
        promise->finish();
        if (yes) dialog->close();
    };
    auto *no = Kit::textButton(tr_("transfer_cascade_no"), dialog);
    no->setObjectName(QStringLiteral("transferCascadeNo"));
    auto *yes = Kit::filledButton(c.error, QStringLiteral("delete_sweep"), tr_("transfer_cascade_yes"), dialog);
    yes->setObjectName(QStringLiteral("transferCascadeYes"));
    dialog->actions()->addStretch(1);
    dialog->actions()->addWidget(no);
    dialog->actions()->addWidget(yes);
    connect(no, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });
    connect(yes, &QPushButton::clicked, dialog, [answer] { answer(true); });
    connect(dialog, &ModalOverlay::closed, dialog, [answer] { answer(false); });
    dialog->open();
    return promise->future();
}

void TableTransferScreen::startRun() {
    if (m_running) return;
    const ConnectionProfile none(QString(), QString(), QString(), QString(), 0, QString(), QString());
    TableTransferRun::Target target{m_targetProfile ? m_lease.session() : nullptr, m_targetProfile.value_or(none), m_targetDb,
                                    m_tableField->text()};
    if (const auto refused = TableTransferRun::refusal(target)) {
        snack(*refused, true);
        return;
    }
    m_options.batchText = m_batchField->text();
    m_options.limitText = m_limitField->text();
    // The run's own lease: the session stays open for it when the screen closes first.
    const SessionLease runLease = m_pool->share(m_lease.profileId(), m_lease.session()).value_or(SessionLease());
    QPointer<TableTransferScreen> self(this);
    TableTransferRun *run = TableTransferRun::start(
        TableTransferRun::Source{m_source, m_sourceEngine, m_sourceDatabase, m_sourceTable}, target, m_options, m_pool, runLease,
        [self](const QStringList &tables) { return self ? self->confirmCascade(tables) : async::ready(false); });
    m_run = run;
    m_running = true;
    connect(run, &TableTransferRun::started, this, [this] {
        m_logList->clear();
        m_copied = 0;
        m_sourceTotal.reset();
        refresh();
    });
    connect(run, &TableTransferRun::logged, this, &TableTransferScreen::appendLog);
    connect(run, &TableTransferRun::progressed, this, &TableTransferScreen::refresh);
    connect(run, &TableTransferRun::snack, this, &TableTransferScreen::snack);
    connect(run, &TableTransferRun::finished, this, [this, run] {
        m_copied = run->copied();
        m_sourceTotal = run->sourceTotal();
        m_running = false;
        m_run = nullptr;
        refresh();
    });
    refresh();
}

void TableTransferScreen::appendLog(const TableTransferRun::LogLine &line) {
    auto *item = new QListWidgetItem(line.text, m_logList);
    item->setForeground(transferLogColor(line.kind));
    m_logCard->setVisible(true);
    m_logList->scrollToBottom();
}

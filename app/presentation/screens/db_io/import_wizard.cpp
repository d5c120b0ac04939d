#include "presentation/screens/db_io/import_wizard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/table_io_format.h"
#include "presentation/widgets/backup_method_picker.h"
#include "presentation/screens/db_io/db_io_wizard_parts.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

using AppTheme::css;
using AppTheme::withOpacity;
using DbIoUi::kBlue;

// The dashed file tile of step 0.
class FileTile : public DbIoUi::TapFrame {
public:
    FileTile(const QString &path, const QString &format) {
        const auto &c = AppTheme::colors();
        setObjectName(QStringLiteral("importFileTile"));
        setFixedHeight(120);
        const bool chosen = !path.isEmpty();
        setStyleSheet(QStringLiteral("#importFileTile { background: %1; border: %2px %3 %4; border-radius: 14px; }")
                          .arg(css(chosen ? withOpacity(kBlue, 0.08) : withOpacity(c.onSurface, 0.03)))
                          .arg(chosen ? 2 : 1)
                          .arg(chosen ? QStringLiteral("solid") : QStringLiteral("dashed"))
                          .arg(css(chosen ? kBlue : c.outlineVariant)));
        auto *col = new QVBoxLayout(this);
        col->setAlignment(Qt::AlignCenter);
        col->setSpacing(6);
        if (!chosen) {
            col->addWidget(Kit::iconLabel(QStringLiteral("upload_file"), c.onSurfaceVariant, 32, this), 0, Qt::AlignHCenter);
            auto *t = Kit::label(tr_("dbx_click_to_pick_file"), c.onSurface, Kit::pt(9.5), 600, this);
            t->setAlignment(Qt::AlignCenter);
            col->addWidget(t);
            auto *kinds = Kit::label(QStringLiteral("SQL · SQL.GZ · CSV · JSON"), c.onSurfaceVariant, Kit::pt(7.5), 400, this);
            kinds->setAlignment(Qt::AlignCenter);
            col->addWidget(kinds);
        } else {
            const QString icon = format == QLatin1String("csv")    ? QStringLiteral("table_chart")
                                 : format == QLatin1String("json") ? QStringLiteral("data_object")
                                                                   : QStringLiteral("code");
            col->addWidget(Kit::iconLabel(icon, kBlue, 32, this), 0, Qt::AlignHCenter);
            auto *name = Kit::label(db_io::baseName(path), c.onSurface, Kit::pt(9.5), 700, this);
            name->setObjectName(QStringLiteral("importFileName"));
            name->setAlignment(Qt::AlignCenter);
            col->addWidget(name);
            auto *kind = Kit::label(format.toUpper(), kBlue, Kit::pt(7.5), 700, this);
            kind->setAlignment(Qt::AlignCenter);
            col->addWidget(kind);
        }
        for (QLabel *l : findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
};

} // namespace

ImportWizard *ImportWizard::openFor(const DbIoContext &ctx, const QString &target) {
    if (ctx.host.isNull()) return nullptr;
    auto *wizard = new ImportWizard(ctx, target);
    wizard->open();
    return wizard;
}

ImportWizard::ImportWizard(DbIoContext ctx, QString target)
    : CardDialog(ctx.host, 480, QStringLiteral("importWizard")), m_ctx(std::move(ctx)), m_target(std::move(target)) {
    (void)BackupSettings::instance().init();
    m_method = BackupSettings::instance().method();
    setSteadyHeight(kSteadyHeight); // Back and Start stay where Next was
    std::optional<Rows> loaded = m_ctx.loadedTables ? m_ctx.loadedTables(m_target) : std::nullopt;
    if (loaded) {
        m_rows = *loaded;
        m_tablesKnown = true;
    } else if (m_ctx.session) {
        m_ctx.session->getTables(m_target).then(this, [this](const Rows &rows) {
            m_rows = rows;
            m_tablesKnown = true;
            if (!m_filePath.isEmpty() && m_format != QLatin1String("sql"))
                m_table = table_io::defaultImportTable(m_filePath, m_target);
            rebuild();
        });
    }
    rebuild();
}

QStringList ImportWizard::tableNames() const {
    QStringList out;
    for (const Row &r : m_rows) out << r.text(QStringLiteral("name"));
    return out;
}

bool ImportWizard::tableMissing() const {
    if (!m_tablesKnown || m_format == QLatin1String("sql") || m_filePath.isEmpty()) return false;
    // SQLite matches table names without regard to case; the servers here by the name as written.
    const bool anyCase = m_ctx.session && m_ctx.session->dialect() == SqlDialect::sqlite;
    return !tableNames().contains(m_table.trimmed(), anyCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

void ImportWizard::pickFile() {
    // The wizard stays open behind the chooser.
    const QString filter = QStringLiteral("SQL · SQL.GZ · CSV · JSON (*.sql *.gz *.csv *.json)");
    FilePicker::openFile(this, tr_("dbx_click_to_pick_file"), {filter}).then(this, [this](const std::optional<QString> &path) {
        if (path) setFile(*path);
    });
}

void ImportWizard::setFile(const QString &path) {
    m_filePath = path;
    m_format = DbIoActions::importFormatOf(path);
    m_table = m_format == QLatin1String("sql") ? QString() : table_io::defaultImportTable(path, m_target);
    rebuild();
}

void ImportWizard::setMethod(BackupMethod method) {
    m_method = method;
    (void)BackupSettings::instance().setMethod(method);
    rebuild();
}

void ImportWizard::setTable(const QString &table) {
    m_table = table;
    Q_EMIT stateChanged();
}

void ImportWizard::next() {
    if (m_step != 0 || m_filePath.isEmpty()) return;
    if (m_format != QLatin1String("sql") && (m_table.trimmed().isEmpty() || tableMissing())) return;
    m_step = 1;
    rebuild();
}

void ImportWizard::back() {
    if (m_step == 0) return;
    m_step = 0;
    rebuild();
}

QString ImportWizard::methodText() const {
    if (m_method == BackupMethod::nativeQuery) return QStringLiteral("Native Query (dijalankan oleh aplikasi)");
    return db_cli::familyFor(m_ctx.profile.engine) == db_cli::Family::postgres ? QStringLiteral("psql CLI")
                                                                               : QStringLiteral("mysql CLI");
}

void ImportWizard::startImport() {
    const DbIoContext ctx = m_ctx;
    const QString target = m_target, file = m_filePath, format = m_format, table = m_table.trimmed();
    const BackupMethod method = m_method;
    close();
    if (format == QLatin1String("sql"))
        DbIoActions::importDatabase(ctx, target, file, method);
    else
        DbIoActions::importTableData(ctx, target, table, file, format);
}

void ImportWizard::clearContent() {
    Kit::clearLayout(content());
    Kit::clearLayout(actions());
}

void ImportWizard::rebuild() {
    clearContent();
    if (m_step == 0)
        buildFileStep();
    else
        buildConfirmStep();
    relayout();
    // The card follows the new step's content once its widgets are laid out.
    QTimer::singleShot(0, this, [this] { relayout(); });
    Q_EMIT stateChanged();
}

void ImportWizard::buildFileStep() {
    const auto &c = AppTheme::colors();
    content()->addWidget(DbIoUi::wizardHeader(kBlue, QStringLiteral("download"), tr_("dbx_import_to_database"), m_target));
    auto *tile = new FileTile(m_filePath, m_format);
    connect(tile, &DbIoUi::TapFrame::clicked, this, [this] { pickFile(); });
    content()->addWidget(tile);
    const bool sql = m_format == QLatin1String("sql");
    if (sql) {
        auto *picker = new BackupMethodPicker(
            m_method,
            [this](BackupMethod m) {
                m_method = m; // the picker saves the choice itself
                QMetaObject::invokeMethod(
                    this, [this] { rebuild(); }, Qt::QueuedConnection);
            },
            c);
        picker->setObjectName(QStringLiteral("importMethodPicker"));
        content()->addWidget(picker);
    } else if (!m_filePath.isEmpty()) {
        // The rows go into the table the user confirms here (the file's name suggests it).
        auto *row = new QHBoxLayout;
        row->addWidget(Kit::label(tr_("dbx_table_label"), c.onSurfaceVariant, Kit::pt(9), 600));
        auto *combo = new QComboBox;
        combo->setObjectName(QStringLiteral("importTableChoice"));
        combo->setEditable(true);
        combo->addItems(tableNames());
        combo->setCurrentText(m_table);
        connect(combo, &QComboBox::currentTextChanged, this, [this](const QString &t) { setTable(t); });
        row->addWidget(combo, 1);
        content()->addLayout(row);
        auto *missing = Kit::label(tr_("dbx_import_table_missing"), c.error, Kit::pt(8.5));
        missing->setObjectName(QStringLiteral("importTableMissing"));
        missing->setWordWrap(true);
        missing->setVisible(tableMissing());
        connect(this, &ImportWizard::stateChanged, missing, [this, missing] {
            if (missing->isVisible() == tableMissing()) return;
            missing->setVisible(tableMissing());
            relayout();
        });
        content()->addWidget(missing);
    }
    content()->addWidget(DbIoUi::infoBox(c.error, QStringLiteral("warning_amber"),
                                         tr_("dbx_import_warning_prefix") + QStringLiteral(" \"") + m_target +
                                             QStringLiteral("\". ") + tr_("dbx_import_warning_suffix")));
    actions()->addStretch();
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("wizardCancel"));
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(cancel);
    auto *nextButton = Kit::filledButton(kBlue, QStringLiteral("arrow_forward"), tr_("dbx_next"));
    nextButton->setObjectName(QStringLiteral("wizardNext"));
    nextButton->setLayoutDirection(Qt::RightToLeft);
    auto enable = [this, nextButton] {
        nextButton->setEnabled(!m_filePath.isEmpty() &&
                               (m_format == QLatin1String("sql") || (!m_table.trimmed().isEmpty() && !tableMissing())));
    };
    enable();
    connect(this, &ImportWizard::stateChanged, nextButton, enable);
    connect(nextButton, &QPushButton::clicked, this, [this] { next(); });
    actions()->addWidget(nextButton);
}

void ImportWizard::buildConfirmStep() {
    content()->addWidget(DbIoUi::wizardHeader(kBlue, QStringLiteral("warning_amber"), tr_("dbx_confirm_import"), m_target));
    auto *summary = new QWidget;
    summary->setObjectName(QStringLiteral("importSummary"));
    summary->setAttribute(Qt::WA_StyledBackground);
    summary->setStyleSheet(QStringLiteral("#importSummary { background: %1; border: 1px solid %2; border-radius: 12px; }")
                               .arg(css(withOpacity(kBlue, 0.06)), css(withOpacity(kBlue, 0.25))));
    auto *col = new QVBoxLayout(summary);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    const bool sql = m_format == QLatin1String("sql");
    col->addWidget(DbIoUi::summaryRow(tr_("dbx_target_db_label"), m_target));
    col->addWidget(DbIoUi::summaryRow(tr_("dbx_file_label"), db_io::baseName(m_filePath)));
    col->addWidget(DbIoUi::summaryRow(tr_("dbx_format_label"), m_format.toUpper()));
    col->addWidget(DbIoUi::summaryRow(tr_("dbx_engine_label"), m_ctx.profile.engine));
    if (sql)
        col->addWidget(DbIoUi::summaryRow(tr_("dbx_method_label"), methodText()));
    else
        col->addWidget(DbIoUi::summaryRow(tr_("dbx_table_label"), m_table.trimmed()));
    content()->addWidget(summary);
    QString info;
    if (!sql)
        info = tr_("dbx_import_info_data");
    else if (m_method == BackupMethod::nativeQuery)
        info = tr_("dbx_import_info_native");
    else
        info = tr_("dbx_import_info_cli_prefix") + u' ' +
               (db_cli::familyFor(m_ctx.profile.engine) == db_cli::Family::postgres ? QStringLiteral("psql")
                                                                                    : QStringLiteral("mysql")) +
               u' ' + tr_("dbx_import_info_cli_suffix");
    auto *line = Kit::label(QStringLiteral("⓵ ") + info, AppTheme::colors().onSurfaceVariant, Kit::pt(8.5));
    line->setObjectName(QStringLiteral("importInfo"));
    line->setWordWrap(true);
    content()->addWidget(line);
    DbIoUi::backAction(actions(), this, [this] { back(); });
    DbIoUi::startAction(actions(), this, kBlue, QStringLiteral("download"), tr_("dbx_start_import"), [this] { startImport(); });
}

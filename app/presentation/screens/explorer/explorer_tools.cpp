#include "presentation/screens/explorer/explorer_tools.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/db_io/db_io_actions.h"
#include "presentation/screens/db_io/export_wizard.h"
#include "presentation/screens/db_io/import_wizard.h"
#include "presentation/screens/explorer/explorer_workspace.h"
#include "presentation/screens/data_diff/data_diff_screen.h"
#include "presentation/screens/dbi/dbi_dashboard_screen.h"
#include "presentation/screens/dbi/dbi_screen.h"
#include "presentation/screens/db_chat/db_chat_screen.h"
#include "presentation/screens/db_codegen/db_codegen_screen.h"
#include "presentation/screens/schema_diff/schema_diff_screen.h"
#include "presentation/screens/sql_editor/custom_query_screen.h"
#include "presentation/screens/sql_notebook/sql_notebook_screen.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/screens/table_designer/table_designer_screen.h"
#include "presentation/screens/table_schema/table_schema_screen.h"
#include "presentation/screens/table_transfer/table_transfer_screen.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/modal_overlay.h"
#include "presentation/widgets/table_tool_support.h"

namespace ExplorerTools {

QWidget *placeholder(const QString &tool, const QString &subtitle, bool embedded) {
    return new ExplorerToolPlaceholder(tool, subtitle, embedded);
}

QWidget *tableDataScreen(const SessionPtr &session, const QString &database, const QString &table, bool embedded,
                         std::function<void()> onClose) {
    return new TableDataScreen(session, database, table, embedded, std::move(onClose));
}

QWidget *tableDesignerScreen(const SessionPtr &session, const QString &database, const QString &table) {
    return new TableDesignerScreen(session, database, table);
}

QWidget *tableSchemaScreen(const SessionPtr &session, const QString &database, const QString &table) {
    return new TableSchemaScreen(session, database, table);
}

QWidget *customQueryScreen(const SessionPtr &session, const std::optional<QString> &database, bool embedded,
                           const std::optional<QString> &initialSql, SaveQueryHandler onSaveQuery,
                           const std::optional<QString> &environment, const ConnectionProfile &profile) {
    return new CustomQueryScreen(session, database, embedded, initialSql, std::move(onSaveQuery), environment, profile);
}

QWidget *sqlNotebookScreen(const SessionPtr &session, const QString &database, const QString &engine, const QString &profileId) {
    return new SqlNotebookScreen(session, database, engine, profileId);
}

QWidget *dbiScreen(const SessionPtr &session, const QString &database, const std::optional<QString> &table, const QString &engine,
                   const QString &profileId) {
    auto *screen = new DbiScreen(session, database, table, engine, profileId);
    QObject::connect(screen, &DbiScreen::dashboardsRequested, screen,
                     [screen] { table_tools::pushPage(screen, new DbiDashboardScreen()); });
    return screen;
}

// Placeholders: the tools below are built by their own issues, which replace these bodies.

QWidget *schemaDiffScreen(const ConnectionProfile &profile, const QString &database) { return new SchemaDiffScreen(profile, database); }

QWidget *dataDiffScreen(const ConnectionProfile &profile, const QString &database) { return new DataDiffScreen(profile, database); }

QWidget *tableTransferScreen(const SessionPtr &session, const QString &engine, const QString &database, const QString &table) {
    return new TableTransferScreen(session, engine, database, table, true);
}

QWidget *dbCodegenScreen(const SessionPtr &session, const QString &database, const QString &table) {
    return new DbCodegenScreen(session, database, table, true);
}

QWidget *dbChatScreen(const SessionPtr &session, const QString &database, const QString &engine, const ConnectionProfile &profile) {
    return new DbChatScreen(session, database, engine, true, profile);
}

namespace {
// What the import and export operations need of the explorer screen.
DbIoContext ioContext(QWidget *explorer, const SessionPtr &session, const ConnectionProfile &profile) {
    DbIoContext ctx;
    ctx.host = explorer;
    ctx.session = session;
    ctx.profile = profile;
    QPointer<ExplorerWorkspace> screen = qobject_cast<ExplorerWorkspace *>(explorer);
    ctx.loadedTables = [screen](const QString &database) -> std::optional<Rows> {
        if (!screen) return std::nullopt;
        if (screen->activeSchema() == database && !screen->loadingTables()) return screen->tables();
        const auto it = screen->schemaTables().constFind(database);
        if (it != screen->schemaTables().constEnd()) return *it;
        return std::nullopt;
    };
    ctx.reloadTables = [screen](const QString &database) {
        if (screen) (void)screen->loadTables(database);
    };
    return ctx;
}
} // namespace

void showExportWizard(QWidget *explorer, const SessionPtr &session, const ConnectionProfile &profile, const QString &database,
                      bool cliDefaults) {
    const DbIoContext ctx = ioContext(explorer, session, profile);
    // The schema sheet's entry runs the dump program with every default.
    if (cliDefaults)
        DbIoActions::exportDatabase(ctx, database);
    else
        ExportWizard::openFor(ctx, database);
}

void showImportWizard(QWidget *explorer, const SessionPtr &session, const ConnectionProfile &profile, const QString &database,
                      bool cliDefaults) {
    const DbIoContext ctx = ioContext(explorer, session, profile);
    if (cliDefaults)
        DbIoActions::importDatabase(ctx, database);
    else
        ImportWizard::openFor(ctx, database);
}

} // namespace ExplorerTools

ExplorerToolPlaceholder::ExplorerToolPlaceholder(const QString &tool, const QString &subtitle, bool embedded) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("explorerToolPlaceholder"));
    setProperty("tool", tool);
    setWindowTitle(tool);
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (!embedded) {
        auto *bar = new QWidget(this);
        bar->setFixedHeight(48);
        auto *row = new QHBoxLayout(bar);
        row->setContentsMargins(8, 0, 12, 0);
        auto *back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("placeholderBack"));
        back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, &ExplorerToolPlaceholder::backRequested);
        row->addWidget(back);
        auto *title = new QLabel(tool, bar);
        title->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(AppTheme::css(c.onSurface)));
        row->addWidget(title, 1);
        column->addWidget(bar);
    }
    column->addStretch();
    auto *icon = new QLabel(this);
    icon->setAlignment(Qt::AlignCenter);
    Kit::setIcon(icon, QStringLiteral("construction"), c.onSurfaceVariant, 40);
    column->addWidget(icon);
    auto *name = new QLabel(tool, this);
    name->setAlignment(Qt::AlignCenter);
    name->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 15px; color: %1;").arg(AppTheme::css(c.onSurface)));
    column->addWidget(name);
    auto *sub = new QLabel(subtitle.isEmpty() ? QStringLiteral("Belum tersedia di versi ini.")
                                              : subtitle + QStringLiteral("\nBelum tersedia di versi ini."),
                           this);
    sub->setAlignment(Qt::AlignCenter);
    sub->setWordWrap(true);
    sub->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurfaceVariant)));
    column->addWidget(sub);
    column->addStretch();
}

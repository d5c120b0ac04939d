#pragma once
// What the explorer's views (sidebar, tab bar, top bar, overview, table list and panel,
// create-table dialog, tool routing) see of the workspace they draw: the state they read and
// the operations they ask for. DatabaseExplorerScreen implements it; the views include this
// header and never the screen's, so the screen can hold its views without a cycle.
//
// stateChanged() follows every change of the state below. Operations that wait for the
// session answer a future that finishes when their work is done (dropped silently when the
// workspace goes away first).
#include <QColor>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/sql/explorer_sql.h"

class BaseSession;

class ExplorerWorkspace : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // One workspace tab: a table, a query editor or the object list of a schema.
    struct Tab {
        QString schema;
        QString name; // table reference, query title, or "Objects"
        quint64 key = 0;
        bool isQuery = false;
        bool isObjects = false;
        std::optional<QString> sql;
        bool isTable() const { return !isQuery && !isObjects; }
        // The label the tab bar shows.
        QString title() const;
    };
    struct SavedQuery {
        QString name, sql, savedAt;
    };

    // --- state ---
    virtual const ConnectionProfile &profile() const = 0;
    // The session the workspace browses; null until it is connected.
    virtual const std::shared_ptr<BaseSession> &session() const = 0;
    virtual bool fromExistingSession() const = 0;
    virtual const QStringList &databases() const = 0;
    virtual const std::optional<QString> &activeSchema() const = 0;
    virtual const Rows &tables() const = 0;
    virtual bool loadingTables() const = 0;
    virtual const QSet<QString> &expandedSchemas() const = 0;
    virtual const QHash<QString, Rows> &schemaTables() const = 0;
    virtual const QSet<QString> &loadingSchemas() const = 0;
    // Cache of a sidebar category ("views", "functions", "events", "triggers"); none when
    // not loaded.
    virtual std::optional<Rows> categoryRows(const QString &schema, const QString &category) const = 0;
    virtual bool isCategoryExpanded(const QString &schema, const QString &category) const = 0;
    virtual const QMap<QString, QList<SavedQuery>> &savedQueries() const = 0;
    virtual const QList<Tab> &tabs() const = 0;
    virtual int activeTabIndex() const = 0;
    virtual bool selectionMode() const = 0;
    virtual const QStringList &selectedTables() const = 0;
    virtual const QString &tableSearch() const = 0;
    virtual const QString &schemaSearch() const = 0;
    // Tables of the active schema that the table filter lets through, in list order.
    virtual Rows filteredTables() const = 0;
    virtual QStringList filteredSchemas() const = 0;
    // How statements are written for the session (dialect, browse-all mode).
    virtual ExplorerSql::Target sqlTarget() const = 0;
    // The session's dialect; without a session the profile's engine tells.
    virtual SqlDialect dialect() const = 0;
    // What the session can do (none without a session).
    virtual SessionCapabilities capabilities() const = 0;
    // Measured round trip of the last table listing, in milliseconds.
    virtual std::optional<qint64> lastLatencyMs() const = 0;
    virtual bool isWide() const = 0;

    // --- session ---
    virtual void disconnectSession() = 0;
    virtual void safeBack() = 0;
    virtual QFuture<bool> popOut() = 0;

    // --- schemas and tables ---
    virtual QFuture<void> loadTables(const QString &schema) = 0;
    virtual QFuture<void> selectSchema(const QString &schema) = 0;
    virtual QFuture<void> toggleSchemaExpand(const QString &schema) = 0;
    virtual void openObjectsTab(const QString &schema) = 0;
    virtual QFuture<void> loadSchemaCategory(const QString &schema, const QString &category) = 0;
    virtual void toggleCategory(const QString &schema, const QString &category) = 0;

    // --- tabs ---
    virtual void openQueryTab(const std::optional<QString> &initialSql = std::nullopt,
                              const std::optional<QString> &schema = std::nullopt) = 0;
    virtual void openTableInTab(const QString &schema, const QString &table) = 0;
    virtual void closeTab(int position) = 0;
    virtual void reorderTab(int dragged, int target) = 0;
    virtual void chooseTab(int position) = 0;
    virtual void openSavedQuery(const QString &schema, const SavedQuery &query) = 0;
    virtual void openCreateObjectTab(const QString &schema, const QString &category) = 0;

    // --- filters and selection ---
    virtual void setTableSearch(const QString &text) = 0;
    virtual void setSchemaSearch(const QString &text) = 0;
    virtual void setSelectionMode(bool on) = 0;
    virtual void toggleTableSelected(const QString &name) = 0;
    virtual void toggleSelectAll(const QStringList &names) = 0;
    virtual void clearSelection() = 0;

    // --- actions ---
    // `schema`: the schema of the row the action came from; the active schema when none.
    virtual QFuture<void> handleTableAction(const QString &ref, const QString &action,
                                            const std::optional<QString> &schema = std::nullopt) = 0;
    virtual void bulkTruncate() = 0;
    virtual void bulkDeleteRows() = 0;
    virtual void bulkDropTables() = 0;
    virtual void showCreateDatabaseDialog() = 0;
    virtual void showCreateTableDialog() = 0;
    virtual void showExportWizard(const QString &database) = 0;
    virtual void showImportWizard(const QString &database) = 0;
    virtual void openNotebookForDatabase(const QString &database) = 0;
    virtual void openDbiForDatabase(const QString &database) = 0;

    // --- menus ---
    virtual void showTableContextMenu(const QPoint &globalPos, const QString &ref) = 0;
    virtual void showCardRowMenu(const QPoint &globalPos, const QString &ref) = 0;
    virtual void showGridRowMenu(const QPoint &globalPos, const QString &ref) = 0;
    virtual void showSidebarTableMenuAt(const QPoint &globalPos, const QString &schema, const QString &ref) = 0;
    virtual void showSidebarTableSheet(const QString &schema, const QString &ref) = 0;
    virtual void showSchemaMenuAt(const QPoint &globalPos, const QString &schema) = 0;
    virtual void showSchemaSheet(const QString &schema) = 0;
    virtual void showCategoryMenu(const QPoint &globalPos, const QString &schema, const QString &category,
                                  const QColor &color) = 0;
    virtual void showTabMenu(const QPoint &globalPos, int position) = 0;
    virtual void showSchemaCardMenu(const QPoint &globalPos, const QString &schema) = 0;

    // --- pages ---
    // Shows `page` as a full page over the workspace.
    virtual void pushPage(QWidget *page) = 0;
    virtual void openDrawer() = 0;
    virtual void closeDrawer() = 0;
    // Shows a floating message over the workspace's window.
    virtual void showMessage(const QString &text, int durationMs, std::optional<QColor> background = std::nullopt) = 0;

signals:
    void stateChanged();
};

#pragma once
// The workspace of one saved database connection: it acquires (or joins) the pooled session,
// lists the databases (the explorer calls them schemas), registers the session with the
// live-session registry, lists the tables of the schema the user picks and opens the table
// tools, query tabs and object lists in tabs of its own.
//
// The screen holds one lease of the pool (the registry's pool): the one it acquired, or, when
// it joins a session, one shared on that session if the pool holds it. It gives the lease back
// exactly once: on disconnect, on reconnect (before acquiring again) or when it goes away.
//
// The screen holds the whole explorer state; its views (sidebar, tab bar, table lists,
// cards, menus and dialogs) see it as an ExplorerWorkspace: they read it and call the
// operations marked override below. stateChanged() follows every change. Operations that wait for the session answer a future
// that finishes when their work is done (dropped silently when the screen goes away first).
//
// Width: more than 800 logical pixels is wide (sidebar at the left, tabs, popups at the
// pointer); otherwise the sidebar is a drawer, tables open as pages and menus as sheets.
#include <QFuture>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/sql/explorer_sql.h"
#include "domain/services/ssh/ssh_exception.h"
#include "presentation/screens/explorer/explorer_workspace.h"

class ActiveSessionProvider;
class QStackedLayout;
class QStackedWidget;
class QScrollArea;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ExplorerSidebar;
class ExplorerTabBar;
class ExplorerTablePanel;
class ExplorerOverview;
class ExplorerTopBar;
class ExplorerDrawer;

class DatabaseExplorerScreen : public ExplorerWorkspace {
    Q_OBJECT
public:
    // `session`: an open session of the profile to join instead of acquiring one (the
    // connections list and the home screen's session card pass the registry's). `onBack`: run
    // instead of closing the screen's page when the user leaves (a session tab closes itself).
    explicit DatabaseExplorerScreen(ConnectionProfile profile, std::shared_ptr<BaseSession> session = nullptr,
                                    std::function<void()> onBack = {}, QWidget *parent = nullptr);
    ~DatabaseExplorerScreen() override;

    static constexpr int kWideAbove = 800;
    static constexpr int kSidebarWidth = 260;
    // The schema menu's keys, bound on the screen for the schema in use.
    static constexpr QKeyCombination kNewQueryKey{Qt::ControlModifier, Qt::Key_Y};
    static constexpr QKeyCombination kRefreshKey{Qt::ControlModifier, Qt::Key_R};

    // --- state ---
    const ConnectionProfile &profile() const override { return m_profile; }
    const std::shared_ptr<BaseSession> &session() const override { return m_session; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &error() const { return m_error; }
    const QStringList &databases() const override { return m_databases; }
    const std::optional<QString> &activeSchema() const override { return m_activeSchema; }
    const Rows &tables() const override { return m_tables; }
    bool loadingTables() const override { return m_loadingTables; }
    bool fromExistingSession() const override { return m_fromExistingSession; }
    const QSet<QString> &expandedSchemas() const override { return m_expandedSchemas; }
    const QHash<QString, Rows> &schemaTables() const override { return m_schemaTables; }
    const QSet<QString> &loadingSchemas() const override { return m_loadingSchemas; }
    // Cache of a sidebar category ("views", "functions", "events", "triggers"); none when
    // not loaded.
    std::optional<Rows> categoryRows(const QString &schema, const QString &category) const override;
    const QMap<QString, QList<SavedQuery>> &savedQueries() const override { return m_savedQueries; }
    bool isCategoryExpanded(const QString &schema, const QString &category) const override;
    const QList<Tab> &tabs() const override { return m_tabs; }
    int activeTabIndex() const override { return m_activeTabIndex; }
    bool selectionMode() const override { return m_selectionMode; }
    const QStringList &selectedTables() const override { return m_selectedTables; }
    const QString &tableSearch() const override { return m_tableSearch; }
    const QString &schemaSearch() const override { return m_schemaSearch; }
    // The session's dialect; without a session the profile's engine tells.
    SqlDialect dialect() const override;
    // How statements are written for the session (dialect, browse-all mode).
    ExplorerSql::Target sqlTarget() const override;
    // What the session can do (none without a session).
    SessionCapabilities capabilities() const override;
    // The lease the screen holds; null when it holds none.
    const SessionLease &lease() const { return m_lease; }
    // Measured round trip of the last table listing, in milliseconds.
    std::optional<qint64> lastLatencyMs() const override { return m_lastLatencyMs; }

    bool isWide() const override;
    // Tables of the active schema that the table filter lets through, in list order.
    Rows filteredTables() const override;
    QStringList filteredSchemas() const override;

    // --- session ---
    QFuture<void> initSession();
    QFuture<void> initFromExisting();
    // Drops the pooled connection and connects again.
    QFuture<void> reconnect();
    // Asks, then closes the session through the registry and leaves.
    void disconnectSession() override;
    // Table tabs holding edits that are not saved yet.
    int unsavedTableTabs() const;
    void safeBack() override;
    QFuture<bool> popOut() override;

    // --- schemas and tables ---
    // Selects the schema and fetches its tables (showing its cached list meanwhile).
    QFuture<void> loadTables(const QString &schema) override;
    // Makes the schema active; fetches its tables only when none are cached.
    QFuture<void> setActiveSchema(const QString &schema);
    // Sidebar schema tap: wide windows select (and toggle expansion), narrow ones expand.
    QFuture<void> selectSchema(const QString &schema) override;
    QFuture<void> toggleSchemaExpand(const QString &schema) override;
    void openObjectsTab(const QString &schema) override;
    QFuture<void> loadSchemaCategory(const QString &schema, const QString &category) override;
    // Category tap: toggles its expansion and loads it when it opens.
    void toggleCategory(const QString &schema, const QString &category) override;
    // Drops the cached rows of a category (or of the schema's tables) and loads them again.
    QFuture<void> refreshCategory(const QString &schema, const QString &category);
    QFuture<void> refreshSchema(const QString &schema);

    // --- tabs ---
    void openQueryTab(const std::optional<QString> &initialSql = std::nullopt,
                      const std::optional<QString> &schema = std::nullopt) override;
    void openTableInTab(const QString &schema, const QString &table) override;
    void closeTab(int position) override;
    void reorderTab(int dragged, int target) override;
    // A tap on a tab.
    void chooseTab(int position) override;
    // The tab menu's entries: "close", "close_others", "close_left", "close_right", "close_all".
    void applyTabMenu(int position, const QString &key);
    void openSavedQuery(const QString &schema, const SavedQuery &query) override;
    void openCreateObjectTab(const QString &schema, const QString &category) override;
    // The query editor's save action of the tab with `tabKey`.
    // False when there is no database to store it under.
    bool saveQueryFromTab(quint64 tabKey, const QString &name, const QString &sql, const QString &schema);
    static QString savedQueriesKey(const QString &profileId);
    QFuture<void> loadSavedQueries();
    QWidget *tabContent(quint64 key) const;

    // --- filters and selection ---
    void setTableSearch(const QString &text) override;
    void setSchemaSearch(const QString &text) override;
    void setSelectionMode(bool on) override;
    void toggleTableSelected(const QString &name) override;
    // Select-all over `names`: clears the whole selection when all of them are selected,
    // else adds them.
    void toggleSelectAll(const QStringList &names) override;
    void clearSelection() override;

    // --- actions (dialogs and menus answer through them) ---
    // `schema`: the schema of the row the action came from; the active schema when none.
    QFuture<void> handleTableAction(const QString &ref, const QString &action,
                                    const std::optional<QString> &schema = std::nullopt) override;
    void renameTable(const QString &schema, const QString &ref);
    // The destructive entries of the sidebar's table menus ("truncate", "delete_rows",
    // "drop"), acting on the row's own schema.
    void treeTableAction(const QString &schema, const QString &ref, const QString &key);
    void bulkTruncate() override;
    void bulkDeleteRows() override;
    void bulkDropTables() override;
    void showCreateDatabaseDialog() override;
    void dropDatabase(const QString &name);
    void showCreateTableDialog() override;
    void showExportWizard(const QString &database) override;
    void showImportWizard(const QString &database) override;
    void openNotebookForDatabase(const QString &database) override;
    void openDbiForDatabase(const QString &database) override;

    // --- menus ---
    // The full table menu (right click on a listed table).
    void showTableContextMenu(const QPoint &globalPos, const QString &ref) override;
    // The menu buttons of a tables-card row and of a table-grid row.
    void showCardRowMenu(const QPoint &globalPos, const QString &ref) override;
    void showGridRowMenu(const QPoint &globalPos, const QString &ref) override;
    void showSidebarTableMenuAt(const QPoint &globalPos, const QString &schema, const QString &ref) override;
    void showSidebarTableSheet(const QString &schema, const QString &ref) override;
    void showSchemaMenuAt(const QPoint &globalPos, const QString &schema) override;
    void showSchemaSheet(const QString &schema) override;
    void showCategoryMenu(const QPoint &globalPos, const QString &schema, const QString &category, const QColor &color) override;
    void showTabMenu(const QPoint &globalPos, int position) override;
    void showSchemaCardMenu(const QPoint &globalPos, const QString &schema) override;

    // --- pages ---
    // Shows `page` as a full page over the explorer: on the nearest route stack of the window
    // when there is one, else over the workspace until the page asks to go back (its
    // backRequested() signal), closes (WA_DeleteOnClose) or is deleted.
    void pushPage(QWidget *page) override;
    // The page shown over the workspace when no route stack holds the explorer.
    QWidget *topPage() const;
    void openDrawer() override;
    void closeDrawer() override;
    bool isDrawerOpen() const;

    // Shows a floating message over the screen's window.
    void showMessage(const QString &text, int durationMs, std::optional<QColor> background = std::nullopt) override;

    // Success and active colour of the explorer.
    static QColor successColor();

signals:
    // Leaving a screen shown as a page of a route stack: the stack closes it.
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Asks the tab's close guard, then closes the tab when it may go.
    void askThenClose(quint64 key);
    ActiveSessionProvider *registry() const;
    // The registry's pool, or the application's when there is no registry.
    SessionPool &pool() const;
    // Keeps `lease` of `from`, giving back the one held before.
    void holdLease(const SessionLease &lease, SessionPool &from);
    void releaseLease();
    void changed();
    void applyLayout();
    void buildChrome();
    void syncTabContents();
    void applyTablesResult(const QString &schema, const Rows &rows);
    QFuture<void> fetchTables(const QString &schema, bool viaTree);
    void confirmTableAction(const QString &title, const QString &message, const QString &confirmLabel, const QString &icon,
                            const QColor &color, std::function<QFuture<void>()> action,
                            const std::optional<QString> &requireTypeName, const QString &contextSchema);
    void confirmTruncate(const QString &contextSchema, const QString &ref, bool fromTree);
    void confirmDeleteRows(const QString &contextSchema, const QString &ref, bool fromTree);
    void confirmDrop(const QString &contextSchema, const QString &ref, bool fromTree);
    void runBulk(const QString &word, const QStringList &statements);
    void bulkConfirm(const QString &word, const QColor &color, const QString &icon, const QString &title, const QString &message,
                     const QString &confirmLabel, const QStringList &refs, const QString &note, std::function<void()> onConfirm);
    void afterBulk(const QString &word, int succeeded, int failed);
    void persistSavedQueries();
    void copyTemplate(const QString &ref, const QString &action, const QString &schema);
    void reloadOtherSchemaCache(const QString &schema);
    quint64 nextKey() { return ++m_keyCounter; }
    void pushTool(QWidget *page);

    ConnectionProfile m_profile;
    std::function<void()> m_onBack;
    std::shared_ptr<BaseSession> m_session;
    SessionLease m_lease;
    QPointer<SessionPool> m_leasePool; // the pool that granted m_lease

    bool m_isLoading = true;
    std::optional<QString> m_error;
    std::optional<SshHostKeyChange> m_hostKeyChange; // the tunnel's SSH host refused for a changed key
    QStringList m_databases;
    std::optional<QString> m_activeSchema;
    Rows m_tables;
    bool m_loadingTables = false;
    bool m_fromExistingSession = false;
    QSet<QString> m_expandedSchemas;
    QHash<QString, Rows> m_schemaTables;
    QSet<QString> m_loadingSchemas;
    QHash<QString, Rows> m_schemaViews, m_schemaFunctions, m_schemaEvents, m_schemaTriggers;
    QMap<QString, QList<SavedQuery>> m_savedQueries;
    QSet<QString> m_expandedCategories;
    QList<Tab> m_tabs;
    int m_activeTabIndex = 0;
    bool m_selectionMode = false;
    QStringList m_selectedTables;
    QString m_tableSearch;
    QString m_schemaSearch;
    std::optional<qint64> m_lastLatencyMs;
    quint64 m_keyCounter = 0;

    // Views.
    QStackedLayout *m_root = nullptr;
    QWidget *m_workspace = nullptr;
    QHBoxLayout *m_workspaceRow = nullptr;
    QVBoxLayout *m_column = nullptr;
    ExplorerSidebar *m_sidebar = nullptr;
    ExplorerDrawer *m_drawer = nullptr;
    ExplorerTopBar *m_topBar = nullptr;
    ExplorerTabBar *m_tabBar = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loadingPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_forgetKey = nullptr;
    QStackedWidget *m_tabStack = nullptr;
    QScrollArea *m_bodyPage = nullptr;
    ExplorerOverview *m_overview = nullptr;
    ExplorerTablePanel *m_panel = nullptr;
    QHash<quint64, QPointer<QWidget>> m_tabWidgets;
    QList<QPointer<QWidget>> m_pages;
    bool m_wide = false;
    bool m_builtDark = false;
    bool m_rebuildPending = false;
};

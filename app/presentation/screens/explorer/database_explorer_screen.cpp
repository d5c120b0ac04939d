#include "presentation/screens/explorer/database_explorer_screen.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QShortcut>
#include <optional>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "platform/preferences.h"
#include "platform/window_launcher.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/explorer/explorer_overview.h"
#include "presentation/screens/explorer/explorer_sidebar.h"
#include "presentation/screens/explorer/explorer_tab_bar.h"
#include "presentation/screens/explorer/explorer_table_panel.h"
#include "presentation/screens/explorer/explorer_tools.h"
#include "presentation/screens/explorer/explorer_top_bar.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/explorer/floating_window_manager.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/widgets/close_guard.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/unsaved_changes.h"

namespace {

QString failureText(const std::exception &e) { return displayMessage(e); }

} // namespace

// The narrow window's sidebar: slides in over the workspace from the left, above a dimmed
// backdrop that closes it.
class ExplorerDrawer : public QWidget {
public:
    explicit ExplorerDrawer(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("explorerDrawer"));
        hide();
        parent->installEventFilter(this);
    }
    void setContent(QWidget *content) {
        m_content = content;
        content->setParent(this);
        place();
    }
    void openDrawer() {
        place();
        show();
        raise();
        if (m_content) m_content->show();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) place();
        return false;
    }
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 110));
    }
    void mousePressEvent(QMouseEvent *event) override {
        if (!m_content || !m_content->geometry().contains(event->position().toPoint())) hide();
    }

private:
    void place() {
        setGeometry(parentWidget()->rect());
        if (m_content) m_content->setGeometry(0, 0, DatabaseExplorerScreen::kSidebarWidth, height());
    }
    QPointer<QWidget> m_content;
};

QColor DatabaseExplorerScreen::successColor() { return ExplorerUi::kGreen; }

DatabaseExplorerScreen::DatabaseExplorerScreen(ConnectionProfile profile, std::shared_ptr<BaseSession> session,
                                               std::function<void()> onBack, QWidget *parent)
    : ExplorerWorkspace(parent), m_profile(std::move(profile)), m_onBack(std::move(onBack)) {
    setObjectName(QStringLiteral("databaseExplorerScreen"));
    setProperty("profileId", m_profile.id);
    setAutoFillBackground(true);
    // Narrow hosts get the drawer layout; controls that do not fit are cut, never forced wider.
    setMinimumSize(320, 320);

    m_root = new QStackedLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_workspace = new QWidget(this);
    m_workspace->setObjectName(QStringLiteral("explorerWorkspace"));
    m_root->addWidget(m_workspace);
    m_workspaceRow = new QHBoxLayout(m_workspace);
    m_workspaceRow->setContentsMargins(0, 0, 0, 0);
    m_workspaceRow->setSpacing(0);

    m_column = new QVBoxLayout;
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_content = new QStackedWidget(m_workspace);
    m_content->setObjectName(QStringLiteral("explorerContent"));
    m_tabStack = new QStackedWidget;
    m_tabStack->setObjectName(QStringLiteral("explorerTabContents"));
    m_content->addWidget(m_tabStack);
    m_workspaceRow->addLayout(m_column, 1);
    m_drawer = new ExplorerDrawer(m_workspace);
    buildChrome();
    auto *newQuery = new QShortcut(QKeySequence(kNewQueryKey), this);
    newQuery->setContext(Qt::WidgetWithChildrenShortcut);
    connect(newQuery, &QShortcut::activated, this, [this] {
        if (m_session && capabilities().queryEditor && m_activeSchema) openQueryTab(std::nullopt, m_activeSchema);
    });
    auto *refresh = new QShortcut(QKeySequence(kRefreshKey), this);
    refresh->setContext(Qt::WidgetWithChildrenShortcut);
    connect(refresh, &QShortcut::activated, this, [this] {
        if (m_activeSchema) (void)refreshSchema(*m_activeSchema);
    });

    m_wide = width() > kWideAbove;
    applyLayout();

    loadSavedQueries();
    if (!session) {
        try {
            m_session = std::shared_ptr<BaseSession>(SessionFactory::create(m_profile.engine));
        } catch (const std::exception &) {
            // No class for the engine: the acquire below fails with the reason.
        }
        initSession();
    } else {
        m_session = std::move(session);
        m_fromExistingSession = true;
        // A joined session counts as held by this screen too, so the pool's idle time cannot
        // close it under the screen once its first holder goes.
        if (auto shared = pool().share(m_profile.id, m_session)) holdLease(*shared, pool());
        initFromExisting();
    }
}

DatabaseExplorerScreen::~DatabaseExplorerScreen() {
    // Pages go with the screen; their going must not re-stack a screen that is being destroyed.
    for (const auto &page : m_pages)
        if (page) QObject::disconnect(page, nullptr, this, nullptr);
    releaseLease();
}

// The explorer's own views, built from the current theme; a theme switch builds them again
// (the tab contents stay).
void DatabaseExplorerScreen::buildChrome() {
    m_builtDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    const bool rebuilding = m_sidebar != nullptr;
    auto replace = [](QWidget *&slot, QWidget *fresh) {
        if (slot) {
            slot->hide();
            slot->deleteLater();
        }
        slot = fresh;
    };

    QWidget *oldSidebar = m_sidebar;
    auto *sidebar = new ExplorerSidebar(this, m_workspace);
    sidebar->setFixedWidth(kSidebarWidth);
    if (oldSidebar && oldSidebar->parentWidget() == m_drawer)
        m_drawer->setContent(sidebar);
    else if (oldSidebar)
        m_workspaceRow->replaceWidget(oldSidebar, sidebar);
    else
        m_workspaceRow->insertWidget(0, sidebar);
    QWidget *sidebarSlot = m_sidebar;
    replace(sidebarSlot, sidebar);
    m_sidebar = sidebar;

    auto *topBar = new ExplorerTopBar(this, m_workspace);
    auto *tabBar = new ExplorerTabBar(this, m_workspace);
    if (rebuilding) {
        m_column->replaceWidget(m_topBar, topBar);
        m_column->replaceWidget(m_tabBar, tabBar);
    } else {
        m_column->addWidget(topBar);
        m_column->addWidget(tabBar);
        m_column->addWidget(m_content, 1);
    }
    QWidget *slot = m_topBar;
    replace(slot, topBar);
    m_topBar = topBar;
    slot = m_tabBar;
    replace(slot, tabBar);
    m_tabBar = tabBar;

    auto *loading = new QWidget;
    loading->setObjectName(QStringLiteral("explorerLoading"));
    {
        auto *l = new QVBoxLayout(loading);
        l->addStretch();
        l->addWidget(new BusySpinner(36, c.primary, loading), 0, Qt::AlignCenter);
        l->addStretch();
    }
    auto *errorPage = new QWidget;
    errorPage->setObjectName(QStringLiteral("explorerError"));
    {
        auto *l = new QVBoxLayout(errorPage);
        l->addStretch();
        l->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), c.error, 56, errorPage), 0, Qt::AlignCenter);
        auto *title = Kit::label(tr_("dbx_connection_error"), c.onSurface, Kit::pt(14), 700, errorPage);
        title->setAlignment(Qt::AlignCenter);
        l->addWidget(title);
        m_errorText = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(10), 400, errorPage);
        m_errorText->setObjectName(QStringLiteral("explorerErrorText"));
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setWordWrap(true);
        m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_errorText->setMaximumWidth(520);
        // In a row of its own the label's height follows the width it gets, so a long server
        // message shows whole (aligned in the column it was cut to its first line).
        auto *errorRow = new QHBoxLayout;
        errorRow->addStretch(1);
        errorRow->addWidget(m_errorText, 20);
        errorRow->addStretch(1);
        l->addLayout(errorRow);
        l->addSpacing(12);
        auto *reconnectButton = Kit::filledButton(c.primary, QStringLiteral("refresh"), tr_("dbx_reconnect"), errorPage);
        reconnectButton->setObjectName(QStringLiteral("explorerReconnect"));
        connect(reconnectButton, &QPushButton::clicked, this, [this] { reconnect(); });
        l->addWidget(reconnectButton, 0, Qt::AlignCenter);
        // The SSH host of the tunnel changed its key: forget it, then connect again (the
        // first-contact question).
        m_forgetKey = HostKeyForget::button(errorPage);
        m_forgetKey->hide();
        HostKeyForget::offer(m_forgetKey, this, [this] { return m_hostKeyChange; }, [this] { reconnect(); });
        l->addWidget(m_forgetKey, 0, Qt::AlignCenter);
        l->addStretch();
    }
    auto *body = new QScrollArea;
    body->setObjectName(QStringLiteral("explorerBody"));
    body->setWidgetResizable(true);
    body->setFrameShape(QFrame::NoFrame);
    auto *overview = new ExplorerOverview(this);
    body->setWidget(overview);
    auto *panel = new ExplorerTablePanel(this);
    panel->setObjectName(QStringLiteral("explorerTablePanel"));
    for (QWidget *page : {(QWidget *)loading, errorPage, (QWidget *)body, (QWidget *)panel}) m_content->addWidget(page);
    for (QWidget *old : {m_loadingPage, m_errorPage, (QWidget *)m_bodyPage, (QWidget *)m_panel})
        if (old) {
            m_content->removeWidget(old);
            old->deleteLater();
        }
    m_loadingPage = loading;
    m_errorPage = errorPage;
    m_bodyPage = body;
    m_overview = overview;
    m_panel = panel;

    // Object lists in tabs are explorer views too; the other tools' contents stay.
    for (auto it = m_tabWidgets.begin(); it != m_tabWidgets.end(); ++it) {
        if (!qobject_cast<ExplorerTablePanel *>(it.value().data())) continue;
        auto *fresh = new ExplorerTablePanel(this);
        fresh->setProperty("tabKey", it.key());
        m_tabStack->addWidget(fresh);
        m_tabStack->removeWidget(it.value());
        it.value()->deleteLater();
        it.value() = fresh;
    }
    if (rebuilding) {
        m_wide = !isWide(); // place the new sidebar again
        applyLayout();
        emit stateChanged();
    }
}

ActiveSessionProvider *DatabaseExplorerScreen::registry() const {
    StoreRegistry *r = StoreRegistry::current();
    if (!r) return nullptr;
    try {
        return &r->get<ActiveSessionProvider>();
    } catch (const std::logic_error &) {
        return nullptr; // a registry without the live-session store (tests)
    }
}

void DatabaseExplorerScreen::changed() {
    // The selection names tables of the listed schema only: another schema, or a reload
    // without some of them, leaves no stale count and no bulk action on a table not shown.
    if (!m_selectedTables.isEmpty()) {
        QSet<QString> listed;
        for (const Row &r : m_tables) listed.insert(r.text(QStringLiteral("name")));
        m_selectedTables.removeIf([&listed](const QString &name) { return !listed.contains(name); });
    }
    applyLayout();
    emit stateChanged();
}

bool DatabaseExplorerScreen::isWide() const { return width() > kWideAbove; }

SqlDialect DatabaseExplorerScreen::dialect() const {
    return m_session ? m_session->dialect() : dialectForEngine(m_profile.engine);
}

ExplorerSql::Target DatabaseExplorerScreen::sqlTarget() const {
    ExplorerSql::Target t;
    const SqlDialect dialect = this->dialect();
    if (dialect == SqlDialect::postgreSql) {
        t.dialect = SqlDialect::postgreSql;
        // Fixed when the session connected; before that the profile tells.
        t.browseAll = m_session && m_session->state() == SessionState::connected ? m_session->capabilities().browsesAllDatabases
                                                                                 : m_profile.dbName.value_or(QString()).isEmpty();
    } else if (dialect == SqlDialect::sqlite) {
        t.dialect = SqlDialect::sqlite;
    } else {
        t.dialect = SqlDialect::mySql;
    }
    return t;
}

SessionCapabilities DatabaseExplorerScreen::capabilities() const {
    return m_session ? m_session->capabilities() : SessionCapabilities{};
}

SessionPool &DatabaseExplorerScreen::pool() const {
    if (auto *r = registry()) return r->pool();
    return SessionPool::instance();
}

void DatabaseExplorerScreen::holdLease(const SessionLease &lease, SessionPool &from) {
    releaseLease();
    m_lease = lease;
    m_leasePool = &from;
}

void DatabaseExplorerScreen::releaseLease() {
    if (m_lease.isNull()) return;
    if (m_leasePool) m_leasePool->release(m_lease);
    m_lease = SessionLease();
    m_leasePool.clear();
}

std::optional<Rows> DatabaseExplorerScreen::categoryRows(const QString &schema, const QString &category) const {
    const QHash<QString, Rows> *cache = nullptr;
    if (category == QLatin1String("views"))
        cache = &m_schemaViews;
    else if (category == QLatin1String("functions"))
        cache = &m_schemaFunctions;
    else if (category == QLatin1String("events"))
        cache = &m_schemaEvents;
    else if (category == QLatin1String("triggers"))
        cache = &m_schemaTriggers;
    else if (category == QLatin1String("tables"))
        cache = &m_schemaTables;
    if (!cache || !cache->contains(schema)) return std::nullopt;
    return cache->value(schema);
}

bool DatabaseExplorerScreen::isCategoryExpanded(const QString &schema, const QString &category) const {
    return m_expandedCategories.contains(schema + QLatin1Char(':') + category);
}

Rows DatabaseExplorerScreen::filteredTables() const {
    if (m_tableSearch.isEmpty()) return m_tables;
    Rows out;
    for (const Row &r : m_tables)
        if (r.text(QStringLiteral("name")).toLower().contains(m_tableSearch)) out << r;
    return out;
}

QStringList DatabaseExplorerScreen::filteredSchemas() const {
    if (m_schemaSearch.isEmpty()) return m_databases;
    QStringList out;
    for (const QString &d : m_databases)
        if (d.toLower().contains(m_schemaSearch)) out << d;
    return out;
}

// --- session ---

QFuture<void> DatabaseExplorerScreen::initSession() {
    SessionPool *leasePool = &pool();
    QPointer<DatabaseExplorerScreen> self(this);
    // The pool is the context: a lease granted after the screen went away is given back at once.
    return leasePool->acquire(m_profile)
        .then(leasePool,
              [self, leasePool](SessionLease lease) {
                  if (!self) {
                      leasePool->release(lease);
                      return async::ready(QStringList{});
                  }
                  self->holdLease(lease, *leasePool);
                  self->m_session = lease.session();
                  return self->m_session->getDatabases();
              })
        .unwrap()
        .then(this,
              [this](QStringList names) {
                  m_databases = names;
                  m_isLoading = false;
                  m_error.reset();
                  if (auto *r = registry()) r->addSession(m_profile, m_session);
                  changed();
              })
        .onFailed(this, [this](const std::exception &e) {
            m_error = failureText(e);
            m_hostKeyChange = HostKeyForget::changeIn(e);
            m_isLoading = false;
            changed();
        });
}

QFuture<void> DatabaseExplorerScreen::initFromExisting() {
    std::optional<QString> recorded;
    if (auto *r = registry())
        if (auto entry = r->getByProfileId(m_profile.id)) recorded = entry->selectedSchema;
    return m_session->getDatabases()
        .then(this,
              [this, recorded](QStringList names) {
                  m_databases = names;
                  m_isLoading = false;
                  m_error.reset();
                  if (recorded && names.contains(*recorded)) m_activeSchema = recorded;
                  changed();
                  if (m_activeSchema) loadTables(*m_activeSchema);
              })
        .onFailed(this, [this](const std::exception &e) {
            m_error = failureText(e);
            m_isLoading = false;
            changed();
        });
}

QFuture<void> DatabaseExplorerScreen::reconnect() {
    m_error.reset();
    m_hostKeyChange.reset();
    m_isLoading = true;
    changed();
    m_fromExistingSession = false;
    releaseLease();
    return pool().evict(m_profile.id).onFailed([] {}).then(this, [this] { return initSession(); }).unwrap();
}

int DatabaseExplorerScreen::unsavedTableTabs() const {
    int n = 0;
    for (const Tab &tab : m_tabs)
        if (auto *data = qobject_cast<TableDataScreen *>(m_tabWidgets.value(tab.key).data()); data && data->hasPendingChanges())
            ++n;
    return n;
}

void DatabaseExplorerScreen::disconnectSession() {
    // Unsaved table edits and open editor transactions are settled first, never lost here.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (CloseGuards::asking(m_tabWidgets.value(m_tabs[i].key).data())) {
            closeTab(i);
            return;
        }
    const auto &c = AppTheme::colors();
    auto *dialog = new CardDialog(this, 380, QStringLiteral("explorerDisconnectDialog"));
    dialog->setTitle(QStringLiteral("power_settings_new"), tr_("dbx_disconnect_q"), c.error);
    const QString name = m_profile.alias.isEmpty() ? m_profile.host : m_profile.alias;
    auto *text =
        Kit::label(tr_("dbx_session_prefix") + QStringLiteral(" \"") + name + QStringLiteral("\" ") + tr_("dbx_will_be_closed"),
                   c.onSurface, Kit::pt(10), 400);
    text->setObjectName(QStringLiteral("dialogMessage"));
    text->setWordWrap(true);
    dialog->content()->addWidget(text);
    auto *cancel = Kit::textButton(tr_("dbx_cancel"));
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *ok = Kit::filledButton(ExplorerUi::kRed, QString(), tr_("dbx_disconnect"));
    ok->setObjectName(QStringLiteral("dialogConfirm"));
    dialog->actions()->addWidget(cancel);
    dialog->actions()->addWidget(ok);
    connect(cancel, &QPushButton::clicked, dialog, &QWidget::close);
    connect(ok, &QPushButton::clicked, this, [this, dialog] {
        dialog->close();
        // Floating tools opened on this session must not outlive it.
        FloatingWindowManager::instance().closeWindowsOwnedBy(QStringLiteral("db:") + m_profile.id);
        releaseLease();
        QFuture<void> removal = async::ready();
        if (auto *r = registry())
            removal = r->removeSession(m_profile.id);
        else
            removal = pool().evict(m_profile.id);
        removal.then(this, [this] { safeBack(); });
    });
    dialog->open();
}

void DatabaseExplorerScreen::safeBack() {
    if (m_onBack) {
        m_onBack();
        return;
    }
    emit backRequested();
}

QFuture<bool> DatabaseExplorerScreen::popOut() {
    return WindowLauncher::launchNewWindow(QStringLiteral("db_explorer"), m_profile.id).then(this, [this](bool ok) {
        if (!ok) showMessage(tr_("dbx_pop_out_failed"), 4000);
        return ok;
    });
}

// --- schemas and tables ---

void DatabaseExplorerScreen::applyTablesResult(const QString &schema, const Rows &rows) {
    m_schemaTables.insert(schema, rows);
    // A list that arrives for a schema that is no longer active only fills its cache.
    if (m_activeSchema == schema) {
        m_tables = rows;
        m_loadingTables = false;
    }
}

QFuture<void> DatabaseExplorerScreen::fetchTables(const QString &schema, bool viaTree) {
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    if (!m_session) {
        if (viaTree)
            m_loadingSchemas.remove(schema);
        else if (m_activeSchema == schema)
            m_loadingTables = false;
        changed();
        return async::ready();
    }
    return m_session->getTables(schema)
        .then(this,
              [this, schema, viaTree, timer](Rows rows) {
                  m_lastLatencyMs = timer->elapsed();
                  applyTablesResult(schema, rows);
                  if (viaTree) m_loadingSchemas.remove(schema);
                  changed();
              })
        .onFailed(this, [this, schema, viaTree](const std::exception &) {
            if (viaTree)
                m_loadingSchemas.remove(schema);
            else if (m_activeSchema == schema)
                m_loadingTables = false;
            changed();
        });
}

QFuture<void> DatabaseExplorerScreen::loadTables(const QString &schema) {
    m_activeSchema = schema;
    m_loadingTables = true;
    m_tableSearch.clear();
    m_tables = m_schemaTables.value(schema);
    changed();
    if (auto *r = registry()) r->updateSchema(m_profile.id, schema);
    return fetchTables(schema, false);
}

QFuture<void> DatabaseExplorerScreen::setActiveSchema(const QString &schema) {
    if (m_activeSchema == schema) return async::ready();
    const bool cached = m_schemaTables.contains(schema);
    m_activeSchema = schema;
    m_tables = m_schemaTables.value(schema);
    m_loadingTables = !cached;
    changed();
    if (auto *r = registry()) r->updateSchema(m_profile.id, schema);
    if (cached) return async::ready();
    return fetchTables(schema, false);
}

QFuture<void> DatabaseExplorerScreen::selectSchema(const QString &schema) {
    m_activeSchema = schema;
    m_loadingTables = true;
    m_tables.clear();
    if (m_expandedSchemas.contains(schema))
        m_expandedSchemas.remove(schema);
    else
        m_expandedSchemas.insert(schema);
    changed();
    if (auto *r = registry()) r->updateSchema(m_profile.id, schema);
    if (m_schemaTables.contains(schema)) {
        m_tables = m_schemaTables.value(schema);
        m_loadingTables = false;
        changed();
        return async::ready();
    }
    return fetchTables(schema, false);
}

QFuture<void> DatabaseExplorerScreen::toggleSchemaExpand(const QString &schema) {
    if (m_expandedSchemas.contains(schema)) {
        m_expandedSchemas.remove(schema);
        changed();
        return async::ready();
    }
    m_expandedSchemas.insert(schema);
    m_activeSchema = schema;
    // The previous schema's rows would show under the new name until the list arrives.
    m_tables = m_schemaTables.value(schema);
    changed();
    if (auto *r = registry()) r->updateSchema(m_profile.id, schema);
    if (m_schemaTables.contains(schema)) return async::ready();
    m_loadingSchemas.insert(schema);
    changed();
    return fetchTables(schema, true);
}

void DatabaseExplorerScreen::openObjectsTab(const QString &schema) {
    setActiveSchema(schema);
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].isObjects && m_tabs[i].schema == schema) {
            m_activeTabIndex = i;
            changed();
            return;
        }
    }
    Tab tab;
    tab.schema = schema;
    tab.name = QStringLiteral("Objects");
    tab.key = nextKey();
    tab.isObjects = true;
    m_tabs << tab;
    m_activeTabIndex = int(m_tabs.size()) - 1;
    changed();
}

QFuture<void> DatabaseExplorerScreen::loadSchemaCategory(const QString &schema, const QString &category) {
    QHash<QString, Rows> *cache = nullptr;
    std::function<QFuture<Rows>()> call;
    BaseSession *s = m_session.get();
    if (!s) return async::ready();
    if (category == QLatin1String("views")) {
        cache = &m_schemaViews;
        call = [s, schema] { return s->getViews(schema); };
    } else if (category == QLatin1String("functions")) {
        cache = &m_schemaFunctions;
        call = [s, schema] { return s->getFunctions(schema); };
    } else if (category == QLatin1String("events")) {
        cache = &m_schemaEvents;
        call = [s, schema] { return s->getEvents(schema); };
    } else if (category == QLatin1String("triggers")) {
        cache = &m_schemaTriggers;
        call = [s, schema] { return s->getAllTriggers(schema); };
    } else if (category == QLatin1String("queries")) {
        if (!m_savedQueries.contains(schema)) {
            m_savedQueries.insert(schema, {});
            changed();
        }
        return async::ready();
    } else {
        return async::ready();
    }
    if (cache->contains(schema)) return async::ready();
    return call()
        .then(this,
              [this, cache, schema](Rows rows) {
                  cache->insert(schema, rows);
                  changed();
              })
        .onFailed(this, [this, cache, schema](const std::exception &) {
            cache->insert(schema, {});
            changed();
        });
}

void DatabaseExplorerScreen::toggleCategory(const QString &schema, const QString &category) {
    const QString key = schema + QLatin1Char(':') + category;
    if (m_expandedCategories.contains(key)) {
        m_expandedCategories.remove(key);
        changed();
    } else {
        m_expandedCategories.insert(key);
        changed();
        loadSchemaCategory(schema, category);
    }
    if (category == QLatin1String("tables") && isWide()) openObjectsTab(schema);
}

QFuture<void> DatabaseExplorerScreen::refreshCategory(const QString &schema, const QString &category) {
    if (category == QLatin1String("views"))
        m_schemaViews.remove(schema);
    else if (category == QLatin1String("functions"))
        m_schemaFunctions.remove(schema);
    else if (category == QLatin1String("events"))
        m_schemaEvents.remove(schema);
    else if (category == QLatin1String("triggers"))
        m_schemaTriggers.remove(schema);
    changed();
    return loadSchemaCategory(schema, category);
}

QFuture<void> DatabaseExplorerScreen::refreshSchema(const QString &schema) {
    m_schemaTables.remove(schema);
    return loadTables(schema);
}

void DatabaseExplorerScreen::reloadOtherSchemaCache(const QString &schema) {
    if (m_activeSchema == schema || !m_schemaTables.contains(schema) || !m_session) return;
    m_session->getTables(schema)
        .then(this,
              [this, schema](Rows rows) {
                  applyTablesResult(schema, rows);
                  changed();
              })
        .onFailed(this, [](const std::exception &) {});
}

// --- tabs ---

void DatabaseExplorerScreen::openQueryTab(const std::optional<QString> &initialSql, const std::optional<QString> &schema) {
    int queries = 0;
    for (const Tab &t : m_tabs)
        if (t.isQuery) ++queries;
    Tab tab;
    tab.schema = schema.value_or(m_activeSchema.value_or(QString()));
    tab.name = QStringLiteral("Query ") + QString::number(queries + 1);
    tab.key = nextKey();
    tab.isQuery = true;
    tab.sql = initialSql;
    m_tabs << tab;
    m_activeTabIndex = int(m_tabs.size()) - 1;
    changed();
}

void DatabaseExplorerScreen::openTableInTab(const QString &schema, const QString &table) {
    for (int i = 0; i < m_tabs.size(); ++i) {
        const Tab &t = m_tabs[i];
        if (t.isTable() && t.schema == schema && t.name == table) {
            m_activeTabIndex = i;
            changed();
            return;
        }
    }
    Tab tab;
    tab.schema = schema;
    tab.name = table;
    tab.key = nextKey();
    m_tabs << tab;
    m_activeTabIndex = int(m_tabs.size()) - 1;
    changed();
}

void DatabaseExplorerScreen::closeTab(int position) {
    if (position < 0 || position >= m_tabs.size()) return;
    // A tab that holds something (table edits, an open transaction) asks first and comes back
    // here once it is settled.
    if (CloseGuards::asking(m_tabWidgets.value(m_tabs[position].key).data())) {
        // In front, so the question is plainly about this tab.
        if (m_activeTabIndex != position) {
            m_activeTabIndex = position;
            changed();
        }
        askThenClose(m_tabs[position].key);
        return;
    }
    // A query typed and not saved (or other unsaved work) asks before the tab goes.
    const QList<QPointer<QWidget>> unsaved = Unsaved::holders(m_tabWidgets.value(m_tabs[position].key).data());
    if (!unsaved.isEmpty()) {
        const quint64 key = m_tabs[position].key;
        Unsaved::Question q;
        q.title = tr_("unsaved_close_title").arg(m_tabs[position].name);
        q.saveLabel = tr_("unsaved_save_close");
        q.discardLabel = tr_("unsaved_discard_close");
        Unsaved::settle(this, unsaved, q).then(this, [this, key](bool go) {
            for (int i = 0; go && i < m_tabs.size(); ++i)
                if (m_tabs[i].key == key) return closeTab(i);
        });
        return;
    }
    m_tabs.removeAt(position);
    if (m_tabs.isEmpty()) {
        m_activeTabIndex = 0;
    } else if (m_activeTabIndex >= m_tabs.size()) {
        m_activeTabIndex = int(m_tabs.size()) - 1;
    } else if (position < m_activeTabIndex) {
        --m_activeTabIndex;
    }
    changed();
}

void DatabaseExplorerScreen::reorderTab(int dragged, int target) {
    if (dragged == target || dragged < 0 || dragged >= m_tabs.size()) return;
    std::optional<quint64> shown;
    if (m_activeTabIndex >= 0 && m_activeTabIndex < m_tabs.size()) shown = m_tabs[m_activeTabIndex].key;
    Tab tab = m_tabs.takeAt(dragged);
    int insertAt = dragged < target ? target - 1 : target;
    insertAt = qBound(0, insertAt, int(m_tabs.size()));
    m_tabs.insert(insertAt, tab);
    if (shown)
        for (int i = 0; i < m_tabs.size(); ++i)
            if (m_tabs[i].key == *shown) m_activeTabIndex = i;
    changed();
}

void DatabaseExplorerScreen::chooseTab(int position) {
    if (position < 0 || position >= m_tabs.size()) return;
    const Tab tab = m_tabs[position];
    if (tab.isObjects && m_activeSchema != tab.schema) setActiveSchema(tab.schema);
    // setActiveSchema may not have rebuilt yet; find the tab by its key again.
    for (int i = 0; i < m_tabs.size(); ++i)
        if (m_tabs[i].key == tab.key) m_activeTabIndex = i;
    changed();
}

void DatabaseExplorerScreen::applyTabMenu(int position, const QString &key) {
    if (position < 0 || position >= m_tabs.size()) return;
    if (key == QLatin1String("close")) {
        closeTab(position);
        return;
    }
    // Which tabs the entry closes, and which tab is in front afterwards.
    int from = 0, to = int(m_tabs.size());
    std::optional<quint64> front;
    if (key == QLatin1String("close_others")) {
        if (m_tabs.size() < 2) return;
        front = m_tabs[position].key;
    } else if (key == QLatin1String("close_left")) {
        if (position == 0) return;
        to = position;
        front = m_tabs[position].key;
    } else if (key == QLatin1String("close_right")) {
        if (position >= m_tabs.size() - 1) return;
        from = position + 1;
        front = m_activeTabIndex <= position ? m_tabs.value(m_activeTabIndex).key : m_tabs[position].key;
    } else if (key != QLatin1String("close_all")) {
        return;
    }
    // Tabs that hold something stay open; the first of them comes to the front and asks.
    QList<Tab> kept;
    std::optional<quint64> ask;
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool closing = key == QLatin1String("close_others") ? i != position : i >= from && i < to;
        QWidget *content = m_tabWidgets.value(m_tabs[i].key).data();
        const bool pending = CloseGuards::asking(content) != nullptr || !Unsaved::holders(content).isEmpty();
        if (closing && !pending) continue;
        kept << m_tabs[i];
        if (closing && !ask) {
            ask = m_tabs[i].key;
            front = m_tabs[i].key;
        }
    }
    m_tabs = kept;
    m_activeTabIndex = 0;
    for (int i = 0; i < m_tabs.size(); ++i)
        if (front && m_tabs[i].key == *front) m_activeTabIndex = i;
    changed();
    if (ask) askThenClose(*ask);
}

void DatabaseExplorerScreen::askThenClose(quint64 key) {
    CloseGuard *guard = CloseGuards::asking(m_tabWidgets.value(key).data());
    if (!guard) {
        // Only unsaved work holds it: closeTab asks about that.
        for (int i = 0; i < m_tabs.size(); ++i)
            if (m_tabs[i].key == key) return closeTab(i);
        return;
    }
    guard->confirmClose().then(this, [this, key](bool go) {
        if (!go) return;
        for (int i = 0; i < m_tabs.size(); ++i)
            if (m_tabs[i].key == key) {
                closeTab(i);
                return;
            }
    });
}

void DatabaseExplorerScreen::openSavedQuery(const QString &schema, const SavedQuery &query) {
    const QString title = query.name.isEmpty() ? QStringLiteral("Unnamed") : query.name;
    for (int i = 0; i < m_tabs.size(); ++i) {
        if (m_tabs[i].isQuery && m_tabs[i].name == title && m_tabs[i].schema == schema) {
            m_activeTabIndex = i;
            changed();
            return;
        }
    }
    openQueryTab(query.sql, schema);
    Tab &tab = m_tabs.last();
    tab.name = title;
    tab.sql = query.sql;
    tab.key = nextKey();
    changed();
}

void DatabaseExplorerScreen::openCreateObjectTab(const QString &schema, const QString &category) {
    const auto tpl = ExplorerSql::newObjectTemplate(sqlTarget(), category, schema);
    openQueryTab(tpl.sql, schema);
    Tab &tab = m_tabs.last();
    tab.name = tr_("dbx_new_prefix") + QLatin1Char(' ') + tpl.kindTitle;
    tab.sql = tpl.sql;
    tab.key = nextKey();
    changed();
}

QString DatabaseExplorerScreen::savedQueriesKey(const QString &profileId) { return QStringLiteral("saved_queries_") + profileId; }

QFuture<void> DatabaseExplorerScreen::loadSavedQueries() {
    const auto text = Preferences::instance().getString(savedQueriesKey(m_profile.id));
    if (!text || text->isEmpty()) return async::ready();
    QMap<QString, QList<SavedQuery>> loaded;
    try {
        const auto parsed = json::parse(*text);
        if (!parsed || !parsed->is_object()) return async::ready();
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
            if (!it.value().is_array()) return async::ready();
            QList<SavedQuery> list;
            for (const Json &element : it.value()) {
                if (!element.is_object()) return async::ready();
                SavedQuery q;
                for (auto f = element.begin(); f != element.end(); ++f) {
                    if (!f.value().is_string()) return async::ready();
                    const QString value = QString::fromStdString(f.value().get<std::string>());
                    if (f.key() == "name")
                        q.name = value;
                    else if (f.key() == "sql")
                        q.sql = value;
                    else if (f.key() == "savedAt")
                        q.savedAt = value;
                }
                list << q;
            }
            loaded.insert(QString::fromStdString(it.key()), list);
        }
    } catch (const std::exception &) {
        return async::ready();
    }
    for (auto it = loaded.begin(); it != loaded.end(); ++it) m_savedQueries.insert(it.key(), it.value());
    changed();
    return async::ready();
}

void DatabaseExplorerScreen::persistSavedQueries() {
    Json root = Json::object();
    for (auto it = m_savedQueries.begin(); it != m_savedQueries.end(); ++it) {
        Json list = Json::array();
        for (const SavedQuery &q : it.value())
            list.push_back(
                Json{{"name", q.name.toStdString()}, {"sql", q.sql.toStdString()}, {"savedAt", q.savedAt.toStdString()}});
        root[it.key().toStdString()] = list;
    }
    try {
        Preferences::instance().setString(savedQueriesKey(m_profile.id), json::dump(root));
    } catch (const std::exception &) {
        // The in-memory list stays; the next save writes it again.
    }
}

bool DatabaseExplorerScreen::saveQueryFromTab(quint64 tabKey, const QString &name, const QString &sql, const QString &schema) {
    QString tabSchema;
    for (const Tab &t : m_tabs)
        if (t.key == tabKey) tabSchema = t.schema;
    QString target = schema;
    if (target.isEmpty()) target = tabSchema;
    if (target.isEmpty()) target = m_activeSchema.value_or(QString());
    if (target.isEmpty()) return false;
    QList<SavedQuery> &list = m_savedQueries[target];
    list.removeIf([&](const SavedQuery &q) { return q.name == name; });
    list << SavedQuery{name, sql, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))};
    m_expandedCategories.insert(target + QStringLiteral(":queries"));
    changed();
    persistSavedQueries();
    return true;
}

QWidget *DatabaseExplorerScreen::tabContent(quint64 key) const { return m_tabWidgets.value(key); }

void DatabaseExplorerScreen::syncTabContents() {
    QSet<quint64> keys;
    for (const Tab &tab : m_tabs) {
        keys.insert(tab.key);
        if (m_tabWidgets.value(tab.key)) continue;
        QWidget *content = nullptr;
        const quint64 key = tab.key;
        if (tab.isObjects) {
            content = new ExplorerTablePanel(this);
        } else if (tab.isQuery) {
            const QString db = tab.schema.isEmpty() ? m_activeSchema.value_or(QString()) : tab.schema;
            content = ExplorerTools::customQueryScreen(
                m_session, db, true, tab.sql,
                [self = QPointer<DatabaseExplorerScreen>(this), key](const QString &n, const QString &s, const QString &d) {
                    return self && self->saveQueryFromTab(key, n, s, d);
                },
                m_profile.environment, m_profile);
        } else {
            content = ExplorerTools::tableDataScreen(m_session, tab.schema, tab.name, true,
                                                     [self = QPointer<DatabaseExplorerScreen>(this), key] {
                                                         if (!self) return;
                                                         for (int i = 0; i < self->m_tabs.size(); ++i)
                                                             if (self->m_tabs[i].key == key) {
                                                                 self->closeTab(i);
                                                                 return;
                                                             }
                                                     });
        }
        content->setProperty("tabKey", key);
        m_tabWidgets.insert(key, content);
        m_tabStack->addWidget(content);
    }
    for (auto it = m_tabWidgets.begin(); it != m_tabWidgets.end();) {
        if (!keys.contains(it.key())) {
            if (it.value()) {
                m_tabStack->removeWidget(it.value());
                it.value()->deleteLater();
            }
            it = m_tabWidgets.erase(it);
        } else {
            ++it;
        }
    }
    if (!m_tabs.isEmpty()) {
        const int shown = qBound(0, m_activeTabIndex, int(m_tabs.size()) - 1);
        if (QWidget *w = m_tabWidgets.value(m_tabs[shown].key)) m_tabStack->setCurrentWidget(w);
    }
}

// --- filters and selection ---

void DatabaseExplorerScreen::setTableSearch(const QString &text) {
    const QString lower = text.toLower();
    if (lower == m_tableSearch) return;
    m_tableSearch = lower;
    changed();
}

void DatabaseExplorerScreen::setSchemaSearch(const QString &text) {
    const QString lower = text.toLower();
    if (lower == m_schemaSearch) return;
    m_schemaSearch = lower;
    changed();
}

void DatabaseExplorerScreen::setSelectionMode(bool on) {
    m_selectionMode = on;
    if (!on) m_selectedTables.clear();
    changed();
}

void DatabaseExplorerScreen::toggleTableSelected(const QString &name) {
    if (m_selectedTables.contains(name))
        m_selectedTables.removeAll(name);
    else
        m_selectedTables << name;
    changed();
}

void DatabaseExplorerScreen::toggleSelectAll(const QStringList &names) {
    bool all = !names.isEmpty();
    for (const QString &n : names)
        if (!m_selectedTables.contains(n)) all = false;
    if (all) {
        m_selectedTables.clear();
    } else {
        for (const QString &n : names)
            if (!m_selectedTables.contains(n)) m_selectedTables << n;
    }
    changed();
}

void DatabaseExplorerScreen::clearSelection() {
    m_selectedTables.clear();
    changed();
}

// --- layout ---

void DatabaseExplorerScreen::applyLayout() {
    const bool wide = isWide();
    if (wide) {
        if (m_sidebar->parentWidget() != m_workspace) {
            m_drawer->hide();
            m_sidebar->setParent(m_workspace);
            m_workspaceRow->insertWidget(0, m_sidebar);
        }
        m_sidebar->show();
    } else if (m_sidebar->parentWidget() != m_drawer) {
        m_workspaceRow->removeWidget(m_sidebar);
        m_drawer->setContent(m_sidebar);
    }
    m_wide = wide;
    m_tabBar->setVisible(wide && !m_tabs.isEmpty());
    syncTabContents();
    if (m_isLoading) {
        m_content->setCurrentWidget(m_loadingPage);
    } else if (m_error) {
        m_errorText->setText(m_error->isEmpty() ? tr_("dbx_unknown_error") : *m_error);
        m_forgetKey->setVisible(m_hostKeyChange.has_value());
        m_content->setCurrentWidget(m_errorPage);
    } else if (wide && !m_tabs.isEmpty()) {
        m_content->setCurrentWidget(m_tabStack);
    } else if (!wide || !m_activeSchema) {
        const int side = wide ? 32 : 16;
        m_overview->setContentsMargins(side, 24, side, 24);
        m_content->setCurrentWidget(m_bodyPage);
    } else {
        m_content->setCurrentWidget(m_panel);
    }
}

void DatabaseExplorerScreen::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if ((event->size().width() > kWideAbove) != m_wide) changed();
}

void DatabaseExplorerScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    const auto type = event->type();
    if ((type == QEvent::PaletteChange || type == QEvent::ApplicationPaletteChange || type == QEvent::StyleChange) &&
        AppTheme::isDark() != m_builtDark && !m_rebuildPending) {
        m_rebuildPending = true;
        QTimer::singleShot(0, this, [this] {
            m_rebuildPending = false;
            if (AppTheme::isDark() != m_builtDark) buildChrome();
        });
    }
}

// --- pages ---

void DatabaseExplorerScreen::pushPage(QWidget *page) {
    if (!page) return;
    if (RouteStack *stack = RouteStack::nearest(this)) {
        stack->push(page);
        return;
    }
    if (page->metaObject()->indexOfSignal("backRequested()") >= 0) connect(page, SIGNAL(backRequested()), page, SLOT(close()));
    page->setParent(this);
    page->setAttribute(Qt::WA_DeleteOnClose);
    m_pages << page;
    m_root->addWidget(page);
    m_root->setCurrentWidget(page);
    connect(page, &QObject::destroyed, this, [this] {
        m_pages.removeIf([](const QPointer<QWidget> &p) { return p.isNull(); });
        m_root->setCurrentWidget(m_pages.isEmpty() ? m_workspace : m_pages.last().data());
    });
}

void DatabaseExplorerScreen::pushTool(QWidget *page) { pushPage(page); }

QWidget *DatabaseExplorerScreen::topPage() const {
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it)
        if (*it) return *it;
    return nullptr;
}

void DatabaseExplorerScreen::openDrawer() {
    if (isWide()) return;
    m_drawer->openDrawer();
}

void DatabaseExplorerScreen::closeDrawer() { m_drawer->hide(); }

bool DatabaseExplorerScreen::isDrawerOpen() const { return m_drawer->isVisible(); }

void DatabaseExplorerScreen::showMessage(const QString &text, int durationMs, std::optional<QColor> background) {
    FloatingMessage::show(this, text, durationMs, background);
}

void DatabaseExplorerScreen::openNotebookForDatabase(const QString &database) {
    pushTool(ExplorerTools::sqlNotebookScreen(m_session, database, m_profile.engine, m_profile.id));
}

void DatabaseExplorerScreen::openDbiForDatabase(const QString &database) {
    pushTool(ExplorerTools::dbiScreen(m_session, database, std::nullopt, m_profile.engine, m_profile.id));
}

void DatabaseExplorerScreen::showExportWizard(const QString &database) {
    ExplorerTools::showExportWizard(this, m_session, m_profile, database);
}

void DatabaseExplorerScreen::showImportWizard(const QString &database) {
    ExplorerTools::showImportWizard(this, m_session, m_profile, database);
}

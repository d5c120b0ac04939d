// The monitor screen offscreen: tabs and their close rules and colours, the connection picker
// (search, SSH-only profiles left out, tints, the no-match text), pool references through
// change, repick, close during a connect and registry sessions, the ended connection with its
// Reconnect on both servers, and the views: variables, NULL cells, bars, opening a table.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/screens/db_monitor/db_monitor_screen.h"
#include "presentation/screens/db_monitor/db_monitor_support.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/screenshot_folder.h"
#include "support/sql_engines.h"

namespace db_monitor_screen_test {

using dbmon_test::ManualTimers;
using dbmon_test::ProbeSession;
using testawait::await;
using testawait::spinUntil;

namespace {

// A session that never finishes connecting until told, for a close during the connect.
class SlowConnectSession : public StubSession {
public:
    QFuture<void> connect(const ConnectionProfile &) override {
        promise = std::make_shared<QPromise<void>>();
        promise->start();
        return promise->future();
    }
    QFuture<QStringList> getDatabases() override { return async::ready(QStringList{"one"}); }
    std::shared_ptr<QPromise<void>> promise;
};

} // namespace

class DbMonitorScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        language = AppStrings::language();
        AppStrings::setLanguage("en");
    }
    void TearDown() override {
        screen.reset();
        await(pool.disposeAll());
        AppStrings::setLanguage(language);
        AppStoresTest::TearDown();
    }
    DbMonitorScreen &open(DbMonitorParams params = {}) {
        params.pool = &pool;
        if (!params.registry) params.registry = &registry;
        params.timers = timers.factory();
        screen = std::make_unique<DbMonitorScreen>(std::move(params));
        screen->resize(1280, 860);
        screen->show();
        return *screen;
    }
    void addProfile(const ConnectionProfile &p) { await(stores<ConnectionProvider>().addProfile(p)); }
    ConnectionProfile sqliteProfile(const QString &id, const QString &file) {
        const QString path = dir.filePath(file);
        QFile(path).open(QIODevice::WriteOnly);
        return ConnectionProfile(id, id, "SQLite", path, 0, "", "");
    }

    QString language;
    QTemporaryDir dir;
    std::shared_ptr<testenv::ManualPoolTimers> poolTimers = std::make_shared<testenv::ManualPoolTimers>();
    std::vector<std::shared_ptr<BaseSession>> made;
    std::function<std::shared_ptr<BaseSession>(const QString &)> maker = [this](const QString &engine) {
        std::shared_ptr<BaseSession> s = SessionFactory::create(engine);
        made.push_back(s);
        return s;
    };
    SessionPool pool{[this](const QString &engine) { return maker(engine); }, poolTimers};
    ActiveSessionProvider registry{&pool};
    ManualTimers timers;
    std::unique_ptr<DbMonitorScreen> screen;
};

TEST_F(DbMonitorScreenTest, TabsCloseRulesColoursAndLabels) {
    auto &s = open();
    EXPECT_EQ(s.contentState(), "empty");
    EXPECT_TRUE(s.findChild<QPushButton *>("dbmonEmptyNewMonitor"));
    // Indices: the active one after each close, from the rules for the only, an earlier and the last tab.
    const struct {
        int tabs;
        int active;
        int close;
        int activeAfter;
    } cases[] = {{1, 0, 0, -1}, {3, 2, 0, 1}, {3, 1, 2, 1}, {3, 2, 2, 1}, {3, 1, 1, 1}, {3, 0, 0, 0}};
    for (const auto &c : cases) {
        while (!s.sessions().isEmpty()) s._closeSession(0);
        for (int i = 0; i < c.tabs; ++i) s._addSession();
        s.setActiveIndex(c.active);
        const auto *before = c.active != c.close ? s.sessions()[c.active].get() : nullptr;
        s._closeSession(c.close);
        EXPECT_EQ(s.activeIndex(), c.activeAfter) << c.tabs << " " << c.active << " " << c.close;
        if (before) {
            EXPECT_EQ(s.sessions()[s.activeIndex()].get(), before);
        }
    }
    while (!s.sessions().isEmpty()) s._closeSession(0);
    EXPECT_EQ(s.contentState(), "empty");

    EXPECT_EQ(DbMonitorScreen::tabColor(8), DbMonitorScreen::tabColor(0));
    EXPECT_EQ(DbMonitorScreen::tabColor(0), QColor::fromRgba(0xFF10B981));
    EXPECT_EQ(DbMonitorScreen::tabColor(7), QColor::fromRgba(0xFF14B8A6));
    _MonitorSession tab;
    EXPECT_EQ(DbMonitorScreen::tabLabel(tab), "New Monitor");
    tab.profile = ConnectionProfile("x", "", "MySQL", "db.example", 3306, "", "");
    EXPECT_EQ(DbMonitorScreen::tabLabel(tab), "db.example");
    tab.database = "shop";
    EXPECT_EQ(DbMonitorScreen::tabLabel(tab), "db.example • shop");

    for (int i = 0; i < 9; ++i) s._addSession();
    EXPECT_TRUE(s.findChild<QWidget *>("dbmonTab8"));
    EXPECT_EQ(s.findChild<QLabel *>("dbmonActiveBadge")->text(), "9 active");
    s.resize(600, 860);
    QApplication::processEvents();
    EXPECT_EQ(s.findChild<QLabel *>("dbmonTitle")->text(), "DB MONITOR");
    EXPECT_FALSE(s.findChild<QLabel *>("dbmonActiveBadge"));
}

TEST_F(DbMonitorScreenTest, PickerSearchAndTints) {
    auto &s = open();
    s._addSession();
    EXPECT_EQ(s.contentState(), "picker");
    EXPECT_EQ(s.findChild<QLabel *>("dbmonPickerNone")->text(), tr_("dbmon_no_db_conn"));
    addProfile(ConnectionProfile("ssh", "jump", "SSH Only", "jump.host", 22, "", ""));
    EXPECT_TRUE(s.pickerProfiles().isEmpty());
    addProfile(ConnectionProfile("pg1", "Orders", "PostgreSQL", "pg.one", 5432, "", ""));
    addProfile(ConnectionProfile("pg2", "", "PostgreSQL", "pg.two", 5433, "", ""));
    addProfile(ConnectionProfile("my", "Shop", "MySQL", "my.host", 3306, "", ""));
    addProfile(ConnectionProfile("mongo", "Docs", "MongoDB", "mongo.host", 27017, "", ""));
    ASSERT_EQ(s.findChildren<QWidget *>("dbmonPickerEntry").size(), 4);

    const struct {
        const char *search;
        QStringList ids;
    } cases[] = {{"", {"pg1", "pg2", "my", "mongo"}}, {"POSTGRES", {"pg1", "pg2"}}, {"gresq", {"pg1", "pg2"}},
                 {"shop", {"my"}},                   {"MY.HOST", {"my"}},         {"jump", {}}};
    for (const auto &c : cases) {
        s.setSearch(QString::fromUtf8(c.search));
        QStringList ids;
        for (const auto &p : s.pickerProfiles()) ids << p.id;
        ids.sort();
        QStringList want = c.ids;
        want.sort();
        EXPECT_EQ(ids, want) << c.search;
    }
    s.findChild<QLineEdit *>("dbmonSearch")->setText("NoSuch");
    EXPECT_EQ(s.findChild<QLabel *>("dbmonPickerNone")->text(), tr_("dbmon_no_matching_conn") + " \"NoSuch\"");
    s.setSearch("");
    QHash<QString, QColor> tints;
    for (auto *entry : s.findChildren<QWidget *>("dbmonPickerEntry"))
        tints[entry->property("profileId").toString()] = entry->findChild<QLabel *>("dbmonEngineIcon")->property("tint").value<QColor>();
    EXPECT_EQ(tints["pg1"], QColor::fromRgba(0xFF336791));
    EXPECT_EQ(tints["mongo"], QColor::fromRgba(0xFF47A248));
    EXPECT_EQ(tints["my"], QColor::fromRgba(0xFF00758F));
    // A new tab clears the search.
    s.setSearch("x");
    s._addSession();
    EXPECT_TRUE(s.search().isEmpty());
}

TEST_F(DbMonitorScreenTest, PoolReferences) {
    const auto one = sqliteProfile("p-one", "one.db");
    addProfile(one);
    auto &s = open();
    s._addSession();
    await(s._connectSession(0, one));
    EXPECT_EQ(pool.holderCount("p-one"), 1);
    EXPECT_EQ(s.contentState(), "hint");
    s._selectSchema(0, "one.db");
    ASSERT_TRUE(spinUntil([&] { return s.contentState() == "body"; }));
    // Change, then pick the same profile again: still one reference.
    s.findChild<QPushButton *>("dbmonChangeConn")->click();
    EXPECT_EQ(s.contentState(), "picker");
    EXPECT_EQ(pool.holderCount("p-one"), 1);
    await(s._connectSession(0, one));
    EXPECT_EQ(pool.holderCount("p-one"), 1);
    // Closing the tab gives it back; the pool's idle timer then closes the session.
    s._closeSession(0);
    EXPECT_EQ(pool.holderCount("p-one"), 0);
    poolTimers->advance(SessionPool::idleTimeout);
    EXPECT_EQ(pool.openSessionCount(), 0);

    // A registry session: used as it is, no reference, left open when the tab closes.
    const auto two = sqliteProfile("p-two", "two.db");
    std::shared_ptr<BaseSession> live = SessionFactory::create("SQLite");
    await(live->connect(two));
    registry.addSession(two, live);
    s._addSession();
    await(s._connectSession(0, two));
    EXPECT_EQ(s.sessions()[0]->session, live);
    EXPECT_FALSE(pool.holderCount("p-two").value_or(0));
    EXPECT_FALSE(s.sessions()[0]->pooledProfileId);
    s._closeSession(0);
    EXPECT_EQ(live->state(), SessionState::connected);

    // Closed while the connect runs: the late lease goes straight back.
    std::shared_ptr<SlowConnectSession> slow;
    maker = [&](const QString &) {
        slow = std::make_shared<SlowConnectSession>();
        return slow;
    };
    const ConnectionProfile three("p-three", "three", "MySQL", "nowhere", 1, "", "");
    s._addSession();
    auto connecting = s._connectSession(0, three);
    ASSERT_TRUE(spinUntil([&] { return slow && slow->promise; }));
    EXPECT_EQ(s.contentState(), "connecting");
    s._closeSession(0);
    slow->promise->finish();
    await(connecting);
    EXPECT_EQ(pool.holderCount("p-three").value_or(0), 0);

    // Disposed while the connect runs: the same.
    s._addSession();
    slow.reset();
    const ConnectionProfile four("p-four", "four", "MySQL", "nowhere", 2, "", "");
    auto again = s._connectSession(0, four);
    ASSERT_TRUE(spinUntil([&] { return slow && slow->promise; }));
    screen.reset();
    slow->promise->finish();
    await(again);
    EXPECT_EQ(pool.holderCount("p-four").value_or(0), 0);
    await(live->dispose());
}

TEST_F(DbMonitorScreenTest, ConnectFailureShowsTryAgain) {
    const ConnectionProfile gone("p-gone", "gone", "SQLite", dir.filePath("missing/nothing.db"), 0, "", "");
    auto &s = open();
    s._addSession();
    await(s._connectSession(0, gone));
    EXPECT_EQ(s.contentState(), "error");
    EXPECT_FALSE(s.findChild<QLabel *>("dbmonErrorText")->text().isEmpty());
    EXPECT_EQ(s.findChild<QPushButton *>("dbmonRetry")->text(), tr_("dbmon_try_again"));
    EXPECT_EQ(pool.holderCount("p-gone").value_or(0), 0);
}

class DbMonitorEndedConnection : public DbMonitorScreenTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(DbMonitorEndedConnection, ShowsTheReasonAndReconnects) {
    WF_OPEN_ENGINE(engine, QString::fromLatin1(GetParam()));
    const bool maria = engine->dialect == SqlDialect::mySql;
    ConnectionProfile profile = *engine->profile;
    profile.id = "p-ended-" + engine->name;
    addProfile(profile);
    auto &s = open();
    s._addSession();
    await(s._connectSession(0, profile));
    const QString schema = maria ? engine->database : QStringLiteral("public");
    s._selectSchema(0, schema);
    ASSERT_TRUE(spinUntil([&] { return s.contentState() == "body"; }));
    const auto tab = s.sessions()[0];
    const QString id = await(tab->session->queryData(maria ? "SELECT CONNECTION_ID() AS id" : "SELECT pg_backend_pid() AS id"))[0].text("id");
    if (maria) engine->exec("KILL " + id);
    else (void)engine->query("SELECT pg_terminate_backend(" + id + ")");
    QTest::qWait(100);
    await(s._fetchData(0));
    ASSERT_EQ(s.contentState(), "ended");
    const QString reason = s.findChild<QLabel *>("dbmonErrorText")->text();
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_TRUE(timers.live().isEmpty()) << "an ended connection is not polled";
    auto *reconnect = s.findChild<QPushButton *>("dbmonRetry");
    ASSERT_TRUE(reconnect);
    EXPECT_EQ(reconnect->text(), tr_("dbx_reconnect"));
    reconnect->click();
    ASSERT_TRUE(spinUntil([&] { return s.contentState() == "body" && !tab->info.isEmpty() && tab->info[0].first == "Version"; }))
        << s.contentState().toStdString();
    EXPECT_EQ(tab->database, schema);
    EXPECT_EQ(pool.holderCount(profile.id), 1);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(timers.live().size(), 1);
    s._closeSession(0);
    testenv::closeEngine(*engine);
}

INSTANTIATE_TEST_SUITE_P(Servers, DbMonitorEndedConnection, ::testing::Values("mariadb", "postgres"));

TEST_F(DbMonitorScreenTest, ViewsVariablesNullCellsBarsAndOpeningATable) {
    WF_OPEN_ENGINE(pg, "postgres");
    pg->exec("CREATE TABLE " + pg->table("wide") + " (id INT PRIMARY KEY, pad TEXT)");
    pg->exec("INSERT INTO " + pg->table("wide") + " SELECT g, repeat('x', 1500) FROM generate_series(1, 3000) g");
    pg->exec("ANALYZE " + pg->table("wide"));
    DbMonitorParams params;
    params.session = pg->session;
    params.profile = *pg->profile;
    params.database = pg->database;
    auto &s = open(params);
    // The passed schema is listed, so it is chosen and refreshed.
    ASSERT_TRUE(spinUntil([&] { return s.contentState() == "body"; }));
    const auto tab = s.sessions()[0];
    ASSERT_FALSE(tab->tables.isEmpty());
    auto bars = s.findChildren<QProgressBar *>("dbmonBar");
    ASSERT_FALSE(bars.isEmpty());
    EXPECT_EQ(bars[0]->value(), 1000) << "the largest table's bar is full";
    EXPECT_FALSE(s.findChild<QLabel *>("dbmonTableSize")->text().endsWith(" MB kB"));
    // Opening the top row: the part before the first "." is the schema.
    int at = -1;
    for (int i = 0; i < std::min<int>(5, tab->tables.size()); ++i)
        if (tab->tables[i].value("name").toString() == pg->database + ".wide") at = i;
    ASSERT_GE(at, 0);
    auto rows = s.findChildren<QWidget *>("dbmonTableRow");
    QTest::mouseClick(rows[at], Qt::LeftButton, {}, QPoint(20, 8));
    TableDataScreen *page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!page) page = w->findChild<TableDataScreen *>("dbmonTablePage");
        if (!page)
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *t = qobject_cast<TableDataScreen *>(w)) page = t;
        return page != nullptr;
    }));
    delete page;

    // Processes: upper-cased keys of the first row, NULL for an absent value.
    tab->processes = {Row{{"pid", "1"}, {"query", QVariant()}}, Row{{"pid", "2"}, {"query", "SELECT 1"}}};
    s._toggleAutoRefresh(0); // off: a repaint without a refresh
    s.findChild<QTabWidget *>("dbmonBody")->setCurrentIndex(1);
    auto *grid = s.findChild<QTableWidget *>("dbmonProcesses");
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "PID");
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "QUERY");
    EXPECT_EQ(grid->item(0, 1)->text(), "NULL");
    EXPECT_EQ(grid->item(1, 1)->text(), "SELECT 1");

    // Variables: the highlighted names first, 100 rows.
    MonitorFigures::Entries status;
    for (int i = 0; i < 130; ++i) status.append({QStringLiteral("Var_%1").arg(i), "v"});
    status.append(QPair<QString, QString>("Questions", "9"));
    tab->status = status;
    s._toggleAutoRefresh(0);
    s._toggleAutoRefresh(0);
    s.findChild<QTabWidget *>("dbmonBody")->setCurrentIndex(2);
    auto *vars = s.findChild<QTableWidget *>("dbmonVariables");
    ASSERT_TRUE(vars);
    EXPECT_EQ(vars->rowCount(), 100);
    EXPECT_EQ(vars->item(0, 0)->text(), "Questions");
    EXPECT_TRUE(vars->item(0, 0)->font().bold());
    EXPECT_FALSE(vars->item(1, 0)->font().bold());
    testenv::closeEngine(*pg);
}

TEST_F(DbMonitorScreenTest, OpenedOnASessionChoosesOnlyAListedSchema) {
    WF_OPEN_ENGINE(engine, "sqlite");
    for (const auto &[wanted, state] : {std::pair<QString, QString>{"not-listed.db", "hint"}, {engine->database, "body"}}) {
        DbMonitorParams params;
        params.session = engine->session;
        params.profile = *engine->profile;
        params.database = wanted;
        auto &s = open(params);
        ASSERT_TRUE(spinUntil([&] { return !s.sessions()[0]->databases.isEmpty(); }));
        ASSERT_TRUE(spinUntil([&] { return s.contentState() == state; })) << wanted.toStdString();
        EXPECT_EQ(s.sessions()[0]->database.has_value(), state == "body");
        screen.reset();
        // The caller's session stays open and unpooled.
        EXPECT_EQ(engine->session->state(), SessionState::connected);
        EXPECT_FALSE(pool.holds(engine->session.get()));
    }
}

TEST_F(DbMonitorScreenTest, RegisteredUnderItsToolId) {
    std::unique_ptr<QWidget> w(ToolScreens::create("db_monitor", ToolScreenContext{}));
    EXPECT_TRUE(qobject_cast<DbMonitorScreen *>(w.get()));
}

// With WF_SCREENSHOT set: a MySQL-family tab and a PostgreSQL tab at 1,280 × 860 and 600 wide,
// in both themes, plus the picker and the empty state.
TEST_F(DbMonitorScreenTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    WF_OPEN_ENGINE(maria, "mariadb");
    WF_OPEN_ENGINE(pg, "postgres");
    maria->exec("CREATE TABLE " + maria->table("orders") + " (id INT PRIMARY KEY, note VARCHAR(200))");
    maria->exec("CREATE TABLE " + maria->table("customers") + " (id INT PRIMARY KEY, name VARCHAR(80))");
    maria->exec("INSERT INTO " + maria->table("orders") + " VALUES (1, REPEAT('n', 180)), (2, 'b')");
    pg->exec("CREATE TABLE " + pg->table("events") + " (id INT PRIMARY KEY, body TEXT)");
    pg->exec("INSERT INTO " + pg->table("events") + " SELECT g, repeat('e', 300) FROM generate_series(1, 300) g");
    addProfile(ConnectionProfile("shot-pg", "Analytics", "PostgreSQL", "pg.internal", 5432, "", ""));
    addProfile(ConnectionProfile("shot-my", "Shop", "MariaDB", "db.internal", 3306, "", ""));
    shotfolder::eachLook({1280, 600}, [&](int width, const QString &suffix) {
        screen.reset();
        DbMonitorParams params;
        params.session = maria->session;
        params.profile = *maria->profile;
        params.profile->alias = "Shop (MariaDB)";
        params.database = maria->database;
        auto &s = open(params);
        s.resize(width, 860);
        ASSERT_TRUE(spinUntil([&] { return s.contentState() == "body"; }));
        s._addSession();
        auto second = s.sessions()[1];
        second->profile = *pg->profile;
        second->profile->alias = "Analytics (PostgreSQL)";
        second->session = pg->session;
        second->databases = await(pg->session->getDatabases());
        s._selectSchema(1, pg->database);
        ASSERT_TRUE(spinUntil([&] { return s.contentState() == "body"; }));
        QTest::qWait(50);
        shotfolder::save(s, suffix + "-postgres");
        s.setActiveIndex(0);
        QTest::qWait(50);
        shotfolder::save(s, suffix + "-mysql");
        s.findChild<QTabWidget *>("dbmonBody")->setCurrentIndex(1);
        QTest::qWait(50);
        shotfolder::save(s, suffix + "-mysql-processes");
        s.findChild<QTabWidget *>("dbmonBody")->setCurrentIndex(2);
        QTest::qWait(50);
        shotfolder::save(s, suffix + "-mysql-variables");
        s._addSession();
        QTest::qWait(50);
        shotfolder::save(s, suffix + "-picker");
        screen.reset();
        auto &bare = open();
        bare.resize(width, 860);
        QTest::qWait(50);
        shotfolder::save(bare, suffix + "-empty");
    });
    screen.reset();
    testenv::closeEngine(*maria);
    testenv::closeEngine(*pg);
}

} // namespace db_monitor_screen_test

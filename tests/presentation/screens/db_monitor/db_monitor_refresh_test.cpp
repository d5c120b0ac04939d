// One monitor tab's refresh against the harness's servers: the statements and their order, the
// values on the tiles, the family taken from the session (MariaDB and Supabase profiles get
// their figures), identity-only engines, quoted schema names, single failing or empty
// statements; and the tab's timers driven by hand: when the next refresh comes, switching off,
// ticks skipped while a slow refresh runs, closing and disposing.
#include <QApplication>
#include <QSet>
#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "presentation/screens/db_monitor/db_monitor_screen.h"
#include "presentation/screens/db_monitor/db_monitor_support.h"
#include "support/await.h"
#include "support/sql_engines.h"

namespace db_monitor_refresh_test {

using dbmon_test::ManualTimers;
using dbmon_test::ProbeSession;
using testawait::spinUntil;

namespace {

struct EngineCloser {
    std::shared_ptr<testenv::SqlEngine> engine;
    ~EngineCloser() {
        if (engine) testenv::closeEngine(*engine);
    }
};

QStringList labels(const MonitorFigures::Entries &info) {
    QStringList out;
    for (const auto &e : info) out << e.first;
    return out;
}

QString valueOf(const MonitorFigures::Entries &info, const QString &label) {
    for (const auto &e : info)
        if (e.first == label) return e.second;
    return QStringLiteral("<absent>");
}

ConnectionProfile renamed(ConnectionProfile profile, const QString &engine) {
    profile.engine = engine;
    return profile;
}

// A screen opened on the session, the schema chosen and the first refresh published.
std::unique_ptr<DbMonitorScreen> monitor(std::shared_ptr<BaseSession> session, const ConnectionProfile &profile,
                                         const QString &database, ManualTimers &timers) {
    DbMonitorParams params;
    params.session = std::move(session);
    params.profile = profile;
    params.timers = timers.factory();
    auto screen = std::make_unique<DbMonitorScreen>(std::move(params));
    screen->resize(1280, 860);
    screen->_selectSchema(0, database);
    EXPECT_TRUE(spinUntil([&] { return screen->sessions()[0]->lastUpdated.has_value(); }));
    return screen;
}

const QStringList kMySqlOrder{"Version", "Uptime", "Connections", "Total Queries", "Charset", "Buffer Pool", "Engine", "Host", "Database"};
const QStringList kPgOrder{"Version", "Connections", "DB Size", "Engine", "Host", "Database"};

} // namespace

TEST(DbMonitorRefresh, MySqlFamilyOnMariaDb) {
    WF_OPEN_ENGINE(engine, "mariadb");
    EngineCloser closer{engine};
    engine->exec("CREATE TABLE " + engine->table("big") + " (id INT PRIMARY KEY, pad VARCHAR(200))");
    engine->exec("CREATE TABLE " + engine->table("small") + " (id INT PRIMARY KEY)");
    engine->exec("INSERT INTO " + engine->table("big") + " VALUES (1, REPEAT('x', 200)), (2, 'y')");

    for (const QString engineName : {"MySQL", "MariaDB"}) {
        SCOPED_TRACE(engineName.toStdString());
        auto probe = std::make_shared<ProbeSession>(engine->session);
        ManualTimers timers;
        auto screen = monitor(probe, renamed(*engine->profile, engineName), engine->database, timers);
        const auto &tab = *screen->sessions()[0];
        EXPECT_EQ(labels(tab.info), kMySqlOrder);
        ASSERT_EQ(probe->sent.size(), 9);
        EXPECT_EQ(probe->sent[0], "SELECT VERSION() as v");
        EXPECT_EQ(probe->sent[1], "SHOW STATUS LIKE 'Uptime'");
        EXPECT_TRUE(probe->sent[6].startsWith("SELECT TABLE_NAME as name,"));
        EXPECT_EQ(probe->sent[7], "SHOW PROCESSLIST");
        EXPECT_EQ(probe->sent[8], "SHOW STATUS");

        const qint64 uptime = engine->value("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = 'UPTIME'").toLongLong();
        const QString shownUptime = valueOf(tab.info, "Uptime");
        // The uptime may have moved on a minute between the two reads.
        EXPECT_TRUE(shownUptime == MonitorFigures::formatDuration(uptime) ||
                    shownUptime == MonitorFigures::formatDuration(uptime - 60))
            << shownUptime.toStdString();
        const qint64 pool = engine->value("SELECT @@innodb_buffer_pool_size").toLongLong();
        EXPECT_EQ(valueOf(tab.info, "Buffer Pool"), MonitorFigures::formatBytes(pool));
        EXPECT_TRUE(valueOf(tab.info, "Version").contains(engine->value("SELECT VERSION()")));
        EXPECT_NE(valueOf(tab.info, "Total Queries"), "0");
        EXPECT_EQ(valueOf(tab.info, "Engine"), engineName.toUpper());
        EXPECT_EQ(valueOf(tab.info, "Database"), engine->database);
        ASSERT_EQ(tab.tables.size(), 2);
        // InnoDB's size figures are estimates (both tables may read as one page), so the order
        // between the two is the server's; both are listed.
        const QSet<QString> names{tab.tables[0].value("name").toString(), tab.tables[1].value("name").toString()};
        EXPECT_EQ(names, QSet<QString>({"big", "small"}));
        EXPECT_FALSE(tab.processes.isEmpty());
        EXPECT_GT(tab.status.size(), 100);
        EXPECT_EQ(valueOf(tab.status, "Uptime").isEmpty(), false);
    }
}

TEST(DbMonitorRefresh, PostgreSqlFamilyNamedAndBrowseAll) {
    WF_OPEN_ENGINE(engine, "postgres");
    EngineCloser closer{engine};
    engine->exec("CREATE TABLE " + engine->table("items") + " (id INT PRIMARY KEY)");
    for (const QString engineName : {"PostgreSQL", "Supabase"}) {
        SCOPED_TRACE(engineName.toStdString());
        auto probe = std::make_shared<ProbeSession>(engine->session);
        ManualTimers timers;
        // A profile with a database lists its schemas: a schema is no database, no DB Size.
        auto screen = monitor(probe, renamed(*engine->profile, engineName), engine->database, timers);
        const auto &tab = *screen->sessions()[0];
        EXPECT_EQ(labels(tab.info), QStringList({"Version", "Connections", "Engine", "Host", "Database"}));
        EXPECT_EQ(probe->sent.size(), 5);
        EXPECT_TRUE(valueOf(tab.info, "Version").startsWith("PostgreSQL "));
        EXPECT_EQ(valueOf(tab.info, "Version").count(' '), 1);
        EXPECT_TRUE(tab.status.isEmpty());
        bool found = false;
        for (const Row &r : tab.tables) found = found || r.value("name").toString() == engine->database + ".items";
        EXPECT_TRUE(found);
        EXPECT_FALSE(tab.processes.isEmpty());
        EXPECT_TRUE(tab.processes[0].columns().contains("usename"));
    }

    // Without a database the session lists databases: DB Size is there.
    ConnectionProfile all = *engine->profile;
    all.dbName.reset();
    std::shared_ptr<BaseSession> browse = SessionFactory::create(QStringLiteral("PostgreSQL"));
    testawait::await(browse->connect(all));
    ManualTimers timers;
    auto screen = monitor(browse, all, QStringLiteral("postgres"), timers);
    const auto &tab = *screen->sessions()[0];
    EXPECT_EQ(labels(tab.info), kPgOrder);
    EXPECT_NE(valueOf(tab.info, "DB Size"), "-");
    screen.reset();
    testawait::await(browse->dispose());
}

TEST(DbMonitorRefresh, SqliteGivesIdentityOnly) {
    WF_OPEN_ENGINE(engine, "sqlite");
    auto probe = std::make_shared<ProbeSession>(engine->session);
    ManualTimers timers;
    auto screen = monitor(probe, *engine->profile, engine->database, timers);
    const auto &tab = *screen->sessions()[0];
    EXPECT_EQ(labels(tab.info), QStringList({"Engine", "Host", "Database"}));
    EXPECT_EQ(valueOf(tab.info, "Engine"), "SQLITE");
    EXPECT_TRUE(probe->sent.isEmpty());
    EXPECT_TRUE(tab.processes.isEmpty());
    EXPECT_TRUE(tab.status.isEmpty());
    EXPECT_FALSE(tab.ended);
    screen->findChild<QTabWidget *>("dbmonBody")->setCurrentIndex(1);
    EXPECT_TRUE(screen->findChild<QLabel *>("dbmonNoProcess"));
    EXPECT_TRUE(screen->findChild<QLabel *>("dbmonVarsMysqlOnly"));
}

TEST(DbMonitorRefresh, QuotedSchemaNames) {
    WF_OPEN_ENGINE(maria, "mariadb");
    EngineCloser closer{maria};
    const QString quoted = maria->database + "_o'k\\";
    maria->exec("CREATE DATABASE " + maria->q(quoted));
    maria->exec("CREATE TABLE " + maria->q(quoted) + ".`t1` (id INT PRIMARY KEY)");
    {
        ManualTimers timers;
        auto screen = monitor(maria->session, *maria->profile, quoted, timers);
        const auto &tab = *screen->sessions()[0];
        ASSERT_EQ(tab.tables.size(), 1);
        EXPECT_EQ(tab.tables[0].value("name").toString(), "t1");
    }
    maria->exec("DROP DATABASE " + maria->q(quoted));

    WF_OPEN_ENGINE(pg, "postgres");
    EngineCloser pgCloser{pg};
    ConnectionProfile all = *pg->profile;
    all.dbName.reset();
    auto probe = std::make_shared<ProbeSession>(pg->session);
    ManualTimers timers;
    auto screen = monitor(probe, all, "no'such", timers);
    // The statement is well formed: the server answers that the database is missing.
    const QStringList sent = probe->sent;
    ASSERT_TRUE(sent.size() >= 3);
    EXPECT_TRUE(sent[2].contains("'no''such'"));
    QString why;
    try {
        testawait::await(pg->session->queryData(sent[2]));
    } catch (const std::exception &e) {
        why = displayMessage(e);
    }
    EXPECT_TRUE(why.contains("does not exist")) << why.toStdString();
}

TEST(DbMonitorRefresh, OneFailingOrEmptyStatement) {
    WF_OPEN_ENGINE(engine, "mariadb");
    EngineCloser closer{engine};
    {
        auto probe = std::make_shared<ProbeSession>(engine->session);
        probe->failing = "innodb_buffer_pool_size";
        ManualTimers timers;
        auto screen = monitor(probe, *engine->profile, engine->database, timers);
        const auto &tab = *screen->sessions()[0];
        QStringList without = kMySqlOrder;
        without.removeAll("Buffer Pool");
        EXPECT_EQ(labels(tab.info), without);
        EXPECT_EQ(probe->sent.size(), 9);
        EXPECT_FALSE(tab.status.isEmpty());
        EXPECT_FALSE(tab.ended);
    }
    {
        auto probe = std::make_shared<ProbeSession>(engine->session);
        probe->emptyAll = true;
        ManualTimers timers;
        auto screen = monitor(probe, *engine->profile, engine->database, timers);
        const auto &tab = *screen->sessions()[0];
        const QStringList shown{valueOf(tab.info, "Version"), valueOf(tab.info, "Uptime"), valueOf(tab.info, "Connections"),
                                valueOf(tab.info, "Total Queries"), valueOf(tab.info, "Charset"), valueOf(tab.info, "Buffer Pool")};
        EXPECT_EQ(shown, QStringList({"-", "0m", "-", "0", "-", "0 B"}));
        EXPECT_TRUE(tab.tables.isEmpty());
    }
}

TEST(DbMonitorTimers, NextRefreshSwitchOffCloseAndDispose) {
    WF_OPEN_ENGINE(engine, "mariadb");
    EngineCloser closer{engine};
    auto probe = std::make_shared<ProbeSession>(engine->session);
    ManualTimers timers;
    auto screen = monitor(probe, *engine->profile, engine->database, timers);
    // The publish started one five-second timer; its tick refreshes the same tab.
    ASSERT_EQ(timers.live().size(), 1);
    EXPECT_EQ(timers.live()[0]->interval, std::chrono::seconds(5));
    const auto first = screen->sessions()[0]->lastUpdated;
    timers.tickAll();
    ASSERT_TRUE(spinUntil([&] { return probe->sent.size() == 18; }));
    ASSERT_TRUE(spinUntil([&] { return timers.timers.size() == 2; }));
    EXPECT_EQ(timers.live().size(), 1) << "the publish replaces the timer";

    // Switched off while a refresh runs: that refresh publishes and starts no timer.
    probe->held = true;
    screen->_fetchData(0);
    ASSERT_TRUE(spinUntil([&] { return !probe->pending.isEmpty(); }));
    screen->_toggleAutoRefresh(0);
    EXPECT_TRUE(timers.live().isEmpty());
    probe->held = false;
    probe->releaseHeld();
    ASSERT_TRUE(spinUntil([&] { return screen->sessions()[0]->refreshesRunning == 0; }));
    EXPECT_TRUE(timers.live().isEmpty());
    EXPECT_NE(screen->sessions()[0]->lastUpdated, first);

    // Two tabs: closing the first leaves the second's timer refreshing the second.
    screen->_toggleAutoRefresh(0);
    ASSERT_TRUE(spinUntil([&] { return timers.live().size() == 1; }));
    auto other = std::make_shared<ProbeSession>(engine->session);
    screen->_addSession();
    auto second = screen->sessions()[1];
    second->profile = *engine->profile;
    second->session = other;
    screen->_selectSchema(1, engine->database);
    ASSERT_TRUE(spinUntil([&] { return timers.live().size() == 2; }));
    screen->_closeSession(0);
    ASSERT_EQ(timers.live().size(), 1);
    const int before = int(other->sent.size());
    const int firstBefore = int(probe->sent.size());
    timers.tickAll();
    ASSERT_TRUE(spinUntil([&] { return other->sent.size() == before + 9; }));
    EXPECT_EQ(probe->sent.size(), firstBefore);

    // Disposing cancels every timer; a refresh still running lands nowhere.
    other->held = true;
    screen->_fetchData(0);
    ASSERT_TRUE(spinUntil([&] { return !other->pending.isEmpty(); }));
    screen.reset();
    EXPECT_TRUE(timers.live().isEmpty());
    other->held = false;
    other->releaseHeld();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_TRUE(timers.live().isEmpty());
}

TEST(DbMonitorTimers, SlowServerTicksSkip) {
    WF_OPEN_ENGINE(engine, "mariadb");
    EngineCloser closer{engine};
    auto probe = std::make_shared<ProbeSession>(engine->session);
    ManualTimers timers;
    auto screen = monitor(probe, *engine->profile, engine->database, timers);
    const auto tab = screen->sessions()[0];
    // Every statement now takes longer than the interval.
    probe->held = true;
    timers.tickAll();
    // The refresh's nine statements wait on the session's queue.
    ASSERT_TRUE(spinUntil([&] { return probe->pending.size() == 9; }));
    for (int i = 0; i < 4; ++i) {
        timers.tickAll();
        QApplication::processEvents();
    }
    EXPECT_EQ(probe->pending.size(), 9) << "a tick while a refresh runs starts none";
    EXPECT_EQ(tab->refreshesRunning, 1);
    // The user's refresh still starts at once.
    screen->_fetchData(0);
    ASSERT_TRUE(spinUntil([&] { return probe->pending.size() == 18; }));
    EXPECT_EQ(tab->refreshesRunning, 2);
    // Released statement by statement, both refreshes finish and the timer is back.
    probe->held = false;
    ASSERT_TRUE(spinUntil([&] {
        probe->releaseHeld();
        return tab->refreshesRunning == 0;
    }));
    EXPECT_EQ(probe->sent.size(), 9 + 18);
    EXPECT_EQ(timers.live().size(), 1);
}

} // namespace db_monitor_refresh_test

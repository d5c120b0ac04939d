// BaseSession::runScript on the harness's servers: a script is one job on the session's worker,
// one transaction where the engine has transactional DDL, restores where it has not.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace run_script_test {

namespace {

using testawait::await;
using testawait::failureTextOf;

// Polls until done, for at most ten seconds.
bool waitUntil(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class RunScriptTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        WF_OPEN_ENGINE(e, GetParam());
        engine = e;
        engine->exec("CREATE TABLE " + engine->table("t") + " (id INT PRIMARY KEY, a INT)");
        engine->exec("INSERT INTO " + engine->table("t") + " VALUES (1, 10)");
    }
    void TearDown() override {
        if (engine) testenv::closeEngine(*engine);
    }
    ScriptOutcome run(const QList<ScriptStatement> &statements) {
        return await(engine->session->runScript(statements, engine->database));
    }
    QString count() { return engine->value("SELECT COUNT(*) FROM " + engine->table("t")); }

    std::shared_ptr<testenv::SqlEngine> engine;
};

TEST_P(RunScriptTest, EveryStatementRunsAndStays) {
    const ScriptOutcome out = run({{"INSERT INTO " + engine->table("t") + " VALUES (2, 20)", {}},
                                   {"UPDATE " + engine->table("t") + " SET a = a + 1", {}},
                                   {"CREATE INDEX idx_a ON " + engine->table("t") + " (a)", {}}});
    EXPECT_TRUE(out.ok()) << out.error.toStdString();
    EXPECT_EQ(count(), "2");
    EXPECT_EQ(engine->value("SELECT SUM(a) FROM " + engine->table("t")), "32");
    EXPECT_TRUE(run({}).ok()) << "an empty script sends nothing";
}

TEST_P(RunScriptTest, AFailingStatementIsNamedAndNothingAfterItRuns) {
    const QString bad = "INSERT INTO " + engine->table("no_such_table") + " VALUES (1)";
    const ScriptOutcome out = run({{"INSERT INTO " + engine->table("t") + " VALUES (2, 20)", {}},
                                   {bad, {}},
                                   {"INSERT INTO " + engine->table("t") + " VALUES (3, 30)", {}}});
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.failedIndex, 1);
    EXPECT_EQ(out.failedStatement, bad);
    EXPECT_TRUE(out.error.contains("no_such_table")) << out.error.toStdString();
    EXPECT_EQ(engine->value("SELECT COUNT(*) FROM " + engine->table("t") + " WHERE id = 3"), "0");
    if (engine->dialect == SqlDialect::mySql) {
        EXPECT_FALSE(out.rolledBack) << "MySQL keeps what ran before the failure";
        EXPECT_EQ(count(), "2");
    } else {
        EXPECT_TRUE(out.rolledBack);
        EXPECT_EQ(count(), "1") << "the insert before the failure is rolled back";
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, RunScriptTest, ::testing::Values("mariadb", "postgres", "sqlite"),
                         [](const auto &info) { return std::string(info.param); });

// DDL too: PostgreSQL and SQLite undo a dropped index with the rest (MySQL restores, below).
class TransactionalScriptTest : public RunScriptTest {};

TEST_P(TransactionalScriptTest, ARolledBackScriptLeavesTheTableAsItWas) {
    engine->exec("CREATE INDEX idx_keep ON " + engine->table("t") + " (a)");
    const QString dropIndex = engine->dialect == SqlDialect::postgreSql
                                  ? "DROP INDEX " + engine->q(engine->database) + ".idx_keep"
                                  : QString("DROP INDEX idx_keep");
    const ScriptOutcome out = run({{dropIndex, {}},
                                   {"ALTER TABLE " + engine->table("t") + " ADD COLUMN b INT", {}},
                                   {"INSERT INTO " + engine->table("t") + " VALUES (1, 11, 0)", {}}}); // duplicate key
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.failedIndex, 2);
    EXPECT_TRUE(out.rolledBack);
    const QString indexCount = engine->dialect == SqlDialect::postgreSql
                                   ? engine->value("SELECT COUNT(*) FROM pg_indexes WHERE schemaname = '" + engine->database +
                                                   "' AND indexname = 'idx_keep'")
                                   : engine->value("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_keep'");
    EXPECT_EQ(indexCount, "1");
    EXPECT_EQ(engine->value("SELECT COUNT(*) FROM " + engine->table("t")), "1");
    EXPECT_ANY_THROW(engine->exec("SELECT b FROM " + engine->table("t"))) << "the added column is gone";
}

INSTANTIATE_TEST_SUITE_P(Engines, TransactionalScriptTest, ::testing::Values("postgres", "sqlite"),
                         [](const auto &info) { return std::string(info.param); });

// MariaDB cannot roll DDL back: the objects already dropped are created again, newest first,
// in the same job; a restore that fails is named.
TEST(RunScriptMariaDb, RestoresPutBackWhatWasDroppedAndNameTheOnesThatFail) {
    WF_OPEN_ENGINE(engine, "mariadb");
    const QString t = engine->table("t");
    engine->exec("CREATE TABLE " + t + " (id INT PRIMARY KEY, a INT, b INT)");
    engine->exec("INSERT INTO " + t + " VALUES (1, 5, 5), (2, 5, 6)");
    engine->exec("CREATE INDEX idx_a ON " + t + " (a)");
    engine->exec("CREATE INDEX idx_b ON " + t + " (b)");
    const QString restoreA = "CREATE INDEX idx_a ON " + t + " (a)";
    const QString restoreB = "CREATE INDEX idx_b ON " + t + " (b)";
    const QString failing = "CREATE UNIQUE INDEX idx_a ON " + t + " (a)"; // duplicates in a
    ScriptOutcome out = await(engine->session->runScript(
        {{"DROP INDEX idx_a ON " + t, restoreA}, {"DROP INDEX idx_b ON " + t, restoreB}, {failing, {}}}, engine->database));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.failedIndex, 2);
    EXPECT_EQ(out.failedStatement, failing);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_EQ(out.restored, (QStringList{restoreB, restoreA})) << "newest first";
    EXPECT_TRUE(out.failedRestores.isEmpty());
    EXPECT_EQ(engine->value("SELECT COUNT(DISTINCT INDEX_NAME) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
                            engine->database + "' AND TABLE_NAME = 't' AND INDEX_NAME IN ('idx_a', 'idx_b')"),
              "2");

    // A restore that cannot run is reported with its statement; the others still run.
    const QString broken = "CREATE INDEX idx_a ON " + t + " (no_such_column)";
    out = await(engine->session->runScript(
        {{"DROP INDEX idx_a ON " + t, broken}, {"DROP INDEX idx_b ON " + t, restoreB}, {failing, {}}}, engine->database));
    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.restored, QStringList{restoreB});
    EXPECT_EQ(out.failedRestores, QStringList{broken});
    EXPECT_FALSE(out.rolledBack);
    testenv::closeEngine(*engine);
}

// The fault this guards against: the designer sent BEGIN, its statements and COMMIT as separate
// calls on a pooled session, so another holder's statement could run inside its transaction
// and see rows that were never committed.
TEST(RunScriptPostgres, AnotherHolderOfThePooledSessionNeverRunsInsideTheTransaction) {
    WF_OPEN_ENGINE(engine, "postgres");
    WF_REQUIRE_SERVER(pg, "postgres");
    const QString t = engine->table("t");
    engine->exec("CREATE TABLE " + t + " (id INT PRIMARY KEY, note TEXT)");
    engine->exec("INSERT INTO " + t + " VALUES (1, 'kept')");

    SessionPool pool({}, std::make_shared<testenv::ManualPoolTimers>());
    ConnectionProfile profile("run-script-pg", "scratch", "PostgreSQL", pg.host, pg.port, pg.user, pg.password);
    profile.dbName = QStringLiteral("postgres");
    const SessionLease designer = await(pool.acquire(profile));
    const SessionLease pager = await(pool.acquire(profile));
    ASSERT_EQ(designer.session(), pager.session());

    // The page is asked for while the script sleeps, after its insert: sent as calls of their
    // own, the script's statements would let it in right there.
    const QString sleep = "SELECT pg_sleep(1) /* " + engine->database + " */";
    QFuture<ScriptOutcome> script = designer->runScript({{"INSERT INTO " + t + " VALUES (2, 'uncommitted')", {}},
                                                         {sleep, {}},
                                                         {"ALTER TABLE " + t + " ADD COLUMN id INT", {}}}); // already there
    const QString sleeping = "SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND query = '" + sleep + "'";
    ASSERT_TRUE(waitUntil([&] { return engine->value(sleeping) == "1"; }));
    QFuture<Rows> page = pager->getTableData(engine->database, "t", 100);
    const Rows rows = await(page);
    const ScriptOutcome out = await(script);

    ASSERT_FALSE(out.ok());
    EXPECT_EQ(out.failedIndex, 2);
    EXPECT_TRUE(out.rolledBack);
    ASSERT_EQ(rows.size(), 1) << "the page saw the uncommitted row";
    EXPECT_EQ(rows[0].text("note"), "kept");
    EXPECT_EQ(engine->value("SELECT COUNT(*) FROM " + t), "1");
    pool.release(designer);
    pool.release(pager);
    EXPECT_TRUE(async::waitFor(pool.disposeAll(), 15000));
    testenv::closeEngine(*engine);
}

TEST(RunScriptRefusals, SessionsWithoutSqlAndUnconnectedSessionsRunNothing) {
    for (const char *engine : {"MongoDB", "Firestore", "REST API"}) {
        const auto session = SessionFactory::create(QString::fromLatin1(engine));
        EXPECT_TRUE(failureTextOf(session->runScript({{"DROP TABLE x", {}}})).startsWith("Unsupported operation: ")) << engine;
    }

    const auto unconnected = SessionFactory::create(QStringLiteral("SQLite"));
    EXPECT_EQ(failureTextOf(unconnected->runScript({{"SELECT 1", {}}})),
              "Exception: " + QString(session_messages::notConnectedToDatabase));
}

} // namespace

} // namespace run_script_test

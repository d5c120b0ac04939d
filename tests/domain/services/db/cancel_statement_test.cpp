// BaseSession::cancelStatement on the harness's servers: it stops the statement of its ticket
// from beside the session's worker, and no other caller's.
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace cancel_statement_test {

namespace {

using testawait::await;
using testawait::failureOf;

class CancelStatement : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override {
        WF_OPEN_ENGINE(e, GetParam());
        engine = e;
        engine->exec("CREATE TABLE " + engine->table("t") + " (id INT PRIMARY KEY)");
    }
    void TearDown() override {
        if (engine) testenv::closeEngine(*engine);
    }
    // A statement that runs until it is stopped (thirty seconds at most).
    QString endless() const {
        switch (engine->dialect) {
        case SqlDialect::mySql: return "SELECT SLEEP(30) AS s";
        case SqlDialect::postgreSql: return "SELECT pg_sleep(30) AS s";
        default: return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) AS s FROM c";
        }
    }
    // One that takes about a second and then answers.
    QString second() const {
        switch (engine->dialect) {
        case SqlDialect::mySql: return "SELECT SLEEP(1) AS s";
        case SqlDialect::postgreSql: return "SELECT pg_sleep(1) AS s";
        default:
            return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1500000) SELECT max(x) AS s FROM c";
        }
    }
    std::optional<QString> on() const {
        return engine->dialect == SqlDialect::sqlite ? std::nullopt : std::optional<QString>(engine->database);
    }
    std::shared_ptr<testenv::SqlEngine> engine;
};

TEST_P(CancelStatement, StopsTheRunningStatementAndTheSessionGoesOn) {
    QElapsedTimer timer;
    timer.start();
    const BaseSession::StatementCall call = engine->session->startStatement(endless());
    ASSERT_NE(call.ticket, 0u);
    QThread::msleep(400); // under way on the server
    EXPECT_TRUE(await(engine->session->cancelStatement(call.ticket)));
    ASSERT_TRUE(async::waitFor(call.rows, 10000));
    EXPECT_LT(timer.elapsed(), 8000);
    // A stopped SLEEP may answer 1 or fail as interrupted; the others fail with the engine's text.
    const QString failure = failureOf(call.rows);
    if (engine->dialect == SqlDialect::mySql && failure.isEmpty())
        EXPECT_EQ(await(call.rows).first().text("s"), "1");
    else
        EXPECT_FALSE(failure.isEmpty());
    timer.restart();
    EXPECT_EQ(engine->value("SELECT 40 + 2"), "42");
    EXPECT_LT(timer.elapsed(), 2000);
    // A ticket that has ended, and no ticket at all, stop nothing.
    EXPECT_TRUE(await(engine->session->cancelStatement(call.ticket)));
    EXPECT_TRUE(await(engine->session->cancelStatement(0)));
    EXPECT_EQ(engine->value("SELECT 1"), "1");
}

TEST_P(CancelStatement, AQueuedStatementIsNeverSentAndTheOneBeforeItIsSpared) {
    const QFuture<Rows> other = engine->session->queryData(second()); // another caller's
    const BaseSession::StatementCall queued =
        engine->session->startStatement("INSERT INTO " + engine->table("t") + " VALUES (1)", on());
    EXPECT_TRUE(await(engine->session->cancelStatement(queued.ticket)));
    EXPECT_EQ(failureOf(queued.rows), QString(session_messages::statementCancelled));
    const Rows rows = await(other);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().text("s"), engine->dialect == SqlDialect::sqlite  ? "1500000"
                                      : engine->dialect == SqlDialect::mySql ? "0"
                                                                             : "")
        << "the other caller's statement ran to its end";
    EXPECT_EQ(engine->value("SELECT COUNT(*) FROM " + engine->table("t")), "0");
}

INSTANTIATE_TEST_SUITE_P(Engines, CancelStatement, ::testing::Values("mariadb", "postgres", "sqlite"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace

} // namespace cancel_statement_test

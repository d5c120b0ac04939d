// The notebook's runs against the harness's MariaDB, PostgreSQL and SQLite: the counting
// operation keeps 200 rows and counts the rest (also of a 200,000-row SELECT), a failure keeps
// its time, SQLite's change count shows as its one row, "Run all" walks the cells as they were,
// and a run that ends after "New", "Open" or the screen's end changes nothing shown.
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "presentation/screens/sql_notebook/sql_notebook_screen.h"
#include "support/sql_engines.h"

namespace sql_notebook_engines_test {

namespace {

constexpr int kWaitMs = 30000;

void awaitRun(QFuture<void> f) { ASSERT_TRUE(async::waitFor(f, kWaitMs)) << "the run did not end"; }

// `n` rows of one column `n`, from 1, made by the engine itself.
QString series(const testenv::SqlEngine &e, int n) {
    if (e.dialect == SqlDialect::postgreSql) return QStringLiteral("SELECT g AS n FROM generate_series(1, %1) AS g").arg(n);
    // MariaDB stops a recursive CTE at 1,000 rounds by default; its sequence tables have no limit.
    if (e.dialect == SqlDialect::mySql) return QStringLiteral("SELECT seq AS n FROM %1.seq_1_to_%2").arg(e.q(e.database)).arg(n);
    return QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) SELECT n FROM s").arg(n);
}

// A statement that takes a moment and then gives one row.
QString slow(const testenv::SqlEngine &e) {
    if (e.dialect == SqlDialect::postgreSql) return QStringLiteral("SELECT pg_sleep(0.4) IS NULL AS done");
    if (e.dialect == SqlDialect::mySql) return QStringLiteral("SELECT SLEEP(0.4) AS done");
    return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) SELECT count(*) AS done FROM c");
}

class NotebookEngines : public ::testing::TestWithParam<const char *> {};

std::unique_ptr<SqlNotebookScreen> screenOn(const testenv::SqlEngine &e) {
    auto s = std::make_unique<SqlNotebookScreen>(e.session, e.database, QStringLiteral("Engine"), QStringLiteral("conn"));
    s->resize(1280, 860);
    return s;
}

const NotebookCellResult &resultOf(SqlNotebookScreen &s, int at) { return *s.notebook().cells[at].lastResult; }

} // namespace

TEST_P(NotebookEngines, KeepsTwoHundredRowsAndCountsEveryRow) {
    WF_OPEN_ENGINE(e, GetParam());
    auto direct = async::take(e->session->queryDataCapped(series(*e, 200000), 200));
    EXPECT_EQ(direct.rows.size(), 200);
    EXPECT_EQ(direct.total, 200000);
    EXPECT_EQ(direct.rows.last().text("n"), "200");

    const struct {
        int rows;
        bool capped;
    } cases[] = {{250, true}, {200, false}, {0, false}};
    auto s = screenOn(*e);
    NotebookCell &cell = s->notebook().cells[1];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        const QString sql = c.rows == 0 ? "SELECT n FROM (" + series(*e, 1) + ") AS t WHERE n > 5" : series(*e, c.rows);
        s->notebook().cells[1].source = "  \n" + sql + "\n ";
        awaitRun(s->_runCell(cell.id));
        const NotebookCellResult &r = resultOf(*s, 1);
        ASSERT_FALSE(r.error) << r.error->toStdString();
        EXPECT_EQ(r.total, c.rows);
        EXPECT_EQ(r.rows.size(), qMin(200, c.rows));
        EXPECT_EQ(r.capped(), c.capped);
        EXPECT_EQ(r.columns, c.rows ? QStringList{"n"} : QStringList{});
        EXPECT_TRUE(s->runningCells().isEmpty());
    }
}

TEST_P(NotebookEngines, AFailureKeepsItsMessageAndTime) {
    WF_OPEN_ENGINE(e, GetParam());
    auto s = screenOn(*e);
    const bool pg = e->dialect == SqlDialect::postgreSql;
    s->notebook().cells[1].source = pg ? "SELECT 1 / (random() * 0)::int AS x FROM (SELECT pg_sleep(0.06)) AS s" : "SELECT * FROM " + e->table("no_such_table");
    awaitRun(s->_runCell(s->notebook().cells[1].id));
    const NotebookCellResult &r = resultOf(*s, 1);
    ASSERT_TRUE(r.error);
    EXPECT_FALSE(r.error->isEmpty());
    EXPECT_FALSE(r.error->contains("std::exception"));
    EXPECT_EQ(r.total, 0);
    EXPECT_TRUE(r.rows.isEmpty());
    if (pg) {
        EXPECT_TRUE(r.error->contains("division by zero")) << r.error->toStdString();
        EXPECT_GE(r.elapsedMs, 60);
    }
}

TEST_P(NotebookEngines, RunAllWalksTheCellsItStartedWith) {
    WF_OPEN_ENGINE(e, GetParam());
    auto s = screenOn(*e);
    SqlNotebook &nb = s->notebook();
    nb.cells[1].source = slow(*e);
    s->_addCellBelow(1, NotebookCellType::sql); // blank
    s->_addCellBelow(2, NotebookCellType::sql);
    nb.cells[3].source = "SELECT * FROM " + e->table("missing_table");
    s->_addCellBelow(3, NotebookCellType::sql);
    nb.cells[4].source = series(*e, 3);
    s->_addCellBelow(4, NotebookCellType::sql);
    nb.cells[5].source = series(*e, 5);
    const QString removed = nb.cells[5].id;

    const QFuture<void> walk = s->_runAll();
    EXPECT_TRUE(s->runningAll());
    EXPECT_FALSE(s->runAllButton()->isEnabled());
    EXPECT_TRUE(s->_runAll().isFinished()); // a second press does nothing
    s->_deleteCell(removed);                // goes while the first cell runs
    s->_addCellBelow(4, NotebookCellType::sql);
    nb.cells[5].source = series(*e, 7); // added during the walk: not run
    awaitRun(walk);

    EXPECT_FALSE(s->runningAll());
    EXPECT_TRUE(s->runAllButton()->isEnabled());
    EXPECT_FALSE(nb.cells[0].lastResult); // Markdown
    ASSERT_TRUE(nb.cells[1].lastResult);
    EXPECT_EQ(nb.cells[1].lastResult->total, 1);
    EXPECT_FALSE(nb.cells[2].lastResult); // blank
    ASSERT_TRUE(nb.cells[3].lastResult);
    EXPECT_TRUE(nb.cells[3].lastResult->error); // the failure did not stop the walk
    ASSERT_TRUE(nb.cells[4].lastResult);
    EXPECT_EQ(nb.cells[4].lastResult->total, 3);
    EXPECT_FALSE(nb.cells[5].lastResult);
}

TEST_P(NotebookEngines, ALateResultChangesNothingShown) {
    WF_OPEN_ENGINE(e, GetParam());
    auto s = screenOn(*e);
    s->notebook().cells[1].source = slow(*e);
    const QString id = s->notebook().cells[1].id;
    const QFuture<void> run = s->_runCell(id);
    EXPECT_TRUE(s->runningCells().contains(id));
    s->_newNotebook();
    EXPECT_TRUE(s->runningCells().isEmpty());
    awaitRun(run);
    for (const NotebookCell &c : s->notebook().cells) EXPECT_FALSE(c.lastResult);
    EXPECT_TRUE(s->runningCells().isEmpty());

    // A cell deleted while it runs shows nothing when its result comes.
    s->notebook().cells[1].source = slow(*e);
    const QString gone = s->notebook().cells[1].id;
    const QFuture<void> second = s->_runCell(gone);
    s->_deleteCell(gone);
    awaitRun(second);
    EXPECT_EQ(s->notebook().cells.size(), 1);
    EXPECT_FALSE(s->cellView(gone));

    // The screen closed under a run: the result is dropped.
    s->notebook().cells.append(NotebookCell::sql());
    s->notebook().cells.last().source = slow(*e);
    const QFuture<void> third = s->_runCell(s->notebook().cells.last().id);
    s.reset();
    EXPECT_TRUE(async::waitFor(async::ended(third), kWaitMs));
    // The session is free again once the statement ended.
    EXPECT_EQ(async::take(e->session->queryDataCapped(series(*e, 2), 200)).total, 2);
}

TEST_P(NotebookEngines, StopEndsARunWithTheEnginesMessage) {
    WF_OPEN_ENGINE(e, GetParam());
    auto s = screenOn(*e);
    // Long enough that the stop always comes first.
    s->notebook().cells[1].source = e->dialect == SqlDialect::postgreSql ? "SELECT pg_sleep(20)"
                                    : e->dialect == SqlDialect::mySql
                                        ? "SELECT SLEEP(20)"
                                        : "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    const QString id = s->notebook().cells[1].id;
    const QFuture<void> run = s->_runCell(id);
    QTest::qWait(300);
    s->_stopCell(id);
    awaitRun(run);
    const NotebookCellResult &r = resultOf(*s, 1);
    if (e->dialect == SqlDialect::mySql) {
        // MariaDB answers a killed SLEEP with its row (1) instead of an error.
        EXPECT_TRUE(r.error || (r.rows.size() == 1 && r.rows[0].text("SLEEP(20)") == "1"));
    } else {
        ASSERT_TRUE(r.error);
        EXPECT_FALSE(r.error->isEmpty());
    }
    EXPECT_LT(r.elapsedMs, 15000);
    EXPECT_TRUE(s->runningCells().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Engines, NotebookEngines, ::testing::Values("mariadb", "postgres", "sqlite"));

TEST(NotebookSqliteTest, AnUpdateShowsItsAffectedRows) {
    WF_OPEN_ENGINE(e, "sqlite");
    e->exec("CREATE TABLE t (n INTEGER)");
    e->exec("INSERT INTO t VALUES (1), (2), (3)");
    auto s = screenOn(*e);
    s->notebook().cells[1].source = "UPDATE t SET n = n + 1 WHERE n > 1";
    awaitRun(s->_runCell(s->notebook().cells[1].id));
    const NotebookCellResult &r = resultOf(*s, 1);
    EXPECT_EQ(r.columns, QStringList{"affected_rows"});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows[0].text("affected_rows"), "2");
    EXPECT_EQ(r.total, 1);
}

} // namespace sql_notebook_engines_test

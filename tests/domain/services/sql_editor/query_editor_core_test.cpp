// The query editor's run pipeline on the harness's MariaDB, PostgreSQL and SQLite, driven
// through a small state object in place of the screen: the tabs' texts, selections and
// outcomes, and the answers its dialogs give.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QRandomGenerator>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/sqlite_session.h"
#include "domain/services/sql_editor/query_editor_core.h"
#include "domain/services/sql_editor/result_export.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/screens/sql_editor/query_editor_services.h"
#include "support/app_stores_test.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace query_editor_core_test {

namespace {

using namespace std::chrono_literals;
using testawait::await;

// The screen's half as the core sees it.
class EditorState : public QueryEditorView {
public:
    struct Tab {
        QString id;
        QString text;
        int start = -1;
        int end = -1;
        bool running = false;
        int runs = 0;
        std::optional<QueryOutcome> outcome;
    };
    QList<Tab> tabs{Tab{"tab-1"}};
    int active = 0;
    // Answers the dialogs give, in order; none left: cancel / no.
    QList<std::optional<ParamAnswers>> paramAnswers;
    QList<bool> dangerAnswers, prodAnswers;
    QStringList asked; // "params:a,b", "danger:2", "prod:<note>"
    QList<QPair<QString, bool>> snacks;
    int stateChanges = 0;

    Tab &current() { return tabs[active]; }
    Tab *tab(const QString &id) {
        for (Tab &t : tabs)
            if (t.id == id) return &t;
        return nullptr;
    }
    ActiveTab activeTab() const override {
        const Tab &t = tabs[active];
        return {t.id, t.text, t.start, t.end};
    }
    void runStarted(const QString &id) override {
        if (Tab *t = tab(id)) {
            t->running = true;
            t->outcome.reset();
            ++t->runs;
        }
    }
    void runFinished(const QString &id, const QueryOutcome &outcome) override {
        if (Tab *t = tab(id)) {
            t->running = false;
            t->outcome = outcome;
        }
    }
    QFuture<std::optional<ParamAnswers>> promptParams(const QStringList &names) override {
        asked << "params:" + names.join(',');
        return async::ready(paramAnswers.isEmpty() ? std::optional<ParamAnswers>() : paramAnswers.takeFirst());
    }
    QFuture<bool> confirmDanger(const QList<DangerItem> &items) override {
        asked << "danger:" + QString::number(items.size());
        return async::ready(!dangerAnswers.isEmpty() && dangerAnswers.takeFirst());
    }
    QFuture<bool> confirmProd(const QString &note, const QString &) override {
        asked << "prod:" + note;
        return async::ready(!prodAnswers.isEmpty() && prodAnswers.takeFirst());
    }
    void showSnackBar(const QString &message, bool isError) override { snacks << qMakePair(message, isError); }
    void editorStateChanged() override { ++stateChanges; }
};

// "rows a=1,b=x | a=2,b=y", "message …" or "error …".
QString show(const std::optional<QueryOutcome> &o) {
    if (!o) return "<no outcome>";
    if (o->error) return "error " + *o->error;
    if (o->message) return "message " + *o->message;
    QStringList rows;
    for (const Row &r : o->rows) {
        QStringList cells;
        for (const auto &[k, v] : r.entries()) cells << k + "=" + (v.isNull() ? QStringLiteral("NULL") : v.toString());
        rows << cells.join(',');
    }
    return "rows " + rows.join(" | ");
}

bool waitUntil(const std::function<bool()> &done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

QString scratch(const char *prefix) {
    return QStringLiteral("%1_%2").arg(prefix).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

QString cancelledText() { return AppStrings::of("cq_query_cancelled"); }
QString timeoutText() { return AppStrings::of("cq_query_timeout"); }

class CoreFixture {
protected:
    void makeCore(QueryEditorCore::Params params, std::chrono::milliseconds limit = 300s) {
        QueryEditorCore::Services services;
        services.pool = &pool;
        services.recordHistory = [this](const QueryHistoryRecord &r) { history << r; };
        services.statementLimit = limit;
        core = std::make_unique<QueryEditorCore>(std::move(params), &view, services);
    }
    void closeCore() {
        if (!core) return;
        core->dispose();
        core.reset();
        (void)await(pool.disposeAll());
    }
    // Runs the text in the active tab and answers its outcome.
    std::optional<QueryOutcome> run(const QString &text, int start = -1, int end = -1) {
        EditorState::Tab &t = view.current();
        t.text = text;
        t.start = start;
        t.end = end;
        t.outcome.reset();
        await(core->execute(), 60000);
        return view.current().outcome;
    }

    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    SessionPool pool{{}, timers};
    EditorState view;
    QList<QueryHistoryRecord> history;
    std::unique_ptr<QueryEditorCore> core;
};

// The editor opened by the explorer on the engine's scratch database, with the explorer's profile.
class EngineCore : public ::testing::TestWithParam<const char *>, public CoreFixture {
protected:
    void SetUp() override {
        WF_OPEN_ENGINE(e, GetParam());
        engine = e;
        engine->exec("CREATE TABLE " + engine->table("t") + " (id INT PRIMARY KEY, v VARCHAR(20))");
        open();
    }
    void TearDown() override {
        closeCore();
        if (engine) testenv::closeEngine(*engine);
    }
    void open(std::chrono::milliseconds limit = 300s, bool withProfile = true) {
        closeCore();
        makeCore({engine->session, withProfile ? engine->profile : std::nullopt, engine->database, std::nullopt}, limit);
    }
    QString t() const { return engine->dialect == SqlDialect::sqlite ? QStringLiteral("t") : engine->table("t"); }
    QString count(const QString &where = {}) {
        return engine->value("SELECT COUNT(*) FROM " + engine->table("t") + (where.isEmpty() ? QString() : " WHERE " + where));
    }
    bool isSqlite() const { return engine->dialect == SqlDialect::sqlite; }
    bool isMaria() const { return engine->dialect == SqlDialect::mySql; }
    // A statement that writes though the text check reads it as a read: a function that
    // inserts into t (SQLite: a pragma that writes the file).
    QString writingCall() {
        if (isSqlite()) return "PRAGMA user_version = 5";
        if (isMaria()) {
            engine->exec("CREATE FUNCTION " + engine->q(engine->database) +
                         ".wf_write() RETURNS INT MODIFIES SQL DATA BEGIN INSERT INTO " + engine->table("t") +
                         " VALUES (7, 'fn'); RETURN 1; END");
            return "SELECT wf_write() AS w";
        }
        engine->exec("CREATE FUNCTION " + engine->q(engine->database) + ".wf_write() RETURNS int LANGUAGE sql AS $$ INSERT INTO " +
                     engine->table("t") + " VALUES (7, 'fn'); SELECT 1; $$");
        return "SELECT " + engine->q(engine->database) + ".wf_write() AS w";
    }
    void expectReadOnlyError(const std::optional<QueryOutcome> &out) const {
        ASSERT_TRUE(out && out->error) << show(out).toStdString();
        EXPECT_TRUE(out->error->contains(isSqlite()  ? "readonly"
                                         : isMaria() ? "READ ONLY"
                                                     : "read-only",
                                         Qt::CaseInsensitive))
            << out->error->toStdString();
    }

    std::shared_ptr<testenv::SqlEngine> engine;
};

TEST_P(EngineCore, WhatRunsAndWhatTheTabShows) {
    // A selection runs alone; white space alone runs nothing.
    const QString two = "SELECT 1 AS a; SELECT 2 AS b";
    EXPECT_EQ(show(run(two, 15, int(two.size()))), "rows b=2");
    EXPECT_FALSE(run("   \n  ").has_value());
    EXPECT_FALSE(run("SELECT 1 ", 8, 9).has_value()) << "a selection of white space only runs nothing";
    EXPECT_EQ(view.current().runs, 1);

    // The rows of the last statement that gave rows, and the number of statements.
    auto out = run("SELECT 1 AS a; UPDATE " + t() + " SET v = 'x' WHERE id = 0; SELECT 3 AS c");
    EXPECT_EQ(show(out), "rows c=3");
    EXPECT_EQ(out->statementCount, 3);

    out = run("INSERT INTO " + t() + " VALUES (1, 'a'); INSERT INTO " + t() + " VALUES (2, 'b'); DELETE FROM " + t() +
              " WHERE id = 2");
    if (isSqlite())
        EXPECT_EQ(show(out), "rows affected_rows=1") << "SQLite answers a statement with its count";
    else
        EXPECT_EQ(show(out), "message 3 statement berhasil dijalankan");
    out = run("UPDATE " + t() + " SET v = 'z' WHERE id = 1");
    if (!isSqlite()) {
        EXPECT_EQ(show(out), "message " + AppStrings::of("cq_query_success_no_rows"));
    }
    EXPECT_EQ(out->statementCount, 1);
    EXPECT_EQ(engine->value("SELECT v FROM " + engine->table("t") + " WHERE id = 1"), "z");

    // A text of comments alone is no statement: it goes to the server whole.
    const int before = view.current().runs;
    out = run("-- only a comment");
    EXPECT_EQ(view.current().runs, before + 1);
    EXPECT_EQ(history.last().query, "-- only a comment");
    EXPECT_TRUE(out.has_value()) << "the server's answer, whatever it is, is shown";
}

TEST_P(EngineCore, AFailureEndsTheRunAndNothingAfterItIsSent) {
    const auto out = run("INSERT INTO " + t() + " VALUES (1, 'first'); INSERT INTO no_such_table VALUES (1); INSERT INTO " + t() +
                         " VALUES (3, 'third')");
    ASSERT_TRUE(out && out->error);
    EXPECT_TRUE(out->error->startsWith("Exception: ")) << "the failure's text form, prefix kept";
    EXPECT_TRUE(out->error->contains("no_such_table")) << out->error->toStdString();
    EXPECT_TRUE(out->rows.isEmpty());
    EXPECT_FALSE(out->statementCount);
    EXPECT_EQ(count("id = 1"), "1") << "the first statement ran";
    EXPECT_EQ(count("id = 3"), "0") << "the third was never sent";
    ASSERT_FALSE(history.isEmpty());
    EXPECT_FALSE(history.last().success);
    EXPECT_EQ(history.last().errorMsg, *out->error);

    // Rows of an earlier run are not kept across a failed one.
    EXPECT_EQ(show(run("SELECT id FROM " + t())), "rows id=1");
    EXPECT_TRUE(run("SELECT nope FROM " + t())->rows.isEmpty());
}

TEST_P(EngineCore, TheWorkingDatabaseIsSelectedWithItsNameQuoted) {
    if (isSqlite()) GTEST_SKIP() << "SQLite has no default-schema step";
    // A database (MariaDB) or schema (PostgreSQL) whose name holds the engine's quote.
    const QString odd = scratch(isMaria() ? "wf_q`x" : "wf_q\"x");
    if (isMaria())
        engine->exec("CREATE DATABASE " + engine->q(odd));
    else
        engine->exec("CREATE SCHEMA " + engine->q(odd));
    core->chooseDatabase(odd);
    const auto out = run(isMaria() ? "SELECT DATABASE() AS db" : "SELECT current_schema() AS db");
    EXPECT_EQ(show(out), "rows db=" + odd);
    EXPECT_EQ(history.last().schema, odd);
    engine->exec((isMaria() ? "DROP DATABASE " : "DROP SCHEMA ") + engine->q(odd));
}

TEST_P(EngineCore, ATextStartingWithUseSkipsTheDefaultSchemaStep) {
    if (!isMaria()) GTEST_SKIP() << "counted with MariaDB's USE counter";
    const auto uses = [&] {
        const auto out = run("SHOW SESSION STATUS LIKE 'Com_change_db'");
        return out && !out->rows.isEmpty() ? out->rows.first().text("Value").toInt() : -1;
    };
    const int before = uses(); // its own default-schema USE is counted already
    ASSERT_GE(before, 1);
    EXPECT_FALSE(run("  use " + engine->q(engine->database))->error);
    // The text's own USE and the next reading's step: two, not three.
    EXPECT_EQ(uses(), before + 2);
}

TEST_P(EngineCore, TheLimitEndsAStatementAtTheServer) {
    open(1s);
    const QString sleep = isSqlite()  ? "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"
                          : isMaria() ? "SELECT SLEEP(30) AS slept"
                                      : "SELECT pg_sleep(30) AS slept";
    QElapsedTimer timer;
    timer.start();
    const auto out = run(sleep);
    EXPECT_EQ(show(out), "error " + timeoutText());
    EXPECT_TRUE(out->timedOut && out->cancelled);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(history.last().errorMsg, "cancelled");
    // The session in use answers the next query straight away: the statement is gone.
    timer.restart();
    EXPECT_EQ(engine->value("SELECT 7"), "7");
    EXPECT_LT(timer.elapsed(), 3000);
}

// Closing the editor while the statement it stopped is being ended at the server: the stop's
// answer arrives on a worker as the core goes, finds it gone and is dropped. An answer posted
// to the deleted core crashed the next event turn.
TEST_P(EngineCore, AnEditorClosedWhileItsStopIsUnderWayIsLeftAlone) {
    const QString sleep = isSqlite()  ? "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c"
                          : isMaria() ? "SELECT SLEEP(3) AS slept"
                                      : "SELECT pg_sleep(3) AS slept";
    for (int round = 0; round < 30; ++round) {
        open();
        view.current().text = sleep;
        (void)core->execute();
        ASSERT_TRUE(testawait::spinUntil([&] { return core->canCancel(); }, 5000));
        testawait::spinUntil([] { return false; }, 50); // the statement reaches the server
        core->cancelQuery();
        // Spread the closing over the stop's short life on its worker.
        const qint64 waitUs = QRandomGenerator::global()->bounded(4000);
        QElapsedTimer since;
        since.start();
        while (since.nsecsElapsed() / 1000 < waitUs) QCoreApplication::processEvents();
        core->dispose();
        core.reset();
    }
    // What the workers posted meanwhile is delivered.
    testawait::spinUntil([] { return false; }, 300);
    EXPECT_EQ(engine->value("SELECT 7"), "7");
}

TEST_P(EngineCore, CancelStopsTheStatementAtTheServer) {
    if (isSqlite()) GTEST_SKIP() << "SQLite has no server list; its interrupt is covered by the limit";
    const QString marker = scratch("wf_cancel");
    const QString sleep = isMaria() ? "SELECT SLEEP(30) AS " + marker : "SELECT pg_sleep(30) AS " + marker;
    // The server's own list of statements, read over a connection of its own.
    std::shared_ptr<BaseSession> watcher = SessionFactory::create(engine->profile->engine);
    await(watcher->connect(*engine->profile));
    const QString list = isMaria() ? "SELECT COUNT(*) AS n FROM information_schema.PROCESSLIST WHERE INFO LIKE '%" + marker +
                                         "%' AND INFO NOT LIKE '%PROCESSLIST%'"
                                   : "SELECT COUNT(*) AS n FROM pg_stat_activity WHERE state = 'active' AND query LIKE '%" +
                                         marker + "%' AND query NOT LIKE '%pg_stat_activity%'";
    const auto running = [&] { return await(watcher->queryData(list)).first().text("n"); };

    view.current().text = sleep;
    const QFuture<void> done = core->execute();
    ASSERT_TRUE(waitUntil([&] { return running() == "1"; }));
    EXPECT_TRUE(core->canCancel());
    QElapsedTimer timer;
    timer.start();
    core->cancelQuery();
    EXPECT_TRUE(waitUntil([&] { return done.isFinished(); }, 2000));
    EXPECT_LT(timer.elapsed(), 1500) << "the text comes at once";
    EXPECT_EQ(show(view.current().outcome), "error " + cancelledText());
    EXPECT_FALSE(core->canCancel());
    EXPECT_TRUE(waitUntil([&] { return running() == "0"; }, 5000)) << "stopped at the server";
    timer.restart();
    EXPECT_EQ(engine->value("SELECT 41 + 1"), "42");
    EXPECT_LT(timer.elapsed(), 3000) << "the session answers straight away";
    await(watcher->dispose());
}

TEST_P(EngineCore, ManualTransactionsLiveOnTheEditorsOwnConnection) {
    core->toggleTransaction();
    ASSERT_EQ(core->transactionSupported(), !isSqlite());
    if (isSqlite()) {
        // No transactions: the mode stays armed, nothing is opened, runs go to the session.
        EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (1, 'a')")->error);
        EXPECT_FALSE(core->transactionOpen());
        EXPECT_FALSE(core->ownConnection());
        EXPECT_EQ(count(), "1");
        return;
    }
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (1, 'a')")->error);
    EXPECT_TRUE(core->transactionOpen());
    ASSERT_TRUE(core->ownConnection());
    EXPECT_NE(core->ownConnection(), engine->session);
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (2, 'b')")->error);
    EXPECT_EQ(show(run("SELECT COUNT(*) AS n FROM " + t())), "rows n=2") << "the editor sees its own work";

    // Another session on the same profile sees none of it, and keeps its own work after the
    // editor's rollback.
    EXPECT_EQ(count(), "0");
    engine->exec("INSERT INTO " + engine->table("t") + " VALUES (99, 'other')");
    await(core->rollback());
    EXPECT_FALSE(core->transactionOpen());
    EXPECT_EQ(view.snacks.last(), qMakePair(QueryEditorCore::Texts::rolledBack, false));
    EXPECT_EQ(count(), "1");
    EXPECT_EQ(count("id = 99"), "1");

    // Switching the mode off while open is refused; commit makes the work visible.
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (3, 'c')")->error);
    core->toggleTransaction();
    EXPECT_TRUE(core->transactionMode());
    EXPECT_EQ(view.snacks.last(), qMakePair(QueryEditorCore::Texts::txOffRefused, true));
    await(core->commit());
    EXPECT_EQ(view.snacks.last(), qMakePair(QueryEditorCore::Texts::committed, false));
    EXPECT_EQ(count("id = 3"), "1");
    EXPECT_TRUE(core->ownConnection()) << "armed: the next run opens a transaction there again";
    core->toggleTransaction();
    EXPECT_FALSE(core->ownConnection()) << "both modes off: the own connection is closed";
}

TEST_P(EngineCore, ALostTransactionFailsCommitAndRollbackClosesTheConnection) {
    if (isSqlite()) GTEST_SKIP() << "SQLite has no manual transactions";
    core->toggleTransaction();
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (1, 'a')")->error);
    ASSERT_TRUE(core->transactionOpen());
    const auto id = run(isMaria() ? "SELECT CONNECTION_ID() AS id" : "SELECT pg_backend_pid() AS id");
    ASSERT_TRUE(id && !id->rows.isEmpty()) << show(id).toStdString();
    const std::shared_ptr<BaseSession> own = core->ownConnection();
    // The server ends the editor's connection under it.
    engine->exec(isMaria() ? "KILL " + id->rows.first().text("id")
                           : "SELECT pg_terminate_backend(" + id->rows.first().text("id") + ")");
    await(core->commit());
    EXPECT_TRUE(view.snacks.last().first.startsWith(QueryEditorCore::Texts::commitFailed))
        << view.snacks.last().first.toStdString();
    EXPECT_TRUE(core->transactionOpen()) << "a failed commit keeps the transaction open";
    await(core->rollback());
    EXPECT_TRUE(view.snacks.last().first.startsWith(QueryEditorCore::Texts::rollbackFailed));
    EXPECT_FALSE(core->transactionOpen());
    EXPECT_NE(core->ownConnection(), own) << "the failed rollback closed the editor's connection";
    EXPECT_TRUE(waitUntil([&] { return own->state() == SessionState::disposed; }));
    EXPECT_EQ(count(), "0") << "nothing was committed";
    // The next run opens a fresh connection and a fresh transaction.
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (2, 'b')")->error);
    EXPECT_TRUE(core->transactionOpen());
    await(core->commit());
    EXPECT_EQ(count(), "1");
}

TEST_P(EngineCore, ACommitAfterAFailedStatementSaysWhatTheServerDid) {
    if (isSqlite()) GTEST_SKIP() << "SQLite has no manual transactions";
    const QString failing = "INSERT INTO " + t() + " VALUES (1, 'again')";
    const QString named = AppStrings::of("cq_tx_aborted").arg(QChar(0x201C) + failing + QChar(0x201D));
    core->toggleTransaction();
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (1, 'a')")->error);
    EXPECT_TRUE(run(failing)->error) << "a duplicate key";
    if (isMaria()) {
        // MariaDB keeps the transaction and what ran before the failure.
        EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (2, 'b')")->error);
        await(core->commit());
        EXPECT_EQ(view.snacks.last(), qMakePair(AppStrings::of("cq_tx_committed_partial")
                                                    .arg(QChar(0x201C) + failing + QChar(0x201D)),
                                                false));
        EXPECT_EQ(count(), "2");
        return;
    }
    // Every later statement meets the aborted transaction; the tab says why.
    const auto after = run("SELECT 1 AS one");
    ASSERT_TRUE(after && after->error);
    EXPECT_TRUE(after->error->startsWith(named + "\n")) << after->error->toStdString();
    EXPECT_TRUE(after->error->contains("25P02"));
    await(core->commit());
    EXPECT_EQ(view.snacks.last(), qMakePair(AppStrings::of("cq_tx_commit_rolled_back")
                                                .arg(QChar(0x201C) + failing + QChar(0x201D)),
                                            true));
    EXPECT_FALSE(core->transactionOpen()) << "the server ended the transaction";
    EXPECT_EQ(count(), "0") << "nothing was committed";
    // The next run opens a fresh transaction that commits plainly.
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (3, 'c')")->error);
    await(core->commit());
    EXPECT_EQ(view.snacks.last(), qMakePair(QueryEditorCore::Texts::committed, false));
    EXPECT_EQ(count(), "1");

    // A cancel inside the transaction leaves it aborted as well.
    const QString sleep = "SELECT pg_sleep(30)";
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (4, 'd')")->error);
    view.current().text = sleep;
    const QFuture<void> sleeping = core->execute();
    ASSERT_TRUE(waitUntil([&] {
        return engine->value("SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND query = '" + sleep + "'") == "1";
    }));
    core->cancelQuery();
    ASSERT_TRUE(waitUntil([&] { return sleeping.isFinished(); }, 5000));
    EXPECT_EQ(show(view.current().outcome), "error " + cancelledText());
    std::optional<QueryOutcome> again;
    // The server may take a moment to stop the sleep; until then the answer is the same.
    ASSERT_TRUE(waitUntil([&] {
        again = run("SELECT 2 AS two");
        return again && again->error && again->error->contains("25P02");
    })) << show(again).toStdString();
    EXPECT_TRUE(again->error->startsWith(AppStrings::of("cq_tx_aborted").arg(QChar(0x201C) + sleep + QChar(0x201D))))
        << again->error->toStdString();
    await(core->commit());
    EXPECT_TRUE(view.snacks.last().second);
    EXPECT_EQ(count(), "1");
}

TEST_P(EngineCore, WithoutAProfileTheTransactionUsesTheExplorersSession) {
    if (isSqlite()) GTEST_SKIP() << "SQLite has no manual transactions";
    open(300s, false);
    core->toggleTransaction();
    // The default-schema step goes only where it works: on PostgreSQL a USE would fail and
    // abort the open transaction, so every later statement would fail.
    EXPECT_FALSE(run("INSERT INTO " + t() + " VALUES (1, 'a')")->error);
    EXPECT_TRUE(core->transactionOpen());
    EXPECT_FALSE(core->ownConnection());
    EXPECT_EQ(show(run("SELECT COUNT(*) AS n FROM " + t())), "rows n=1");
    await(core->rollback());
    EXPECT_EQ(count(), "0");
}

TEST_P(EngineCore, ReadOnlyHoldsAtTheServer) {
    core->toggleReadOnly();
    ASSERT_TRUE(core->isReadOnly());
    // The text check still refuses first: nothing is sent, nothing opened, no history.
    const int historyBefore = int(history.size());
    EXPECT_FALSE(run("UPDATE " + t() + " SET v = 'x'").has_value());
    EXPECT_EQ(view.snacks.last(), qMakePair(QueryEditorCore::Texts::readOnlyRefusal, true));
    EXPECT_FALSE(core->ownConnection());
    EXPECT_EQ(history.size(), historyBefore);

    // A write the text check lets through fails with the server's error.
    const QString sneaky = writingCall();
    auto out = run(sneaky);
    expectReadOnlyError(out);
    EXPECT_TRUE(core->ownConnection());
    EXPECT_EQ(count(), "0");

    // Reads work; switching read-only off closes the own connection and writes go through.
    EXPECT_EQ(show(run("SELECT COUNT(*) AS n FROM " + t())), "rows n=0");
    core->toggleReadOnly();
    EXPECT_FALSE(core->ownConnection());
    out = run(sneaky);
    EXPECT_FALSE(out->error) << show(out).toStdString();
    if (isSqlite())
        EXPECT_EQ(engine->value("PRAGMA user_version"), "5");
    else
        EXPECT_EQ(count(), "1");
}

TEST_P(EngineCore, ReadOnlyRefusesEveryWayOutAndIsPutBackBeforeEachStatement) {
    core->toggleReadOnly();
    const QString write = writingCall();
    const QMap<SqlDialect, QStringList> escapes = {
        {SqlDialect::mySql,
         {"SET SESSION TRANSACTION READ WRITE", "SET TRANSACTION READ WRITE", "SET @@session.tx_read_only = 0",
          "SET SESSION tx_read_only = OFF", "SET STATEMENT tx_read_only = 0 FOR SELECT 1"}},
        {SqlDialect::postgreSql,
         {"SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE", "SET TRANSACTION READ WRITE",
          "SET default_transaction_read_only = off", "SET SESSION transaction_read_only TO off",
          "SELECT set_config('default_transaction_read_only', 'off', false)"}},
        {SqlDialect::sqlite, {"PRAGMA query_only = OFF", "PRAGMA query_only(0)", "pragma main.query_only = false"}},
    };
    for (const QString &escape : escapes.value(engine->dialect)) {
        EXPECT_FALSE(run(escape).has_value()) << escape.toStdString();
        EXPECT_EQ(view.snacks.last(), qMakePair(AppStrings::of("cq_ro_mode_change"), true)) << escape.toStdString();
        expectReadOnlyError(run(write));
    }
    if (isSqlite()) {
        EXPECT_EQ(engine->value("PRAGMA user_version"), "0");
        return;
    }

    // A function turns the server's mode off where the text check cannot see it: the mode is
    // put back before the next statement of the same run and before the next run.
    if (isMaria())
        engine->exec("CREATE FUNCTION " + engine->q(engine->database) +
                     ".wf_escape() RETURNS INT BEGIN SET @@session.tx_read_only = 0; RETURN 1; END");
    else
        engine->exec("CREATE FUNCTION " + engine->q(engine->database) +
                     ".wf_escape() RETURNS int LANGUAGE sql AS "
                     "$$ SELECT length(set_config('default_transaction_read_only', 'off', false)) $$");
    const QString escape = "SELECT " + (isMaria() ? QString() : engine->q(engine->database) + ".") + "wf_escape() AS e";
    expectReadOnlyError(run(escape + "; " + write));
    EXPECT_EQ(show(run(escape)), "rows e=" + QString(isMaria() ? "1" : "3"));
    expectReadOnlyError(run(write));
    EXPECT_EQ(count(), "0");
}

// The CSV copy of a result writes dates, times and timestamps as the engine's client does
// (mariadb -B; psql --csv, in UTC), by the result's column types: a text of the same shape
// stays as it is, and a midnight timestamp is not cut to a date.
TEST_P(EngineCore, TheCsvCopyWritesDatesAndTimesAsTheClientDoes) {
    if (isSqlite()) GTEST_SKIP() << "SQLite gives no column types";
    struct Case {
        const char *maria, *mariaCsv, *pg, *pgCsv;
    };
    const Case cases[] = {
        {"CAST('2024-01-02' AS DATE)", "2024-01-02", "DATE '2024-01-02'", "2024-01-02"},
        {"CAST('2024-01-02' AS DATETIME)", "2024-01-02 00:00:00", "TIMESTAMP '2024-01-02'", "2024-01-02 00:00:00"},
        {"CAST('2024-01-02 03:04:05.5' AS DATETIME(3))", "2024-01-02 03:04:05.500", "TIMESTAMP '1999-12-31 23:59:59.5'",
         "1999-12-31 23:59:59.5"},
        {"CAST('2024-01-02 03:04:05.123456' AS DATETIME(6))", "2024-01-02 03:04:05.123456",
         "TIMESTAMP '2024-01-02 03:04:05.123456'", "2024-01-02 03:04:05.123456"},
        {"CAST('2024-01-02 03:04:05' AS DATETIME)", "2024-01-02 03:04:05", "TIMESTAMPTZ '2024-01-02 05:04:05.25+02'",
         "2024-01-02 03:04:05.25+00"},
        {"CAST('-101:00:00' AS TIME)", "-101:00:00", "TIME '03:04:05.5'", "03:04:05.5"},
        {"CAST('03:04:05.5' AS TIME(1))", "03:04:05.5", "TIME '00:00:00'", "00:00:00"},
        {"'2024-01-02 00:00:00.000'", "2024-01-02 00:00:00.000", "'2024-01-02 00:00:00.000Z'::text",
         "2024-01-02 00:00:00.000Z"},
        {"CAST(NULL AS DATE)", "", "CAST(NULL AS timestamptz)", ""},
    };
    QStringList select, header, expected;
    for (const Case &c : cases) {
        const QString name = "c" + QString::number(header.size());
        header << name;
        select << QString::fromLatin1(isMaria() ? c.maria : c.pg) + " AS " + name;
        expected << QString::fromLatin1(isMaria() ? c.mariaCsv : c.pgCsv);
    }
    const auto out = run("SELECT " + select.join(", "));
    ASSERT_TRUE(out && !out->error) << show(out).toStdString();
    EXPECT_EQ(ResultExport::csv(out->rows, out->columns, out->columnTypes),
              header.join(',') + '\n' + expected.join(',') + '\n');
}

INSTANTIATE_TEST_SUITE_P(Engines, EngineCore, ::testing::Values("mariadb", "postgres", "sqlite"),
                         [](const auto &info) { return std::string(info.param); });

// --- PostgreSQL only ---

class PostgresCore : public EngineCore {};

TEST_P(PostgresCore, ADollarQuotedBodyStaysOneStatement) {
    const auto out = run("CREATE FUNCTION " + engine->q(engine->database) +
                         ".wf_two() RETURNS int LANGUAGE plpgsql AS $body$ BEGIN PERFORM 1; RETURN 2; END; $body$; SELECT " +
                         engine->q(engine->database) + ".wf_two() AS two");
    EXPECT_EQ(show(out), "rows two=2");
    EXPECT_EQ(out->statementCount, 2);
}

TEST_P(PostgresCore, BrowseAllRunsOnTheChosenDatabase) {
    // Two databases with a table of the same name: the main one ("postgres") and a new one.
    const testenv::Server server = *testenv::server("postgres");
    const QString db = scratch("wf_browse"), same = scratch("wf_same");
    await(engine->session->createDatabase(db));
    ConnectionProfile all("p-all", "all", EngineNames::postgresql, server.host, server.port, server.user, server.password);
    auto browse = std::make_shared<PostgreSQLSession>();
    await(browse->connect(all));
    ASSERT_TRUE(browse->isBrowseAll());
    await(browse->executeRawSql("CREATE TABLE public." + same + " (here text)", db));
    await(browse->executeRawSql("INSERT INTO public." + same + " VALUES ('chosen')", db));
    await(browse->executeRawSql("CREATE TABLE public." + same + " (here text)"));
    await(browse->executeRawSql("INSERT INTO public." + same + " VALUES ('main')"));

    for (const bool own : {false, true}) {
        closeCore();
        makeCore({browse, all, db, std::nullopt});
        if (own) core->toggleReadOnly(); // runs go to the editor's own connection, opened on db
        const auto out = run("SELECT here, current_database() AS db FROM " + same);
        EXPECT_EQ(show(out), "rows here=chosen,db=" + db) << (own ? "own connection" : "browse-all session");
    }
    // A transaction on the chosen database refuses to follow a switch of database.
    closeCore();
    makeCore({browse, all, db, std::nullopt});
    core->toggleTransaction();
    EXPECT_FALSE(run("INSERT INTO " + same + " VALUES ('tx')")->error);
    core->chooseDatabase(QStringLiteral("postgres"));
    const auto refused = run("SELECT 1");
    ASSERT_TRUE(refused && refused->error);
    EXPECT_TRUE(refused->error->contains(QueryEditorCore::Texts::txOnOtherDatabase)) << refused->error->toStdString();
    await(core->rollback());
    closeCore();
    EXPECT_EQ(await(browse->queryDataIn(db, "SELECT count(*) AS n FROM " + same)).first().text("n"), "1")
        << "the rollback went to the chosen database";

    await(browse->executeRawSql("DROP TABLE public." + same));
    await(browse->dispose());
    await(engine->session->dropDatabase(db));
}

INSTANTIATE_TEST_SUITE_P(Postgres, PostgresCore, ::testing::Values("postgres"),
                         [](const auto &) { return std::string("postgres"); });

// --- the checks before a run, on a local SQLite file ---

class CheckedRuns : public ::testing::Test, public CoreFixture {
protected:
    void SetUp() override {
        WF_OPEN_ENGINE(e, "sqlite");
        engine = e;
        engine->exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
        engine->exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    }
    void TearDown() override {
        closeCore();
        if (engine) testenv::closeEngine(*engine);
    }
    void openWith(const std::optional<QString> &environment) {
        closeCore();
        makeCore({engine->session, engine->profile, engine->database, environment});
    }
    std::shared_ptr<testenv::SqlEngine> engine;
};

TEST_F(CheckedRuns, DangerAndProductionQuestions) {
    const QString prodNote = "prod:DELETE " + AppStrings::of("cq_danger_prod");
    const struct {
        std::optional<QString> environment;
        const char *sql;
        QList<bool> answers; // given to whichever dialog comes
        QStringList asked;
        bool sent;
    } cases[] = {
        {std::nullopt, "DELETE FROM t", {false}, {"danger:1"}, false},
        {std::nullopt, "DELETE FROM t", {true}, {"danger:1"}, true},
        {"Production", "DELETE FROM t", {true}, {"danger:1"}, true}, // never both dialogs
        {"Production", "DELETE FROM t", {false}, {"danger:1"}, false},
        {"Production", "DELETE FROM t WHERE id = 1", {false}, {prodNote}, false},
        {"Production", "DELETE FROM t WHERE id = 1", {true}, {prodNote}, true},
        {"Production", "-- x\nDELETE FROM t WHERE id = 1", {}, {}, true}, // the note looks at the raw start
        {"Staging", "DELETE FROM t WHERE id = 1", {}, {}, true},
        {std::nullopt, "DELETE FROM t; DELETE FROM t WHERE 1=1; UPDATE t SET v = 'x' WHERE id = 1", {false}, {"danger:2"}, false},
    };
    for (const auto &c : cases) {
        openWith(c.environment);
        engine->exec("DELETE FROM t");
        engine->exec("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
        view.asked.clear();
        view.dangerAnswers = c.answers;
        view.prodAnswers = c.answers;
        history.clear();
        const int runs = view.current().runs;
        run(c.sql);
        EXPECT_EQ(view.asked, c.asked) << c.sql;
        EXPECT_EQ(view.current().runs - runs, c.sent ? 1 : 0) << c.sql;
        EXPECT_EQ(history.size(), c.sent ? 1 : 0) << c.sql << ": a refused run writes no history";
        EXPECT_EQ(engine->value("SELECT COUNT(*) FROM t") != "2", c.sent) << c.sql;
    }
}

TEST_F(CheckedRuns, ParametersAreAskedBeforeTheChecksAndNotForOverrides) {
    openWith(std::nullopt);
    // A cancelled prompt ends the run: nothing sent, no history.
    EXPECT_FALSE(run("SELECT v FROM t WHERE id = {{id}} OR id = {{ id }}").has_value());
    EXPECT_EQ(view.asked, QStringList{"params:id"});
    EXPECT_TRUE(history.isEmpty());

    view.paramAnswers = {ParamAnswers{{"id", "2"}}};
    EXPECT_EQ(show(run("SELECT v FROM t WHERE id = {{id}} OR id = {{ id }}")), "rows v=b");
    EXPECT_EQ(history.last().query, "SELECT v FROM t WHERE id = 2 OR id = 2") << "the history holds the substituted text";

    // With read-only on the values are asked first, then the refusal comes.
    core->toggleReadOnly();
    view.asked.clear();
    view.paramAnswers = {ParamAnswers{{"v", "'x'"}}};
    EXPECT_FALSE(run("UPDATE t SET v = {{v}} WHERE id = 1").has_value());
    EXPECT_EQ(view.asked, QStringList{"params:v"});
    EXPECT_EQ(view.snacks.last(), qMakePair(QueryEditorCore::Texts::readOnlyRefusal, true));
    core->toggleReadOnly();

    // An override (EXPLAIN) is not prompted: its placeholders reach the server as written.
    view.asked.clear();
    await(core->execute(QStringLiteral("SELECT '{{kept}}' AS p")));
    EXPECT_TRUE(view.asked.isEmpty());
    EXPECT_EQ(show(view.current().outcome), "rows p={{kept}}");
    // The text of the tab is never changed by a run.
    EXPECT_EQ(view.current().text, "UPDATE t SET v = {{v}} WHERE id = 1");
}

TEST_F(CheckedRuns, ARunWritesOnlyItsOwnTab) {
    openWith(std::nullopt);
    view.tabs << EditorState::Tab{"tab-2", "SELECT 'second' AS s"};
    view.current().text =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) SELECT max(x) AS m FROM c";
    const QFuture<void> first = core->execute();
    view.active = 1; // the user switches tabs while the first run goes on
    await(core->execute());
    await(first);
    EXPECT_EQ(show(view.tabs[0].outcome), "rows m=300000");
    EXPECT_EQ(show(view.tabs[1].outcome), "rows s=second");
    // A run of a closed tab still ends, and its history entry is written.
    view.active = 0;
    view.current().text = "SELECT 'gone' AS g";
    const QFuture<void> orphan = core->execute();
    view.tabs.removeFirst();
    view.active = 0;
    await(orphan);
    EXPECT_EQ(history.last().query, "SELECT 'gone' AS g");
}

TEST_F(CheckedRuns, BadInputGetsAClearOutcome) {
    openWith(std::nullopt);
    const struct {
        QString sql;
        bool fails;
    } cases[] = {
        {"SELECT 'unterminated", true},
        {"SELECT 1 /* unterminated", false},
        {"SELECT '{{a-b}}' AS p", false},
        {"\x01\x02 garbage", true},
    };
    for (const auto &c : cases) {
        const auto out = run(c.sql);
        ASSERT_TRUE(out) << c.sql.toStdString();
        EXPECT_EQ(out->error.has_value(), c.fails) << c.sql.toStdString() << " → " << show(out).toStdString();
        EXPECT_EQ(view.current().text, c.sql);
    }
    // Ten megabytes in one statement.
    const QString big = "SELECT length('" + QString(10 * 1024 * 1024, QLatin1Char('x')) + "') AS n";
    EXPECT_EQ(show(run(big)), "rows n=10485760");
}

TEST_F(CheckedRuns, SqliteParametersAreRefusedRatherThanBoundAsNull) {
    openWith(std::nullopt);
    const int historyBefore = int(history.size());
    for (const QString sql : {"SELECT :id AS v", "SELECT 1 AS a; SELECT ? AS v", "SELECT $1 AS v"}) {
        EXPECT_FALSE(run(sql).has_value()) << sql.toStdString();
        EXPECT_EQ(view.snacks.last(), qMakePair(AppStrings::of("cq_sqlite_params_refused"), true)) << sql.toStdString();
    }
    EXPECT_EQ(history.size(), historyBefore) << "nothing was sent";
    EXPECT_EQ(show(run("SELECT ':id?' AS v")), "rows v=:id?");
}

TEST_F(CheckedRuns, ACancelBeforeTheStatementSendsNothingAndSparesOtherCallers) {
    openWith(std::nullopt);
    // Another tool's long statement holds the shared session's worker.
    const QFuture<Rows> other = engine->session->queryData(
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000) SELECT max(x) AS m FROM c");
    view.current().text = "INSERT INTO t VALUES (3, 'queued')";
    const QFuture<void> done = core->execute();
    ASSERT_TRUE(waitUntil([&] { return view.current().running && core->canCancel(); }));
    core->cancelQuery();
    await(done);
    EXPECT_EQ(show(view.current().outcome), "error " + cancelledText());
    EXPECT_EQ(await(other).first().text("m"), "2000000") << "the other tool's statement was not touched";
    EXPECT_EQ(engine->value("SELECT COUNT(*) FROM t WHERE id = 3"), "0") << "the queued statement was never sent";
}

// The history through the application's store.
class HistoryCore : public testenv::AppStoresTest, public CoreFixture {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        WF_OPEN_ENGINE(e, "sqlite");
        engine = e;
        QueryEditorCore::Services services = SqlEditorServices::app();
        services.pool = &pool;
        core = std::make_unique<QueryEditorCore>(QueryEditorCore::Params{engine->session, engine->profile, engine->database, {}},
                                                 &view, services);
    }
    void TearDown() override {
        closeCore();
        if (engine) testenv::closeEngine(*engine);
        AppStoresTest::TearDown();
    }
    std::shared_ptr<testenv::SqlEngine> engine;
};

TEST_F(HistoryCore, EveryRunIsRecordedAndTheSameQueryTwiceOnce) {
    auto &provider = stores<QueryHistoryProvider>();
    await(provider.load());
    run("SELECT 1 AS one");
    run("SELECT 1 AS one");
    run("SELECT nope");
    ASSERT_TRUE(waitUntil([&] { return provider.history().size() == 2; }));
    const QueryHistory ok = provider.history()[1], failed = provider.history()[0];
    EXPECT_EQ(ok.query, "SELECT 1 AS one");
    EXPECT_TRUE(ok.success);
    EXPECT_EQ(ok.rowsAffected, 1);
    EXPECT_EQ(ok.schema, engine->database);
    EXPECT_FALSE(failed.success);
    EXPECT_TRUE(failed.errorMsg && failed.errorMsg->contains("nope"));
}

// --- sessions of picked profiles ---

// An SQLite session whose stop never gets through, as when the server cannot be reached.
class UnstoppableSession : public SQLiteSession {
protected:
    bool stopRunningStatement() override {
        SQLiteSession::stopRunningStatement();
        return false;
    }
};

class PickedProfiles : public CheckedRuns {};

TEST_F(PickedProfiles, EachProfileIsAcquiredOnceAndReleasedAtDispose) {
    openWith(std::nullopt);
    ConnectionProfile picked = *engine->profile;
    picked.id = "p-picked";
    picked.alias = "picked";
    core->pickProfile(picked);
    const auto a = core->sessionFor(picked), b = core->sessionFor(picked); // concurrent: one acquisition
    ASSERT_EQ(await(a), await(b));
    EXPECT_EQ(show(run("SELECT COUNT(*) AS n FROM t")), "rows n=2");
    core->pickProfile(std::nullopt); // the explorer's session again; the lease is kept
    EXPECT_EQ(show(run("SELECT 1 AS one")), "rows one=1");
    core->pickProfile(picked);
    EXPECT_EQ(show(run("SELECT 2 AS two")), "rows two=2");
    EXPECT_EQ(pool.holderCount("p-picked"), 1);
    core->dispose();
    EXPECT_EQ(pool.holderCount("p-picked"), 0);
    EXPECT_EQ(engine->session->state(), SessionState::connected) << "the explorer's session is the caller's";
    core->dispose(); // once only
    EXPECT_EQ(pool.holderCount("p-picked"), 0);
}

TEST_F(PickedProfiles, PickingASavedProfileFollowsItsReadOnlyAndEnvironment) {
    openWith(QStringLiteral("Staging"));
    core->toggleReadOnly();
    ConnectionProfile picked = *engine->profile;
    picked.id = "p-ro";
    picked.readOnly = false;
    picked.environment = QStringLiteral("Production");
    core->pickProfile(picked);
    EXPECT_FALSE(core->isReadOnly()) << "picking a saved profile clears the override";
    EXPECT_TRUE(core->isProduction());
    core->toggleReadOnly();
    core->pickProfile(std::nullopt);
    EXPECT_TRUE(core->isReadOnly()) << "the explorer row keeps the override";
    EXPECT_EQ(core->effectiveEnvironment(), "Staging");
    EXPECT_EQ(core->engine(), EngineNames::mysql) << "the explorer's session still counts as MySQL";
    EXPECT_EQ(core->transactionEngine(), EngineNames::sqlite);
    EXPECT_FALSE(core->transactionSupported());
}

TEST_F(PickedProfiles, ASessionThatCannotBeStoppedIsEvicted) {
    struct Restore {
        SessionFactory::Creator previous;
        ~Restore() { SessionFactory::registerCreator(SessionKind::sqlite, previous); }
    } restore{SessionFactory::registerCreator(SessionKind::sqlite, [] { return std::make_unique<UnstoppableSession>(); })};
    makeCore({engine->session, std::nullopt, engine->database, std::nullopt}, 300ms);
    ConnectionProfile picked = *engine->profile;
    picked.id = "p-stuck";
    core->pickProfile(picked);
    const auto first = await(core->sessionFor(picked));
    const auto out =
        run("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) SELECT max(x) FROM c");
    EXPECT_EQ(show(out), "error " + timeoutText());
    EXPECT_TRUE(waitUntil([&] { return !pool.holds(first.get()); })) << "evicted from the pool";
    // The next run acquires a fresh session.
    EXPECT_EQ(show(run("SELECT 5 AS five")), "rows five=5");
    EXPECT_NE(await(core->sessionFor(picked)), first);
}

TEST_F(PickedProfiles, AFailedAcquisitionCachesNothing) {
    openWith(std::nullopt);
    ConnectionProfile missing("p-missing", "gone", EngineNames::sqlite, engine->dir->filePath("nope.db"), 0, "", "");
    core->pickProfile(missing);
    const auto out = run("SELECT 1");
    ASSERT_TRUE(out && out->error);
    EXPECT_TRUE(out->error->contains(session_messages::sqliteFileNotFound)) << out->error->toStdString();
    EXPECT_FALSE(pool.holderCount("p-missing"));
    QFile(missing.host).open(QIODevice::WriteOnly);
    EXPECT_EQ(show(run("SELECT 1 AS one")), "rows one=1") << "the next run tries again";
}

} // namespace

} // namespace query_editor_core_test

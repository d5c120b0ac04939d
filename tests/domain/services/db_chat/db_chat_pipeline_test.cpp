// The chat's pipeline against the loopback AI fake and the harness's engines: scripted answers
// (and delays) for the two AI calls, queries on the chat's own read-only connection.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"
#include "domain/services/db/session_factory.h"
#include "domain/services/db_chat/db_chat_connection.h"
#include "domain/services/db_chat/db_chat_pipeline.h"
#include "platform/preferences.h"
#include "support/ai_loopback.h"
#include "support/await.h"
#include "support/counting_session.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace db_chat_pipeline_test {

namespace {

using aitest::Scripted;

// The caller's session whose table listing fails.
class DbChatUnlistedSession : public CountingSession {
public:
    using CountingSession::CountingSession;
    QFuture<Rows> getTables(const QString &) override {
        ++listings;
        return async::failed<Rows>(QStringLiteral("listing refused"));
    }
    int listings = 0;
};

class DbChatPipelineTest : public testenv::PreferencesTest {
protected:
    void TearDown() override {
        delete pipeline;
        delete connection;
        pipeline = nullptr;
        connection = nullptr;
        if (engine) testenv::closeEngine(*engine);
        PreferencesTest::TearDown();
    }

    // Pipeline over `engine` (the caller's session wrapped so its statements are recorded).
    void open(std::shared_ptr<testenv::SqlEngine> e, std::shared_ptr<CountingSession> caller = {}) {
        engine = std::move(e);
        callerSession = caller ? caller : std::make_shared<CountingSession>(engine->session);
        connection = new DbChatConnection(*engine->profile, engine->database);
        pipeline = new DbChatPipeline(callerSession, engine->database, engine->profile->engine, connection, [this] { return config; });
    }
    void askAndWait(const QString &question) {
        pipeline->ask(question);
        ASSERT_TRUE(testawait::spinUntil([this] { return !pipeline->busy(); }, 20000)) << question.toStdString();
    }
    QStringList userMessages() const {
        QStringList out;
        for (const HttpExchange &r : server.requests())
            out << QString::fromStdString(aitest::bodyOf(r)["messages"].back()["content"].get<std::string>());
        return out;
    }
    const DbChatTurn &last() const { return *pipeline->turns().last(); }

    QList<Scripted> script;
    LoopbackHttpServer server{aitest::scripted(&script)};
    aitest::AiRoute route{server, 5000, 2000};
    AiProviderConfig config = AiProviderConfig(AiProviderType::groq).copyWith(QStringLiteral("gsk-test"));
    std::shared_ptr<testenv::SqlEngine> engine;
    std::shared_ptr<CountingSession> callerSession;
    DbChatConnection *connection = nullptr;
    DbChatPipeline *pipeline = nullptr;
};

class DbChatEnginesTest : public DbChatPipelineTest, public ::testing::WithParamInterface<const char *> {};

} // namespace

TEST_P(DbChatEnginesTest, AFullTurnRunsOnTheChatsOwnConnection) {
    WF_OPEN_ENGINE(e, GetParam());
    e->exec("CREATE TABLE " + e->table("items") + " (id INT PRIMARY KEY, name VARCHAR(20))");
    e->exec("INSERT INTO " + e->table("items") + " VALUES (1, 'pen'), (2, 'ink'), (3, NULL)");
    open(e);
    script = {{R"({"sql": "SELECT name FROM items ORDER BY id;", "explain": "all names"})"}, {" Three items. "}};
    askAndWait("  what is there? ");

    const DbChatTurn &t = last();
    EXPECT_EQ(t.step, DbChatStep::done) << t.error.value_or("").toStdString();
    EXPECT_EQ(t.question, "what is there?");
    EXPECT_EQ(t.sql, QString("SELECT name FROM items ORDER BY id LIMIT 200"));
    EXPECT_EQ(t.explain, QString("all names"));
    EXPECT_EQ(t.columns, QStringList{"name"});
    ASSERT_EQ(t.rows.size(), 3);
    EXPECT_TRUE(t.rows[2].isNull("name"));
    EXPECT_EQ(t.summary, QString("Three items."));

    const QStringList sent = userMessages();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_TRUE(sent[0].startsWith("Dialect: " + pipeline->dialect() + "\nDatabase: " + e->database + "\n")) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains("items(id INT")) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].contains("Current question: what is there?\n")) << sent[0].toStdString();
    EXPECT_TRUE(sent[1].contains("Row count: 3\n")) << sent[1].toStdString();
    EXPECT_TRUE(sent[1].contains(R"({"name":"pen"})")) << sent[1].toStdString();
    const Json first = aitest::bodyOf(server.requests()[0]);
    EXPECT_NE(first.dump().find("You are a data analyst. Given a schema"), std::string::npos);

    // The caller's session only read the schema; the query went to the chat's connection.
    EXPECT_TRUE(callerSession->statements.isEmpty()) << callerSession->statements.join(" | ").toStdString();
    ASSERT_TRUE(connection->isOpen());
    EXPECT_NE(connection->session(), engine->session);

    // The schema is read once; later prompts list the earlier question and its query.
    script = {{R"({"sql": "SELECT count(*) AS n FROM items"})"}, {"3"}};
    askAndWait("how many?");
    EXPECT_EQ(last().step, DbChatStep::done);
    EXPECT_TRUE(userMessages()[2].contains("Conversation so far:\nQ: what is there?\nSQL: SELECT name FROM items ORDER BY id LIMIT 200\n"));

    // The connection ends with its owner.
    const std::shared_ptr<BaseSession> own = connection->session();
    delete connection;
    connection = nullptr;
    EXPECT_TRUE(testawait::spinUntil([&] { return own->state() == SessionState::disposed; }, 10000));
}

INSTANTIATE_TEST_SUITE_P(Engines, DbChatEnginesTest, ::testing::Values("mariadb", "postgres", "sqlite"));

class DbChatReadOnlyTest : public DbChatPipelineTest, public ::testing::WithParamInterface<const char *> {};

// A SELECT the text guard passes calls a function that writes: the server refuses it.
TEST_P(DbChatReadOnlyTest, AFunctionThatWritesIsRefusedByTheServer) {
    WF_OPEN_ENGINE(e, GetParam());
    e->exec("CREATE TABLE " + e->table("audit") + " (n INT)");
    if (e->dialect == SqlDialect::mySql)
        e->exec("CREATE FUNCTION " + e->table("wf_note") + "() RETURNS INT MODIFIES SQL DATA BEGIN INSERT INTO " +
                e->table("audit") + " VALUES (1); RETURN 1; END");
    else
        e->exec("CREATE FUNCTION " + e->table("wf_note") + "() RETURNS int LANGUAGE sql AS $$ INSERT INTO " + e->table("audit") +
                " VALUES (1) RETURNING 1 $$");
    open(e);
    script = {{R"({"sql": "SELECT wf_note() AS x"})"}};
    askAndWait("note it");
    const DbChatTurn &t = last();
    EXPECT_EQ(t.step, DbChatStep::error);
    EXPECT_TRUE(t.error->startsWith("Query error: ")) << t.error->toStdString();
    EXPECT_TRUE(t.error->contains("READ ONLY", Qt::CaseInsensitive) || t.error->contains("read-only", Qt::CaseInsensitive))
        << t.error->toStdString();
    EXPECT_EQ(e->value("SELECT COUNT(*) FROM " + e->table("audit")), "0");
    EXPECT_EQ(userMessages().size(), 1);
}

INSTANTIATE_TEST_SUITE_P(Servers, DbChatReadOnlyTest, ::testing::Values("mariadb", "postgres"));

struct DbChatSleep {
    const char *engine;
    const char *answer;
    const char *serverText;
};

class DbChatTimeOutTest : public DbChatPipelineTest, public ::testing::WithParamInterface<DbChatSleep> {};

TEST_P(DbChatTimeOutTest, AStatementEndsAtTheTimeOutOfTheSetting) {
    WF_OPEN_ENGINE(e, GetParam().engine);
    Preferences::instance().setInt(QString::fromLatin1(DbChatConnection::kTimeoutKey), 1);
    open(e);
    script = {{GetParam().answer}};
    QElapsedTimer timer;
    timer.start();
    askAndWait("sleep");
    EXPECT_LT(timer.elapsed(), 15000);
    EXPECT_EQ(last().step, DbChatStep::error);
    ASSERT_TRUE(last().error);
    EXPECT_TRUE(last().error->startsWith("Query error: ")) << last().error->toStdString();
    EXPECT_TRUE(last().error->contains(GetParam().serverText)) << last().error->toStdString();
}

INSTANTIATE_TEST_SUITE_P(Servers, DbChatTimeOutTest,
                         ::testing::Values(DbChatSleep{"postgres", R"j({"sql": "SELECT pg_sleep(60)"})j", "statement timeout"},
                                           DbChatSleep{"mariadb", R"j({"sql": "SELECT SLEEP(60) AS s"})j", "max_statement_time"}));

// Each way a turn fails, with its message and the fields it keeps (SQLite: no server needed).
TEST_F(DbChatPipelineTest, FailuresEndTheTurnWithTheirMessage) {
    WF_OPEN_ENGINE(e, "sqlite");
    e->exec("CREATE TABLE items (id INTEGER PRIMARY KEY)");
    open(e);
    const QString blocked = "Query diblokir demi keamanan: hanya SELECT (read-only) yang diizinkan. Operasi tulis/DDL "
                            "(INSERT/UPDATE/DELETE/DROP/\u2026) ditolak.";
    struct Case {
        const char *name;
        QList<Scripted> answers;
        QString errorStart;
        std::optional<QString> sql;
        std::optional<QString> explain;
    };
    const QList<Case> cases{
        {"request fails", {{"", 500}}, "AI gagal menulis query: ", std::nullopt, std::nullopt},
        {"no query", {{"Here it is: SELECT 1"}}, "AI tidak menghasilkan SQL. Coba ubah pertanyaanmu.", std::nullopt, std::nullopt},
        {"blocked", {{R"({"sql": "DELETE FROM items", "explain": "clean up"})"}}, blocked, QString("DELETE FROM items"),
         QString("clean up")},
        {"query fails", {{R"({"sql": "SELECT nope FROM missing"})"}}, "Query error: ", QString("SELECT nope FROM missing LIMIT 200"),
         std::nullopt},
    };
    for (const Case &c : cases) {
        script = c.answers;
        askAndWait(c.name);
        const DbChatTurn &t = last();
        EXPECT_EQ(t.step, DbChatStep::error) << c.name;
        ASSERT_TRUE(t.error) << c.name;
        EXPECT_TRUE(t.error->startsWith(c.errorStart)) << c.name << ": " << t.error->toStdString();
        EXPECT_FALSE(t.error->contains("Exception: ")) << c.name;
        EXPECT_EQ(t.sql, c.sql) << c.name;
        EXPECT_EQ(t.explain, c.explain) << c.name;
        EXPECT_FALSE(t.summary) << c.name;
    }
    EXPECT_EQ(pipeline->turns().size(), cases.size());

    // Retrying the failed turn adds a new one with the same question below it.
    script = {{R"({"sql": "SELECT id FROM items"})"}, {"none"}};
    pipeline->retry(0);
    ASSERT_TRUE(testawait::spinUntil([this] { return !pipeline->busy(); }, 20000));
    ASSERT_EQ(pipeline->turns().size(), cases.size() + 1);
    EXPECT_EQ(last().question, "request fails");
    EXPECT_EQ(pipeline->turns().first()->step, DbChatStep::error);
    // An empty result: no rows, no columns, and still a summary.
    EXPECT_EQ(last().step, DbChatStep::done);
    EXPECT_TRUE(last().columns.isEmpty());
    EXPECT_TRUE(userMessages().last().contains("Row count: 0\n\nResult rows (JSON, up to 50):\n[]\n"));
    // Failed turns that got a query are listed with it in later prompts.
    const QString prompt = userMessages()[userMessages().size() - 2];
    EXPECT_TRUE(prompt.contains("Q: blocked\nSQL: DELETE FROM items\nQ: query fails\nSQL: SELECT nope FROM missing LIMIT 200\n"))
        << prompt.toStdString();
}

TEST_F(DbChatPipelineTest, AFailedSummaryStillEndsDoneAndRowsAreCapped) {
    WF_OPEN_ENGINE(e, "sqlite");
    open(e);
    script = {{R"({"sql": "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 120) SELECT x FROM c"})"},
              {"", 500}};
    askAndWait("count up");
    const DbChatTurn &t = last();
    EXPECT_EQ(t.step, DbChatStep::done);
    EXPECT_EQ(t.rows.size(), 50);
    EXPECT_TRUE(t.summary->startsWith("(Ringkasan AI gagal: ")) << t.summary->toStdString();
    EXPECT_TRUE(t.summary->endsWith(")"));
    EXPECT_FALSE(t.summary->contains("Exception: "));
    EXPECT_TRUE(userMessages()[1].contains("Row count: 50\n"));
}

TEST_F(DbChatPipelineTest, SchemaOfFortyTablesListsTwentyFive) {
    WF_OPEN_ENGINE(e, "sqlite");
    for (int i = 0; i < 40; ++i) e->exec(QStringLiteral("CREATE TABLE t%1 (id INTEGER)").arg(i, 2, 10, QChar('0')));
    open(e);
    script = {{"nothing"}};
    askAndWait("tables?");
    const QString schema = *pipeline->schemaCache();
    EXPECT_EQ(schema.count('\n'), 25) << schema.toStdString();
    EXPECT_TRUE(userMessages()[0].contains("Schema (table(columns)):\n" + schema + "\n\n"));
}

TEST_F(DbChatPipelineTest, AFailedListingMeansNoSchemaForTheScreensLife) {
    WF_OPEN_ENGINE(e, "sqlite");
    auto caller = std::make_shared<DbChatUnlistedSession>(e->session);
    open(e, caller);
    script = {{"no"}, {"no"}};
    askAndWait("one");
    askAndWait("two");
    EXPECT_EQ(caller->listings, 1);
    EXPECT_EQ(pipeline->schemaCache(), QString(""));
    for (const QString &m : userMessages()) EXPECT_TRUE(m.contains("Schema (table(columns)):\n(schema unavailable)\n\n")) << m.toStdString();
}

TEST_F(DbChatPipelineTest, WithoutAKeyNothingIsAsked) {
    WF_OPEN_ENGINE(e, "sqlite");
    open(e);
    config.apiKey.clear();
    QSignalSpy snack(pipeline, &DbChatPipeline::snackRequested);
    pipeline->ask("anything");
    ASSERT_EQ(snack.size(), 1);
    EXPECT_EQ(snack[0][0].toString(), "Atur API Key AI di Settings dulu.");
    EXPECT_TRUE(pipeline->turns().isEmpty());
    EXPECT_FALSE(pipeline->busy());
    QTest::qWait(50);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(connection->isOpen());
}

TEST_F(DbChatPipelineTest, OneQuestionAtATime) {
    WF_OPEN_ENGINE(e, "sqlite");
    open(e);
    script = {{"slow", 200, 300}};
    pipeline->ask("first");
    pipeline->ask("second");
    pipeline->ask("   ");
    EXPECT_EQ(pipeline->turns().size(), 1);
    ASSERT_TRUE(testawait::spinUntil([this] { return !pipeline->busy(); }, 20000));
    EXPECT_EQ(pipeline->turns().size(), 1);
    EXPECT_EQ(server.requests().size(), 1);
}

// The pipeline goes away while each await is pending: nothing more is sent and nothing breaks.
TEST_F(DbChatPipelineTest, DisposalDuringEachAwaitEndsThePipeline) {
    WF_OPEN_ENGINE(e, "sqlite");
    struct Case {
        const char *name;
        QList<Scripted> answers;
        DbChatStep deleteAt;
        int requestsSent;
    };
    const QString slowQuery =
        R"({"sql": "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 3000000) SELECT count(*) AS n FROM c"})";
    const QList<Case> cases{
        {"query request", {{"x", 200, 400}}, DbChatStep::writing, 1},
        {"query", {{slowQuery}, {"sum"}}, DbChatStep::running, 1},
        {"summary", {{R"({"sql": "SELECT 1 AS a"})"}, {"sum", 200, 400}}, DbChatStep::summarizing, 2},
    };
    for (const Case &c : cases) {
        delete pipeline;
        delete connection;
        open(e);
        const qsizetype before = server.requests().size();
        script = c.answers;
        pipeline->ask(c.name);
        ASSERT_TRUE(testawait::spinUntil([&] { return last().step == c.deleteAt; }, 10000)) << c.name;
        // The pending request has arrived, so what is counted is what came after.
        ASSERT_TRUE(testawait::spinUntil([&] { return server.requests().size() - before >= c.requestsSent; }, 10000)) << c.name;
        delete pipeline;
        pipeline = nullptr;
        QTest::qWait(600);
        EXPECT_EQ(server.requests().size() - before, c.requestsSent) << c.name;
    }
}

} // namespace db_chat_pipeline_test

// The query editor's AI help without widgets: what each request sends, the SQL read out of an
// answer, and the schema context read from a real MariaDB schema.
#include <QDateTime>
#include <QObject>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/sql_editor/ai_sql_help.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"

namespace ai_sql_help_test {

TEST(AiSqlHelp, MessagesNameTheEngineAndCarryTheSchemaOnlyWhenThereIsOne) {
    EXPECT_EQ(AiSqlHelp::nlToSqlMessage("top 10 orders", "PostgreSQL", "orders(id INT)\n"),
              "Request: top 10 orders\nDialect: PostgreSQL\nReference schema (tables & columns):\norders(id INT)\n"
              "\nReturn only the PostgreSQL SQL statement:\n");
    EXPECT_EQ(AiSqlHelp::nlToSqlMessage("x", "MySQL", ""), "Request: x\nDialect: MySQL\n\nReturn only the MySQL SQL statement:\n");
    EXPECT_EQ(AiSqlHelp::explainMessage("MySQL", "SELECT 1"), "Jelaskan query MySQL berikut:\n\nSELECT 1");
    EXPECT_EQ(AiSqlHelp::optimizeMessage("MariaDB", "t(a INT)\n", "SELECT a FROM t"),
              "SQL dialect: MariaDB\nDatabase schema:\nt(a INT)\nQuery to optimize:\nSELECT a FROM t\n");
    EXPECT_EQ(AiSqlHelp::optimizeMessage("MySQL", "", "SELECT 1"), "SQL dialect: MySQL\nQuery to optimize:\nSELECT 1\n");
    EXPECT_TRUE(AiSqlHelp::nlToSqlSystemPrompt("SQLite").startsWith("You are an expert SQLite SQL engineer. Given a database "
                                                                     "schema and a request, reply with EXACTLY ONE valid SQLite SQL"));
    EXPECT_TRUE(AiSqlHelp::explainSystemPrompt("SQLite").startsWith("You are a senior database engineer. Explain the given SQLite SQL"));
    EXPECT_TRUE(AiSqlHelp::optimizeSystemPrompt("SQLite").startsWith("You are a SQLite performance expert."));
}

TEST(AiSqlHelp, StripCodeFencesKeepsTheSqlOfAnAnswer) {
    const struct {
        const char *what;
        QString answer, sql;
    } cases[] = {
        {"prose then a fenced sql block", "Here you go:\n```sql\nSELECT * FROM t\nLIMIT 5;\n```\nEnjoy.",
         "SELECT * FROM t\nLIMIT 5;"},
        {"a fence without a language", "```\nUPDATE t SET a = 1\n```", "UPDATE t SET a = 1"},
        {"only the first block", "```sql\nSELECT 1\n```\n```sql\nSELECT 2\n```", "SELECT 1"},
        {"a SELECT line then an explanation", "SELECT id FROM t\nThis lists the ids.", "SELECT id FROM t\nThis lists the ids."},
        {"a leading lower-case with", "  with x as (select 1) select * from x", "with x as (select 1) select * from x"},
        {"the statement on a later line", "Sure.\n   DELETE FROM t WHERE id = 1", "DELETE FROM t WHERE id = 1"},
        {"an empty fence falls back to the whole answer", "```sql\n```\nSELECT 3", "SELECT 3"},
        {"a word that only starts like a keyword", "Selection is hard\nDescribed below", ""},
        {"no SQL at all", "I cannot help with that.", ""},
        {"an empty answer", "   ", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(AiSqlHelp::stripCodeFences(c.answer), c.sql) << c.what;
}

TEST(AiSqlHelp, SchemaContextOfAMariadbSchemaOfFortyTables) {
    WF_OPEN_ENGINE(e, "mariadb");
    for (int i = 0; i < 40; ++i)
        e->exec(QString("CREATE TABLE %1 (id INT PRIMARY KEY, name VARCHAR(20))").arg(e->table(QString("t%1").arg(i, 2, 10, QChar('0')))));
    QObject context;
    const auto build = [&](const std::optional<QString> &schema) {
        return testawait::await(AiSqlHelp::buildSchemaContext(&context, async::ready(e->session), schema), 60000);
    };
    const QString small = build(e->database);
    const QStringList lines = small.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), AiSqlHelp::kMaxTables);
    EXPECT_EQ(lines.first(), "t00(id INT(11), name VARCHAR(20))");
    EXPECT_TRUE(small.endsWith(")\n"));

    // Wide tables: the text passes 6000 characters before 25 tables.
    for (int i = 0; i < 40; ++i) {
        QStringList cols;
        for (int k = 0; k < 30; ++k) cols << QString("a_rather_long_column_name_%1 VARCHAR(10)").arg(k);
        e->exec("DROP TABLE " + e->table(QString("t%1").arg(i, 2, 10, QChar('0'))));
        e->exec("CREATE TABLE " + e->table(QString("w%1").arg(i, 2, 10, QChar('0'))) + " (" + cols.join(", ") + ")");
    }
    const QString wide = build(e->database);
    EXPECT_EQ(wide.size(), AiSqlHelp::kMaxContextChars);
    EXPECT_LT(wide.count('\n'), AiSqlHelp::kMaxTables);
    EXPECT_TRUE(wide.startsWith("w00(a_rather_long_column_name_0 VARCHAR(10), "));

    EXPECT_EQ(build(std::nullopt), "") << "no schema";
    EXPECT_EQ(build(QString("no_such_db_%1").arg(QDateTime::currentMSecsSinceEpoch())), "") << "tables cannot be listed";
    const auto failing = async::failed<std::shared_ptr<BaseSession>>(QString("not connected"));
    EXPECT_EQ(testawait::await(AiSqlHelp::buildSchemaContext(&context, failing, e->database), 10000), "");
}

} // namespace ai_sql_help_test

#include <gtest/gtest.h>

#include "domain/services/db_chat/db_chat_rules.h"
#include "support/qt_printers.h"

namespace db_chat_rules_test {

using namespace DbChatRules;

TEST(DbChatRules, DialectByEngineName) {
    const QList<QPair<QString, QString>> cases{
        {"PostgreSQL", "PostgreSQL"}, {"CockroachDB", "PostgreSQL"}, {"Supabase", "PostgreSQL"},
        {"MSSQL", "Microsoft SQL Server (T-SQL)"}, {"SQLite", "SQLite"}, {"MariaDB", "MariaDB"},
        {"MySQL", "MySQL"}, {"MongoDB", "MySQL"}, {"postgresql", "MySQL"}};
    for (const auto &[engine, dialect] : cases) EXPECT_EQ(dialectFor(engine), dialect) << engine.toStdString();
}

TEST(DbChatRules, SchemaLinesAndLimits) {
    const Rows orders{Row{{"Field", "id"}, {"Type", "int(11)"}}, Row{{"Field", "total"}, {"Type", "decimal(10,2)"}}};
    EXPECT_EQ(tableLine({"orders", orders}), "orders(id INT(11), total DECIMAL(10,2))\n");
    // information-schema twins, a missing type, a nameless column and a failed table.
    const Rows twins{Row{{"column_name", "a"}, {"data_type", "character varying"}}, Row{{"Field", "b"}},
                     Row{{"Field", ""}, {"Type", "int"}}};
    EXPECT_EQ(tableLine({"t", twins}), "t(a CHARACTER VARYING, b)\n");
    EXPECT_EQ(tableLine({"broken", {}}), "broken()\n");

    // 40 tables: the first 25 named ones; nameless entries do not count.
    QList<SchemaTable> many;
    many << SchemaTable{"", {}};
    for (int i = 0; i < 40; ++i) many << SchemaTable{QStringLiteral("t%1").arg(i), {}};
    const QString text = schemaText(many);
    EXPECT_EQ(text.count('\n'), 25);
    EXPECT_TRUE(text.startsWith("t0()\n"));
    EXPECT_TRUE(text.endsWith("t24()\n"));

    // Past 6,000 characters: the crossing line stays, then the text is cut.
    QList<SchemaTable> wide;
    Rows cols;
    for (int i = 0; i < 150; ++i) cols << Row{{"Field", QStringLiteral("column_%1").arg(i)}, {"Type", "int"}};
    for (int i = 0; i < 5; ++i) wide << SchemaTable{QStringLiteral("w%1").arg(i), cols};
    const QString cut = schemaText(wide);
    EXPECT_EQ(cut.size(), kMaxSchemaChars);
    EXPECT_FALSE(cut.endsWith('\n'));
    EXPECT_FALSE(cut.contains("w3("));
}

TEST(DbChatRules, SqlPromptGoldens) {
    const QString head = "Dialect: MariaDB\nDatabase: shop\n\nSchema (table(columns)):\n";
    const QString tail = "Current question: how many?\n\nRespond with ONLY the JSON object described.\n";
    // Uncut schema: its own line break, then the empty line.
    EXPECT_EQ(buildSqlPrompt("MariaDB", "shop", "orders(id INT)\n", {}, "  how many? "),
              head + "orders(id INT)\n\n\n" + tail);
    // A cut schema has no line break of its own.
    EXPECT_EQ(buildSqlPrompt("MariaDB", "shop", "orders(id IN", {}, "how many?"), head + "orders(id IN\n\n" + tail);
    EXPECT_EQ(buildSqlPrompt("MariaDB", "shop", "", {}, "how many?"), head + "(schema unavailable)\n\n" + tail);

    // Seven earlier turns with a query (a failed one among them) and one without: six listed.
    QList<EarlierTurn> earlier;
    earlier << EarlierTurn{"no query", ""};
    for (int i = 1; i <= 7; ++i) earlier << EarlierTurn{QStringLiteral("q%1").arg(i), QStringLiteral("SELECT %1").arg(i)};
    QString conversation = "Conversation so far:\n";
    for (int i = 1; i <= 6; ++i) conversation += QStringLiteral("Q: q%1\nSQL: SELECT %1\n").arg(i);
    EXPECT_EQ(buildSqlPrompt("MariaDB", "shop", "", earlier, "how many?"),
              head + "(schema unavailable)\n\n" + conversation + "\n" + tail);
}

TEST(DbChatRules, ExtractingTheQueryAndReason) {
    struct Case {
        const char *answer;
        const char *sql;
        std::optional<QString> explain;
    };
    const QList<Case> cases{
        {R"({"sql": "SELECT 1", "explain": "test"})", "SELECT 1", QString("test")},
        {"Sure:\n{\"sql\": \"  SELECT 2 \"}\nbye", "SELECT 2", std::nullopt},
        {"{\"sql\": \"\"}\n```sql\nSELECT * FROM t\n```", "SELECT * FROM t", std::nullopt},
        {"Here:\n```SQL\n  select id from t;\n```", "select id from t;", std::nullopt},
        {"```\nSELECT 3\n```", "SELECT 3", std::nullopt},
        {"Sure.\n  WITH x AS (SELECT 1 AS a) SELECT a FROM x\n", "WITH x AS (SELECT 1 AS a) SELECT a FROM x", std::nullopt},
        {"Here it is: SELECT 1", "", std::nullopt},
        {"selection is hard\nselect 4", "select 4", std::nullopt},
        {R"({"sql": 5, "explain": "  "})", "", std::nullopt},
        {R"({"sql": "SELECT 5", "explain": 7})", "SELECT 5", std::nullopt},
        {"{ not json } \nSELECT 6", "SELECT 6", std::nullopt},
        {"", "", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(extractSql(c.answer), QString(c.sql)) << c.answer;
        EXPECT_EQ(tryExtractExplain(c.answer), c.explain) << c.answer;
    }
}

TEST(DbChatRules, ReadOnlyGuard) {
    struct Case {
        const char *sql;
        const char *engine;
        std::optional<QString> result;
    };
    const QList<Case> cases{
        {"select id from t;", "MySQL", QString("select id from t LIMIT 200")},
        {"select id from t;", "MSSQL", QString("select id from t")},
        {"SELECT 1; SELECT 2", "MySQL", std::nullopt},
        {"WITH x AS (SELECT 1 AS a) SELECT a FROM x", "PostgreSQL", QString("WITH x AS (SELECT 1 AS a) SELECT a FROM x LIMIT 200")},
        {"SELECT * FROM t LIMIT 5", "MySQL", QString("SELECT * FROM t LIMIT 5")},
        {"SELECT * FROM t limit 5", "SQLite", QString("SELECT * FROM t limit 5")},
        {"SELECT * FROM t WHERE a = 'no limit'", "MySQL", QString("SELECT * FROM t WHERE a = 'no limit'")},
        {"SELECT * FROM t /* note */", "MySQL", QString("SELECT * FROM t LIMIT 200")},
        {"SELECT * FROM t /* LIMIT 1 */", "MySQL", QString("SELECT * FROM t LIMIT 200")},
        {"SELECT a -- LIMIT 9\nFROM t", "MySQL", QString("SELECT a  \nFROM t LIMIT 200")},
        {"SELECT updated_at FROM t", "MySQL", QString("SELECT updated_at FROM t LIMIT 200")},
        {"SELECT * FROM t WHERE s = 'delete'", "MySQL", std::nullopt},
        {"SELECT REPLACE(a, 'x', 'y') FROM t", "MySQL", std::nullopt},
        {"SELECT a AS \"update\" FROM t", "PostgreSQL", std::nullopt},
        {"select * into t2 from t", "PostgreSQL", std::nullopt},
        {"EXPLAIN SELECT 1", "MySQL", std::nullopt},
        {"SHOW TABLES", "MySQL", std::nullopt},
        {"SELECT '--x' AS a", "MySQL", QString("SELECT ' LIMIT 200")},
        {"  ;  ", "MySQL", std::nullopt},
        {"-- only a comment", "MySQL", std::nullopt},
        {"SELECT 1;\n", "MySQL", QString("SELECT 1 LIMIT 200")},
        {"SELECT 1 ;;", "MySQL", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(sanitizeReadOnly(c.sql, c.engine), c.result) << c.sql << " on " << c.engine;
}

TEST(DbChatRules, SummaryPrompt) {
    const QString head = "Question: q\nSQL executed: SELECT 1 LIMIT 200\n";
    const QString tail = "\nAnswer the question in clear, concise natural language based on these rows. If empty, say no "
                         "matching data was found. Do not invent numbers beyond the rows.\n";
    EXPECT_EQ(buildSummaryPrompt("q", "SELECT 1 LIMIT 200", {}),
              head + "Row count: 0\n\nResult rows (JSON, up to 50):\n[]\n" + tail);
    const Rows rows{Row{{"id", "1"}, {"name", QVariant()}}, Row{{"id", "2"}, {"name", "b\"x"}}};
    EXPECT_EQ(buildSummaryPrompt("q", "SELECT 1 LIMIT 200", rows),
              head + "Row count: 2\n\nResult rows (JSON, up to 50):\n" +
                  R"([{"id":"1","name":null},{"id":"2","name":"b\"x"}])" + "\n" + tail);

    // Key order is the row's, not sorted.
    EXPECT_EQ(rowsText({Row{{"z", 1}, {"a", true}}}), R"([{"z":1,"a":true}])");
    // Bytes have no JSON form: the plain rendering.
    EXPECT_EQ(rowsText({Row{{"id", 1}, {"blob", QByteArray("\x01\xff", 2)}}, Row{{"id", 2}, {"blob", QVariant()}}}),
              "id: 1, blob: 0x01ff\nid: 2, blob: NULL");
    // Past 4,000 characters: cut and "…".
    Rows big;
    for (int i = 0; i < 50; ++i) big << Row{{"text", QString(100, 'x')}};
    const QString cut = rowsText(big);
    EXPECT_EQ(cut.size(), kMaxRowsJsonChars + 1);
    EXPECT_TRUE(cut.endsWith(QStringLiteral("\u2026")));
}

TEST(DbChatRules, CleanAndCellText) {
    EXPECT_EQ(clean("Exception: boom"), "boom");
    EXPECT_EQ(clean("x Exception: a Exception: b"), "x a Exception: b");
    EXPECT_EQ(clean("plain"), "plain");

    EXPECT_EQ(fmtCell(QVariant()), "NULL");
    EXPECT_EQ(fmtCell(42), "42");
    const QString sixty(60, 'a');
    EXPECT_EQ(fmtCell(sixty), sixty);
    EXPECT_EQ(fmtCell(sixty + "b"), sixty + QStringLiteral("\u2026"));
}

} // namespace db_chat_rules_test

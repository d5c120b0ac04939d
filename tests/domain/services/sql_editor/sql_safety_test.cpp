// The query editor's textual checks: blanking of literals and comments, the read-only test,
// the danger reasons and the production note.
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/sql_editor/sql_safety.h"
#include "support/qt_printers.h"

namespace sql_safety_test {

namespace {

struct Blanking {
    const char *in;
    const char *out;
};

TEST(SqlSafety, BlankingKeepsEveryPositionAndLineFeed) {
    const Blanking cases[] = {
        {"UPDATE t SET note = 'no WHERE' -- WHERE", "UPDATE t SET note = '        '         "},
        {"a /* x\ny */ b", "a     \n     b"},
        {"'it''s' x", "'     ' x"},
        {"\"a\"\"b\" `c``d`", "\"    \" `    `"},
        {"'a\\' b", "'  ' b"},         // a backslash is a plain character: the literal ends at the second quote
        {"'\"`' \"'\"", "'  ' \" \""}, // other quote kinds inside a literal are plain
        {"# not a comment", "# not a comment"},
        {"x 'open\nstill", "x '    \n     "}, // an unclosed literal runs to the end
        {"x /* open\nend", "x        \n   "}, // so does an unclosed block comment
        {"-- a\nSELECT", "    \nSELECT"},
        {"/**/x", "    x"},
        {"a-b/c*d", "a-b/c*d"},
    };
    for (const Blanking &c : cases) {
        const QString out = SqlSafety::stripSqlLiterals(QString::fromUtf8(c.in));
        EXPECT_EQ(out, QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(out.size(), QString::fromUtf8(c.in).size()) << c.in;
    }
}

TEST(SqlSafety, ReadOnlyStatements) {
    const struct {
        const char *sql;
        bool readOnly;
    } cases[] = {
        {"SELECT * FROM t", true},
        {"  select 1", true},
        {"(SELECT 1)", true},
        {"((SELECT 1))", true}, // two parentheses: no first word, counts as read-only
        {"SHOW TABLES", true},
        {"DESC t", true},
        {"describe t", true},
        {"PRAGMA table_info(t)", true},
        {"USE db", true},
        {"SET @a = 1", true},
        {"SET search_path TO public", true},
        {"SET @note = 'transaction_read_only'", true},
        // Whatever may turn the session's read-only mode off is no read.
        {"SET SESSION TRANSACTION READ WRITE", false},
        {"set transaction read write", false},
        {"SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE", false},
        {"SET @@session.transaction_read_only = 0", false},
        {"SET tx_read_only = 0", false},
        {"SET STATEMENT tx_read_only = 0 FOR SELECT 1", false},
        {"SET default_transaction_read_only = off", false},
        {"SET LOCAL transaction_read_only TO off", false},
        {"SELECT set_config('default_transaction_read_only', 'off', false)", false},
        {"SELECT pg_catalog.set_config('transaction_read_only', 'off', true)", false},
        {"PRAGMA query_only = OFF", false},
        {"PRAGMA query_only(0)", false},
        {"PRAGMA main.query_only = 0", false},
        {"EXPLAIN DELETE FROM t", true},
        {"EXPLAIN ANALYZE DELETE FROM t", false},
        {"EXPLAIN ANALYZE SELECT * FROM t", true},
        {"WITH x AS (SELECT 1) SELECT * FROM x", true},
        {"WITH x AS (SELECT 1) DELETE FROM t", false},
        {"WITH x AS (SELECT 'DELETE') SELECT * FROM x", true},
        {"with x as (select 1) insert into t select * from x", false},
        {"-- DELETE\nSELECT 1", true},
        {"/* UPDATE */ SELECT 1", true},
        {"INSERT INTO t VALUES (1)", false},
        {"UPDATE t SET a = 1", false},
        {"CREATE TABLE t (a int)", false},
        {"db.users.find({})", false},
        {"1", true},
        {"'x'", true},
        {"", true},
    };
    for (const auto &c : cases) EXPECT_EQ(SqlSafety::isReadOnlyStatement(QString::fromUtf8(c.sql)), c.readOnly) << c.sql;
}

TEST(SqlSafety, FunctionCallsThatMayWrite) {
    const struct {
        const char *sql;
        bool calls;
    } cases[] = {
        {"SELECT * FROM t WHERE id IN (1, 2)", false},
        {"SELECT count(*), max(a), coalesce(b, 0) FROM t", false},
        {"SELECT pg_catalog.count(*) FROM t", false},
        {"WITH x AS (SELECT 1) SELECT * FROM x", false},
        {"SELECT 'wf_write()' -- f()", false},
        {"SELECT wf_write()", true},
        {"SELECT id FROM t WHERE keep(id)", true},
        {"SELECT public.count(*) FROM t", true},
        {"SELECT nextval ('s')", true},
    };
    for (const auto &c : cases) EXPECT_EQ(SqlSafety::mayCallFunctions(QString::fromUtf8(c.sql)), c.calls) << c.sql;
}

TEST(SqlSafety, SqliteParameters) {
    const struct {
        const char *sql;
        bool has;
    } cases[] = {
        {"SELECT * FROM t WHERE id = ?", true},
        {"SELECT * FROM t WHERE id = ?1", true},
        {"SELECT * FROM t WHERE id = :id", true},
        {"SELECT * FROM t WHERE id = @id", true},
        {"SELECT * FROM t WHERE id = $id", true},
        {"SELECT * FROM t WHERE id = $1", true},
        {"SELECT '?', ':id', json_extract(j, '$.a') FROM t -- ?", false},
        {"SELECT a$b, x::int FROM t", false},
        {"SELECT time('12:30:00')", false},
        {"SELECT 1", false},
    };
    for (const auto &c : cases) EXPECT_EQ(SqlSafety::hasSqliteParameters(QString::fromUtf8(c.sql)), c.has) << c.sql;
}

TEST(SqlSafety, DangerReasons) {
    const QString none;
    const QString deleteAll = SqlSafety::noWhereReason("DELETE");
    const QString updateAll = SqlSafety::noWhereReason("UPDATE");
    const QString deleteTrue = SqlSafety::alwaysTrueReason("DELETE");
    const QString updateTrue = SqlSafety::alwaysTrueReason("UPDATE");
    const struct {
        const char *sql;
        QString reason;
    } cases[] = {
        {"DELETE FROM t", deleteAll},
        {"delete from t where 1 = 1", deleteTrue},
        {"DELETE FROM t WHERE 1=1;", deleteTrue},
        {"DELETE FROM t WHERE 'a' = 'b'", deleteTrue}, // the shape counts, not the values
        {"UPDATE t SET a = 1 WHERE (TRUE) ORDER BY id", updateTrue},
        {"UPDATE t SET a = 1 WHERE true LIMIT 5", updateTrue},
        {"UPDATE t SET a = 1 WHERE 1=1 RETURNING *", updateTrue},
        {"UPDATE t SET a = 1 WHERE 1=1 AND b = 2", none},
        {"UPDATE t SET a = 1 WHERE id = 2", none},
        {"UPDATE t SET note = 'WHERE'", updateAll},
        // The statement's own WHERE counts; a constant one is none.
        {"WITH x AS (SELECT id FROM u) DELETE FROM t", deleteAll},
        {"WITH x AS (SELECT id FROM u WHERE id > 1) UPDATE t SET a = 1", updateAll},
        {"WITH RECURSIVE x (n) AS (SELECT 1) DELETE FROM t WHERE id IN (SELECT n FROM x)", none},
        {"WITH x AS (DELETE FROM t WHERE id = 1 RETURNING *) SELECT * FROM x", none},
        {"UPDATE t SET a = (SELECT b FROM u WHERE u.id = 1)", updateAll},
        {"UPDATE t SET a = (SELECT b FROM u WHERE u.id = t.id) WHERE t.k = 2", none},
        {"DELETE FROM t WHERE 1", deleteTrue},
        {"DELETE FROM t WHERE TRUE;", deleteTrue},
        {"DELETE FROM t WHERE 2 > 1 OR NULL IS NULL", deleteTrue},
        {"UPDATE t SET a = 1 WHERE NOT false", updateTrue},
        {"UPDATE t SET a = 1 WHERE 'x' IN ('x', 'y')", updateTrue},
        {"DELETE FROM t WHERE id = ?", none},
        {"DELETE FROM t WHERE id = :id", none},
        {"DELETE FROM t WHERE `id` = 1", none},
        {"DELETE FROM t WHERE EXISTS (SELECT 1 FROM u)", none},
        {"DELETE FROM t -- WHERE id = 1", deleteAll},
        {"DELETE FROM t /* WHERE id = 1 */", deleteAll},
        {"-- a comment\nTRUNCATE t", SqlSafety::truncateReason},
        {"TRUNCATE TABLE t", SqlSafety::truncateReason},
        {"DROP TABLE t", SqlSafety::dropReason},
        {"drop schema s", SqlSafety::dropReason},
        {"DROP DATABASE d", SqlSafety::dropReason},
        {"DROP INDEX i ON t", none},
        {"DROP VIEW v", none},
        {"ALTER TABLE t ADD COLUMN c INT", none},
        {"ALTER TABLE t DROP COLUMN c", SqlSafety::alterDropReason},
        {"ALTER TABLE t\n  ADD x INT,\n  DROP y", SqlSafety::alterDropReason},
        {"ALTER VIEW v AS SELECT 1", none},
        {"SELECT * FROM t", none},
        {"INSERT INTO t SELECT * FROM u", none},
        {"'DELETE FROM t'", none},
        {"  ", none},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SqlSafety::dangerReason(QString::fromUtf8(c.sql)).value_or(QString()), c.reason) << c.sql;
}

TEST(SqlSafety, ScriptWhiteSpaceCountsLikeBlanks) {
    // The patterns' "\s" is the script engine's: a no-break space between the words still
    // separates them.
    const QString nbsp = QString(QChar(0x00A0));
    EXPECT_EQ(SqlSafety::dangerReason("DELETE FROM t WHERE" + nbsp + "1=1"), SqlSafety::alwaysTrueReason("DELETE"));
    EXPECT_EQ(SqlSafety::dangerReason("DROP" + nbsp + "TABLE t"), SqlSafety::dropReason);
    EXPECT_TRUE(SqlSafety::dangerNote(nbsp + "DELETE FROM t").has_value());
}

TEST(SqlSafety, DangerItemsKeepStatementOrderTrimmed) {
    const QList<DangerItem> items =
        SqlSafety::dangerItems({"SELECT 1", "  DELETE FROM a ", "UPDATE b SET x = 1 WHERE id = 1", "DROP TABLE c"});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0], (DangerItem{"DELETE FROM a", SqlSafety::noWhereReason("DELETE")}));
    EXPECT_EQ(items[1], (DangerItem{"DROP TABLE c", SqlSafety::dropReason}));
}

TEST(SqlSafety, ProductionNote) {
    for (const QString language : {"en", "id"}) {
        AppStrings::setLanguage(language);
        const QString noWhere = AppStrings::of("cq_danger_no_where");
        const QString permanent = AppStrings::of("cq_danger_permanent");
        const QString alter = AppStrings::of("cq_danger_alter");
        const QString prod = AppStrings::of("cq_danger_prod");
        const struct {
            const char *text;
            std::optional<QString> note;
        } cases[] = {
            {"UPDATE t SET a = 1 WHERE id = 2", "UPDATE " + prod},
            {"delete from t where id = 2", "DELETE " + prod},
            {"DELETE FROM t", "DELETE " + noWhere},
            {"DROP INDEX i ON t", "DROP " + permanent},
            {"TRUNCATE t", "TRUNCATE " + permanent},
            {"ALTER TABLE t ADD c INT", alter},
            // The note looks at the start of the raw text: a leading comment hides it.
            {"-- note\nUPDATE t SET a = 1 WHERE id = 2", std::nullopt},
            {"SELECT 1", std::nullopt},
            {"INSERT INTO t VALUES (1)", std::nullopt},
        };
        for (const auto &c : cases) EXPECT_EQ(SqlSafety::dangerNote(QString::fromUtf8(c.text)), c.note) << c.text;
    }
    AppStrings::setLanguage("en");
    EXPECT_EQ(SqlSafety::dangerNote("UPDATE t SET a = 1 WHERE id = 2"), "UPDATE on a Production connection.");
}

TEST(SqlSafety, LongTextsAreCheckedInTime) {
    // Ten megabytes of one statement: every check answers, and positions are kept.
    QString big = "UPDATE t SET a = '";
    big += QString(10 * 1024 * 1024, QLatin1Char('x'));
    big += "' WHERE id = 1";
    EXPECT_EQ(SqlSafety::stripSqlLiterals(big).size(), big.size());
    EXPECT_FALSE(SqlSafety::dangerReason(big).has_value());
    EXPECT_FALSE(SqlSafety::isReadOnlyStatement(big));
    const QString alter = "ALTER TABLE t ADD c INT " + QString(10 * 1024 * 1024, QLatin1Char(' ')) + "DROP d";
    EXPECT_EQ(SqlSafety::dangerReason(alter), SqlSafety::alterDropReason);
}

} // namespace

} // namespace sql_safety_test

#include <gtest/gtest.h>

#include "domain/services/db/sql/table_data_sql.h"

namespace table_data_sql_test {

using namespace table_sql;

namespace {

FilterRule rule(QString column, FilterOp op, QString value = {}, FilterConjunction conj = FilterConjunction::And) {
    return FilterRule{std::move(column), op, std::move(value), conj};
}

} // namespace

TEST(TableDataSql, WhereClauseFromRules) {
    using R = QList<FilterRule>;
    struct Case {
        const char *name;
        R rules;
        SqlDialect dialect;
        QString expected;
    };
    const QList<Case> cases = {
        {"no rules", {}, SqlDialect::mySql, ""},
        {"equals in backticks", {rule("user_id", FilterOp::equals, "7")}, SqlDialect::mySql, "`user_id` = '7'"},
        {"equals in double quotes", {rule("user_id", FilterOp::equals, "7")}, SqlDialect::postgreSql, "\"user_id\" = '7'"},
        {"quote doubled", {rule("n", FilterOp::equals, "O'Brien")}, SqlDialect::sqlite, "\"n\" = 'O''Brien'"},
        {"mysql doubles a backslash", {rule("n", FilterOp::equals, "a\\")}, SqlDialect::mySql, "`n` = 'a\\\\'"},
        // A backslash in a PostgreSQL literal uses the E'' form, which reads the same under
        // either setting of standard_conforming_strings and so can never end the literal early.
        {"postgres backslash",
         {rule("n", FilterOp::equals, "a\\' OR 1=1 --")},
         SqlDialect::postgreSql,
         "\"n\" = E'a\\\\'' OR 1=1 --'"},
        {"sqlite keeps a backslash", {rule("n", FilterOp::equals, "a\\b")}, SqlDialect::sqlite, "\"n\" = 'a\\b'"},
        {"precedence left to the database",
         {rule("a", FilterOp::contains, "x"), rule("b", FilterOp::isNull, "ignored", FilterConjunction::Or),
          rule("c", FilterOp::equals, "y", FilterConjunction::And)},
         SqlDialect::mySql,
         "`a` LIKE '%x%' OR `b` IS NULL AND `c` = 'y'"},
        {"first rule without column is skipped",
         {rule("", FilterOp::equals, "1"), rule("b", FilterOp::notEquals, "2", FilterConjunction::Or)},
         SqlDialect::mySql,
         "`b` != '2'"},
        {"contains empty matches all non-null", {rule("a", FilterOp::contains)}, SqlDialect::mySql, "`a` LIKE '%%'"},
        {"every operator",
         {rule("a", FilterOp::notContains, "1"), rule("a", FilterOp::startsWith, "2"), rule("a", FilterOp::endsWith, "3"),
          rule("a", FilterOp::isNotNull), rule("a", FilterOp::greaterThan, "4"), rule("a", FilterOp::lessThan, "5")},
         SqlDialect::mySql,
         "`a` NOT LIKE '%1%' AND `a` LIKE '2%' AND `a` LIKE '%3' AND `a` IS NOT NULL AND `a` > '4' AND `a` < '5'"},
        {"identifier quote doubled", {rule("we`ird", FilterOp::isNull)}, SqlDialect::mySql, "`we``ird` IS NULL"},
        {"wildcards keep their meaning", {rule("a", FilterOp::contains, "5%_")}, SqlDialect::mySql, "`a` LIKE '%5%_%'"},
    };
    for (const Case &c : cases) EXPECT_EQ(buildWhereClause(c.rules, c.dialect), c.expected) << c.name;
}

TEST(TableDataSql, TableReferencePerEngine) {
    EXPECT_EQ(qTable(SqlDialect::mySql, "shop", "orders"), "`shop`.`orders`");
    EXPECT_EQ(qTable(SqlDialect::postgreSql, "public", "orders"), "\"public\".\"orders\"");
    EXPECT_EQ(qTable(SqlDialect::postgreSql, "ignored", "sales.orders"), "\"sales\".\"orders\"");
    EXPECT_EQ(qTable(SqlDialect::sqlite, "file.db", "orders"), "\"orders\"");
    EXPECT_EQ(qTable(SqlDialect::sqlite, "file.db", "o\"d"), "\"o\"\"d\"");
    EXPECT_EQ(countStatement("`d`.`t`", ""), "SELECT COUNT(*) as cnt FROM `d`.`t`");
    EXPECT_EQ(countStatement("`d`.`t`", "`a` = '1'"), "SELECT COUNT(*) as cnt FROM `d`.`t` WHERE `a` = '1'");
}

TEST(TableDataSql, CanonicalNumbers) {
    const QList<QPair<QString, std::optional<QString>>> cases = {
        {"007", "7"},      {"-007", "-7"},   {"+5", "5"},    {"-0", "0"},        {"1.50", "1.5"},
        {"1e3", "1000.0"}, {"  42 ", "42"},  {"2.0", "2.0"}, {"-0.25", "-0.25"}, {"12345678901234567890", "12345678901234567890"},
        {"NaN", {}},       {"Infinity", {}}, {"1e999", {}},  {"abc", {}},        {"", {}},
        {"1.", {}},        {".5", {}},       {"0x1F", {}},   {"1,5", {}},
    };
    for (const auto &[text, expected] : cases) EXPECT_EQ(canonicalNumber(text), expected) << text.toStdString();
}

TEST(TableDataSql, CopyFormats) {
    const Rows rows = {
        Row{{"id", "007"}, {"name", "say \"hi\"\tnow"}, {"note", QVariant()}},
        Row{{"id", "8"}, {"name", "a,b\nc"}, {"note", "O'Reilly \\ x"}},
    };
    const CopyContext mysql{{"id", "name", "note"}, {"id"}, SqlDialect::mySql, "`shop`.`t`"};
    struct Case {
        const char *name;
        Rows rows;
        CopyFormat format;
        CopyContext ctx;
        QString expected;
    };
    const QList<Case> cases = {
        {"tsv", rows, CopyFormat::tabSeparated, mysql, "id\tname\tnote\n007\tsay \"hi\" now\tNULL\n8\ta,b c\tO'Reilly \\ x"},
        {"csv", rows, CopyFormat::csv, mysql, "id,name,note\n007,\"say \"\"hi\"\"\tnow\",\n8,\"a,b\nc\",O'Reilly \\ x"},
        {"json one row keeps its own keys",
         {rows[0]},
         CopyFormat::json,
         mysql,
         "{\"id\": 7, \"name\": \"say \\\"hi\\\"\\tnow\", \"note\": null}"},
        {"json several rows", rows, CopyFormat::json, mysql,
         "[\n  {\"id\": 7, \"name\": \"say \\\"hi\\\"\\tnow\", \"note\": null},\n  {\"id\": 8, \"name\": \"a,b\\nc\", \"note\": "
         "\"O'Reilly \\\\ x\"}\n]"},
        {"insert mysql", rows, CopyFormat::insertSql, mysql,
         "INSERT INTO `shop`.`t` (`id`, `name`, `note`) VALUES\n  (007, 'say \"hi\"\tnow', NULL),\n  (8, 'a,b\nc', 'O''Reilly "
         "\\\\ x');"},
        {"insert sqlite",
         {rows[1]},
         CopyFormat::insertSql,
         CopyContext{{"id", "note"}, {"id"}, SqlDialect::sqlite, "\"t\""},
         "INSERT INTO \"t\" (\"id\", \"note\") VALUES\n  (8, 'O''Reilly \\ x');"},
        {"update two rows", rows, CopyFormat::updateSql, mysql,
         "UPDATE `shop`.`t` SET `name` = 'say \"hi\"\tnow', `note` = NULL WHERE `id` = 007;\n"
         "UPDATE `shop`.`t` SET `name` = 'a,b\nc', `note` = 'O''Reilly \\\\ x' WHERE `id` = 8;"},
        {"update with every column a key",
         {Row{{"a", "1"}, {"b", "x"}}},
         CopyFormat::updateSql,
         CopyContext{{"a", "b"}, {"a", "b"}, SqlDialect::postgreSql, "\"public\".\"t\""},
         "UPDATE \"public\".\"t\" SET \"a\" = 1, \"b\" = 'x' WHERE \"a\" = 1 AND \"b\" = 'x';"},
        {"update with a NULL key",
         {Row{{"k", QVariant()}, {"v", "1"}}},
         CopyFormat::updateSql,
         CopyContext{{"k", "v"}, {"k"}, SqlDialect::mySql, "`d`.`t`"},
         "UPDATE `d`.`t` SET `v` = 1 WHERE `k` IS NULL;"},
        {"json strings for NaN and Infinity",
         {Row{{"a", "NaN"}, {"b", "Infinity"}}},
         CopyFormat::json,
         CopyContext{{"a", "b"}, {"a"}, SqlDialect::mySql, "`d`.`t`"},
         "{\"a\": \"NaN\", \"b\": \"Infinity\"}"},
    };
    for (const Case &c : cases) EXPECT_EQ(copyRows(c.rows, c.format, c.ctx), c.expected) << c.name;
}

TEST(TableDataSql, DateTimesAreConvertedNotStripped) {
    const QTimeZone jakarta(7 * 3600);
    struct Case {
        QString in;
        bool keepOffset;
        QString expected;
    };
    const QList<Case> cases = {
        {"2024-01-02T03:04:05+07:00", false, "2024-01-02 03:04:05"},
        {"2024-01-02T03:04:05Z", false, "2024-01-02 10:04:05"},
        {"2024-01-02 03:04:05-05:00", false, "2024-01-02 15:04:05"},
        {"2024-01-02T23:30:00.125+00:00", false, "2024-01-03 06:30:00.125"},
        {"2024-01-02 03:04:05+0530", false, "2024-01-02 04:34:05"},
        {"2024-01-02 03:04:05+07", false, "2024-01-02 03:04:05"},
        {"2024-01-02T03:04:05", false, "2024-01-02 03:04:05"},
        {"2024-01-02 03:04:05.123456", false, "2024-01-02 03:04:05.123456"},
        {"2024-01-02T03:04:05+02:00", true, "2024-01-02 03:04:05+02:00"},
        {"2024-01-02T03:04:05 tail", false, "2024-01-02 03:04:05 tail"},
    };
    for (const Case &c : cases) EXPECT_EQ(normalizeDateTimeText(c.in, c.keepOffset, jakarta), c.expected) << c.in.toStdString();

    // A PostgreSQL column without a zone: the session's "Z" marks wall-clock text and goes;
    // an offset the user typed is still converted.
    EXPECT_EQ(normalizeDateTimeText("2024-01-31 00:00:00.000Z", false, jakarta, true), "2024-01-31 00:00:00.000");
    EXPECT_EQ(normalizeDateTimeText("2024-01-02T03:04:05+02:00", false, jakarta, true), "2024-01-02 08:04:05");
    EXPECT_EQ(sanitizeValueForInsert(QString("2024-01-02 03:04:05.000Z"), false, QTimeZone(-5 * 3600), true),
              QVariant(QString("2024-01-02 03:04:05.000")));
    struct TypeCase {
        SqlDialect dialect;
        const char *type;
        bool wallClockZ;
    };
    for (const TypeCase &t :
         {TypeCase{SqlDialect::postgreSql, "timestamp without time zone", true}, TypeCase{SqlDialect::postgreSql, "date", true},
          TypeCase{SqlDialect::postgreSql, "timestamp with time zone", false}, TypeCase{SqlDialect::postgreSql, "text", false},
          TypeCase{SqlDialect::mySql, "datetime", false}, TypeCase{SqlDialect::sqlite, "timestamp", false}})
        EXPECT_EQ(typeMarksWallClockWithZ(t.dialect, t.type), t.wallClockZ) << t.type;
}

TEST(TableDataSql, ValuesForSaveAndDuplicate) {
    const QTimeZone utc(0);
    EXPECT_TRUE(normalizeChangeValue(QVariant(), false, utc).isNull());
    EXPECT_EQ(normalizeChangeValue(QString("  padded "), false, utc), QVariant(QString("  padded ")));
    EXPECT_EQ(normalizeChangeValue(QString(" 2024-01-02T03:04:05Z "), false, utc), QVariant(QString("2024-01-02 03:04:05")));
    EXPECT_EQ(normalizeChangeValue(QString(""), false, utc), QVariant(QString("")));

    EXPECT_TRUE(sanitizeValueForInsert(QString("  "), false, utc).isNull());
    EXPECT_TRUE(sanitizeValueForInsert(QString("null"), false, utc).isNull());
    EXPECT_TRUE(sanitizeValueForInsert(QVariant(), false, utc).isNull());
    EXPECT_EQ(sanitizeValueForInsert(QString(" x "), false, utc), QVariant(QString("x")));
    EXPECT_EQ(sanitizeValueForInsert(QString("2024-01-02T03:04:05.123Z"), false, utc),
              QVariant(QString("2024-01-02 03:04:05.123")));
    EXPECT_EQ(sanitizeValueForInsert(QByteArray("\x00\x01", 2), false, utc), QVariant(QByteArray("\x00\x01", 2)));

    EXPECT_TRUE(typeKeepsOffset(SqlDialect::postgreSql, "timestamp with time zone"));
    EXPECT_FALSE(typeKeepsOffset(SqlDialect::postgreSql, "timestamp without time zone"));
    EXPECT_FALSE(typeKeepsOffset(SqlDialect::mySql, "timestamp"));
}

} // namespace table_data_sql_test

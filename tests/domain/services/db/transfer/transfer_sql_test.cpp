#include "domain/services/db/transfer/transfer_sql.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>

#include "support/qt_printers.h"

namespace transfer_sql_test {

namespace {

using namespace transfer_sql;

const LiteralRules kPg{true, false};
const LiteralRules kMy{false, false};
const LiteralRules kMyNoBackslash{false, true};

TEST(TransferSql, EngineFamilies) {
    struct Case {
        const char *engine;
        bool pg, mysql;
    };
    for (const Case &c : {Case{"PostgreSQL", true, false}, Case{"CockroachDB", true, false}, Case{"Supabase", true, false},
                          Case{"MySQL", false, true}, Case{"MariaDB", false, true}, Case{"SQLite", false, false},
                          Case{"MongoDB", false, false}, Case{"postgresql", false, false}}) {
        EXPECT_EQ(isPgFamily(c.engine), c.pg) << c.engine;
        EXPECT_EQ(isMySqlEngine(c.engine), c.mysql) << c.engine;
        EXPECT_EQ(isSqlEngine(c.engine), c.pg || c.mysql) << c.engine;
    }
}

TEST(TransferSql, SchemaRowReadersTakeBothKeyStylesAndSkipNulls) {
    const Row mysql{{"Field", "id"}, {"Type", "int(11)"}, {"Null", "NO"}, {"Key", "PRI"}};
    const Row info{{"Field", QVariant()}, {"column_name", "name"}, {"data_type", "text"}, {"is_nullable", "yes"}, {"column_key", "pri"}};
    const Row bare;
    EXPECT_EQ(colName(mysql), "id");
    EXPECT_TRUE(colIsPk(mysql));
    EXPECT_EQ(colType(mysql), "int(11)");
    EXPECT_FALSE(colNullable(mysql));
    EXPECT_EQ(colName(info), "name") << "a null value falls through to the next key";
    EXPECT_TRUE(colIsPk(info)) << "upper-cased before the test";
    EXPECT_TRUE(colNullable(info));
    EXPECT_EQ(colName(bare), "");
    EXPECT_FALSE(colIsPk(bare));
    EXPECT_EQ(colType(bare), "text");
    EXPECT_TRUE(colNullable(bare));
    EXPECT_EQ(keyColumns({mysql, info, Row{{"Field", "x"}, {"Key", "MUL"}}}), (QStringList{"id", "name"}));
}

TEST(TransferSql, MySqlTypesMapToPostgres) {
    const QList<QPair<QString, QString>> rows = {
        {"tinyint(1)", "boolean"},         {"TINYINT(4)", "smallint"},       {"smallint(6)", "smallint"},
        {"mediumint(9)", "integer"},       {"bigint(20) unsigned", "bigint"}, {"int(11)", "integer"},
        {"double", "double precision"},     {"float", "real"},                {"decimal(10,2)", "numeric(10,2)"},
        {"numeric", "numeric"},             {"varchar(40)", "varchar(40)"},   {"varchar", "varchar(255)"},
        {"char(2)", "char(2)"},             {"char", "char(255)"},            {"mediumtext", "text"},
        {"longblob", "bytea"},              {"varbinary(16)", "bytea"},       {"datetime(3)", "timestamp"},
        {"timestamp", "timestamp"},         {"date", "date"},                 {"time(6)", "time"},
        {"json", "jsonb"},                  {"enum('a','b')", "text"},        {"set('x')", "text"},
        {"year(4)", "text"},                {"bit(1)", "text"},               {"  Point ", "text"},
    };
    for (const auto &[from, to] : rows) EXPECT_EQ(mapType(from, false, true), to) << from.toStdString();
}

TEST(TransferSql, PostgresTypesMapToMySql) {
    const QList<QPair<QString, QString>> rows = {
        {"boolean", "TINYINT(1)"},
        {"bool", "TINYINT(1)"},
        {"smallint", "SMALLINT"},
        {"int2", "SMALLINT"},
        {"bigint", "BIGINT"},
        {"int8", "BIGINT"},
        {"bigserial", "BIGINT"},
        {"integer", "INT"},
        {"int4", "INT"},
        {"serial", "INT"},
        {"real", "FLOAT"},
        {"float4", "FLOAT"},
        {"double precision", "DOUBLE"},
        {"float8", "DOUBLE"},
        {"numeric", "DECIMAL(20,6)"},
        {"numeric(12,3)", "DECIMAL(12,3)"},
        {"character varying", "VARCHAR(255)"},
        {"character varying(30)", "VARCHAR(30)"},
        {"character(3)", "CHAR(3)"},
        {"char", "CHAR(255)"},
        {"jsonb", "JSON"},
        {"text", "TEXT"},
        {"timestamp with time zone", "DATETIME"},
        {"date", "DATE"},
        {"time without time zone", "TIME"},
        {"bytea", "LONGBLOB"},
        {"uuid", "CHAR(36)"},
        {"integer[]", "INT"},
        {"interval", "TEXT"},
        {"inet", "TEXT"},
    };
    for (const auto &[from, to] : rows) EXPECT_EQ(mapType(from, true, false), to) << from.toStdString();
}

TEST(TransferSql, EqualFamiliesKeepTheTypeTextExactly) {
    EXPECT_EQ(mapType(" Decimal(10,2) ", false, false), " Decimal(10,2) ");
    EXPECT_EQ(mapType("character varying(5)", true, true), "character varying(5)");
}

TEST(TransferSql, CreateTableText) {
    const Rows schema = {Row{{"Field", "id"}, {"Type", "int(11)"}, {"Null", "NO"}, {"Key", "PRI"}},
                         Row{{"Field", "na`me"}, {"Type", "varchar(20)"}, {"Null", "YES"}, {"Key", ""}},
                         Row{{"Field", ""}, {"Type", "int"}}};
    EXPECT_EQ(buildCreateTable(schema, {"id"}, "`d`.`t`", false, false),
              "CREATE TABLE IF NOT EXISTS `d`.`t` (\n  `id` int(11) NOT NULL,\n  `na``me` varchar(20),\n  PRIMARY KEY (`id`)\n)");
    EXPECT_EQ(buildCreateTable(schema, {}, "\"s\".\"t\"", false, true),
              "CREATE TABLE IF NOT EXISTS \"s\".\"t\" (\n  \"id\" integer NOT NULL,\n  \"na`me\" varchar(20)\n)");
}

TEST(TransferSql, IdentifiersDoubleTheirOwnQuoteOnly) {
    EXPECT_EQ(qi("a`b\"c", false), "`a``b\"c`");
    EXPECT_EQ(qi("a`b\"c", true), "\"a`b\"\"c\"");
}

TEST(TransferSql, LiteralsByKindAndDialect) {
    QDateTime local(QDate(2024, 5, 1), QTime(10, 20, 30, 5));
    QDateTime utc(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone::utc());
    QDateTime india(QDate(2024, 5, 1), QTime(10, 20, 30), QTimeZone(5 * 3600 + 1800));
    struct Case {
        QVariant value;
        const char *pg;
        const char *mysql;
        const char *mysqlNoBackslash;
    };
    const QList<Case> cases = {
        {QVariant(), "NULL", "NULL", "NULL"},
        {true, "TRUE", "1", "1"},
        {false, "FALSE", "0", "0"},
        {qlonglong(-12), "-12", "-12", "-12"},
        {QVariant::fromValue(quint64(18446744073709551615ull)), "18446744073709551615", "18446744073709551615",
         "18446744073709551615"},
        {0.1, "0.1", "0.1", "0.1"},
        {2.5e20, "2.5e+20", "2.5e+20", "2.5e+20"},
        {local, "'2024-05-01 10:20:30.005'", "'2024-05-01 10:20:30.005'", "'2024-05-01 10:20:30.005'"},
        {utc, "'2024-05-01 10:20:30.000+00:00'", "'2024-05-01 10:20:30.000'", "'2024-05-01 10:20:30.000'"},
        {india, "'2024-05-01 10:20:30.000+05:30'", "'2024-05-01 10:20:30.000'", "'2024-05-01 10:20:30.000'"},
        {QByteArray("\x00\xff\x10", 3), "'\\x00ff10'::bytea", "0x00ff10", "0x00ff10"},
        {QString("it's"), "'it''s'", "'it\\'s'", "'it''s'"},
        {QString("a\\b'"), "E'a\\\\b'''", "'a\\\\b\\''", "'a\\b'''"},
        {QString::fromLatin1("n\0l", 3), "E'nl'", "'n\\0l'", "_utf8mb4 X'6e006c'"},
        {QString("true"), "'true'", "'true'", "'true'"},
        {QString("2024-05-01"), "'2024-05-01'", "'2024-05-01'", "'2024-05-01'"},
        {QString(" 2024-05-01T10:20:30.123+07:00 "), "'2024-05-01 10:20:30.123+07:00'", "'2024-05-01 10:20:30.123'",
         "'2024-05-01 10:20:30.123'"},
        {QString("2024-05-01T10:20:30Z"), "'2024-05-01 10:20:30+00:00'", "'2024-05-01 10:20:30'", "'2024-05-01 10:20:30'"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sqlValue(c.value, kPg), c.pg) << c.pg;
        EXPECT_EQ(sqlValue(c.value, kMy), c.mysql) << c.mysql;
        EXPECT_EQ(sqlValue(c.value, kMyNoBackslash), c.mysqlNoBackslash) << c.mysqlNoBackslash;
    }
}

TEST(TransferSql, NormalizeDtMatchesOnlyWholeDateTimes) {
    EXPECT_EQ(normalizeDt("2024-05-01T10:20:30.123+07:00"), std::optional<QString>("2024-05-01 10:20:30.123"));
    EXPECT_EQ(normalizeDt("2024-05-01 10:20:30-0530", true), std::optional<QString>("2024-05-01 10:20:30-0530"));
    EXPECT_EQ(normalizeDt("2024-05-01 10:20:30", true), std::optional<QString>("2024-05-01 10:20:30"));
    for (const char *no : {"2024-05-01", "10:20:30", "2024-05-01T10:20", "x2024-05-01 10:20:30", "2024-05-01 10:20:30 UTC",
                           "2024-05-01 10:20:30\n'); DROP TABLE t; --"})
        EXPECT_FALSE(normalizeDt(no).has_value()) << no;
}

TEST(TransferSql, InsertTakesColumnsFromTheFirstRow) {
    const Rows ragged = {Row{{"id", 1}, {"name", "a"}}, Row{{"name", "b"}, {"extra", 3}}, Row{{"id", 3}}};
    EXPECT_EQ(buildInsert(ragged, {"id"}, "`t`", kMy, CopyMode::insert),
              "INSERT INTO `t` (`id`, `name`) VALUES (1, 'a'), (NULL, 'b'), (3, NULL)");
    EXPECT_EQ(buildInsert({}, {"id"}, "`t`", kMy, CopyMode::insert), "");
    EXPECT_EQ(buildInsert(ragged, {"id"}, "`t`", kMy, CopyMode::truncateInsert), buildInsert(ragged, {"id"}, "`t`", kMy, CopyMode::insert))
        << "only upsert adds a suffix";
}

TEST(TransferSql, TheFourUpsertForms) {
    const Rows rows = {Row{{"a", 1}, {"b", 2}, {"c", 3}}};
    const QString pgHead = "INSERT INTO \"t\" (\"a\", \"b\", \"c\") VALUES (1, 2, 3)";
    const QString myHead = "INSERT INTO `t` (`a`, `b`, `c`) VALUES (1, 2, 3)";
    struct Case {
        QStringList keys;
        bool pg;
        QString suffix;
    };
    for (const Case &c : {
             Case{{}, true, " ON CONFLICT DO NOTHING"},
             Case{{"a", "b"}, true, " ON CONFLICT (\"a\", \"b\") DO UPDATE SET \"c\" = EXCLUDED.\"c\""},
             Case{{"a", "b", "c"}, true, " ON CONFLICT (\"a\", \"b\", \"c\") DO NOTHING"},
             Case{{"a"}, false, " ON DUPLICATE KEY UPDATE `b` = VALUES(`b`), `c` = VALUES(`c`)"},
             Case{{}, false, " ON DUPLICATE KEY UPDATE `a` = VALUES(`a`), `b` = VALUES(`b`), `c` = VALUES(`c`)"},
             Case{{"a", "b", "c"}, false, " ON DUPLICATE KEY UPDATE `a` = VALUES(`a`), `b` = VALUES(`b`), `c` = VALUES(`c`)"},
         }) {
        const QString target = c.pg ? "\"t\"" : "`t`";
        EXPECT_EQ(buildInsert(rows, c.keys, target, c.pg ? kPg : kMy, CopyMode::upsert), (c.pg ? pgHead : myHead) + c.suffix)
            << c.suffix.toStdString();
    }
}

} // namespace

} // namespace transfer_sql_test

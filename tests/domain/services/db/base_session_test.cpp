#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"

namespace base_session_test {

namespace {

using D = SqlDialect;

TEST(SqlTextTest, IdentifiersAreQuotedWithTheEngineQuoteDoubledInside) {
    struct Case {
        QString name;
        SqlDialect dialect;
        QString quoted;
    };
    const std::vector<Case> cases = {
        {"users", D::mySql, "`users`"},           {"order items", D::mySql, "`order items`"},
        {"we`ird", D::mySql, "`we``ird`"},        {"``", D::mySql, "``````"},
        {"say \"hi\"", D::mySql, "`say \"hi\"`"}, {"say \"hi\"", D::postgreSql, "\"say \"\"hi\"\"\""},
        {"we`ird", D::postgreSql, "\"we`ird\""},  {"my table", D::sqlite, "\"my table\""},
        {"a\"b", D::sqlite, "\"a\"\"b\""},        {"", D::postgreSql, "\"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(BaseSession::quoteIdentifier(c.name, c.dialect), c.quoted);
    }
}

TEST(SqlTextTest, ValuesBecomeQuotedLiteralsAndAbsentValuesNull) {
    struct Case {
        const char *label;
        QVariant value;
        QString mysql, pg, sqlite;
    };
    const std::vector<Case> cases = {
        {"quote", QString("O'Brien"), "'O''Brien'", "'O''Brien'", "'O''Brien'"},
        {"backslash", QString("C:\\temp"), "'C:\\\\temp'", "'C:\\temp'", "'C:\\temp'"},
        // A trailing backslash must not swallow the closing quote on MySQL.
        {"backslash before quote", QString("a\\'"), "'a\\\\'''", "'a\\'''", "'a\\'''"},
        {"absent", QVariant(), "NULL", "NULL", "NULL"},
        {"null", QVariant::fromValue(nullptr), "NULL", "NULL", "NULL"},
        {"empty text is not null", QString(""), "''", "''", "''"},
        {"integer", 42, "'42'", "'42'", "'42'"},
        {"large integer", qint64(9007199254740993), "'9007199254740993'", "'9007199254740993'", "'9007199254740993'"},
        {"decimal", 12.5, "'12.5'", "'12.5'", "'12.5'"},
        {"boolean", true, "'true'", "'true'", "'true'"},
        {"bytes", QByteArray("\x01\xff'", 3), "X'01ff27'", "'\\x01ff27'", "X'01ff27'"},
        {"no statement break", QString("x'); DROP TABLE t; --"), "'x''); DROP TABLE t; --'", "'x''); DROP TABLE t; --'",
         "'x''); DROP TABLE t; --'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(BaseSession::mysqlVal(c.value), c.mysql);
        EXPECT_EQ(BaseSession::pgVal(c.value), c.pg);
        EXPECT_EQ(BaseSession::sqliteVal(c.value), c.sqlite);
    }
}

TEST(SqlTextTest, RowStatementsKeepMapOrderAndSkipEmptyMaps) {
    const QString mysqlTable = BaseSession::qualifiedTable(D::mySql, "shop", "order`s");
    EXPECT_EQ(mysqlTable, "`shop`.`order``s`");
    EXPECT_EQ(BaseSession::qualifiedTable(D::postgreSql, "public", "users"), "\"public\".\"users\"");
    EXPECT_EQ(BaseSession::qualifiedTable(D::sqlite, "ignored", "users"), "\"users\"");

    const Row values{{"name", QString("O'Brien")}, {"id", 7}, {"note", QVariant()}};
    EXPECT_EQ(BaseSession::insertStatement(D::mySql, mysqlTable, values),
              "INSERT INTO `shop`.`order``s` (`name`, `id`, `note`) VALUES ('O''Brien', '7', NULL)");

    const Row where{{"id", 7}, {"region", QString("eu")}};
    const Row changes{{"name", QString("x")}, {"note", QVariant()}};
    EXPECT_EQ(BaseSession::updateStatement(D::postgreSql, "\"public\".\"t\"", where, changes),
              "UPDATE \"public\".\"t\" SET \"name\" = 'x', \"note\" = NULL WHERE \"id\" = '7' AND \"region\" = 'eu'");
    EXPECT_EQ(BaseSession::deleteStatement(D::mySql, mysqlTable, where),
              "DELETE FROM `shop`.`order``s` WHERE `id` = '7' AND `region` = 'eu' LIMIT 1");
    EXPECT_EQ(BaseSession::deleteStatement(D::sqlite, "\"t\"", where),
              "DELETE FROM \"t\" WHERE \"id\" = '7' AND \"region\" = 'eu'");

    EXPECT_TRUE(BaseSession::insertStatement(D::mySql, mysqlTable, Row{}).isEmpty());
    EXPECT_TRUE(BaseSession::updateStatement(D::mySql, mysqlTable, where, Row{}).isEmpty());
    EXPECT_TRUE(BaseSession::deleteStatement(D::mySql, mysqlTable, Row{}).isEmpty());

    // A row of defaults only: MySQL refuses DEFAULT VALUES, the others take it.
    EXPECT_EQ(BaseSession::insertDefaultsStatement(D::mySql, mysqlTable), "INSERT INTO `shop`.`order``s` () VALUES ()");
    EXPECT_EQ(BaseSession::insertDefaultsStatement(D::postgreSql, "\"public\".\"t\""),
              "INSERT INTO \"public\".\"t\" DEFAULT VALUES");
    EXPECT_EQ(BaseSession::insertDefaultsStatement(D::sqlite, "\"t\""), "INSERT INTO \"t\" DEFAULT VALUES");
}

TEST(SqlTextTest, SizeText) {
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0 B"},
        {512, "512 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048576, "1.0 MB"},
        {12582912, "12.0 MB"},
        {1073741823, "1024.0 MB"},
        {1073741824, "1.00 GB"},
        {1342177280, "1.25 GB"},
        {5497558138880, "5120.00 GB"},
    };
    for (const auto &[bytes, text] : cases) EXPECT_EQ(BaseSession::formatBytes(bytes), text) << bytes;
}

} // namespace

} // namespace base_session_test

#include "domain/services/db/sql/table_catalog.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace table_catalog_test {

namespace {

using D = SqlDialect;

constexpr const char *kMariaDb = "10.11.6-MariaDB-0+deb12u1";
constexpr const char *kMySql = "8.0.36";

// One information_schema.COLUMNS row of the MySQL statement.
Row mySqlColumn(const char *version, const char *name, QVariant dflt, const char *extra = "", QVariant collation = {},
                QVariant generation = {}) {
    return Row{{"v", version},
               {"COLUMN_NAME", name},
               {"COLUMN_DEFAULT", dflt},
               {"COLUMN_COMMENT", QString("c of ") + name},
               {"GENERATION_EXPRESSION", generation},
               {"EXTRA", extra},
               {"CHARACTER_SET_NAME", collation.isNull() ? QVariant() : QVariant("utf8mb4")},
               {"COLLATION_NAME", collation},
               {"TABLE_COLLATION", "utf8mb4_general_ci"}};
}

TEST(TableCatalog, MySqlAndMariaDbDefaultsBecomeTheSameSql) {
    struct Case {
        const char *what;
        Row row;
        std::optional<QString> defaultSql;
    };
    const std::vector<Case> cases = {
        // MariaDB writes the default as SQL already.
        {"MariaDB literal", mySqlColumn(kMariaDb, "status", "'new'"), QString("'new'")},
        {"MariaDB expression", mySqlColumn(kMariaDb, "at", "current_timestamp()"), QString("current_timestamp()")},
        {"MariaDB NULL default", mySqlColumn(kMariaDb, "memo", "NULL"), QString("NULL")},
        // MySQL writes a literal's bare text and marks expressions.
        {"MySQL literal", mySqlColumn(kMySql, "status", "new"), QString("'new'")},
        {"MySQL literal with a quote and a backslash", mySqlColumn(kMySql, "who", "O'Brien\\"), QString("'O''Brien\\\\'")},
        {"MySQL keyword expression", mySqlColumn(kMySql, "at", "CURRENT_TIMESTAMP", "DEFAULT_GENERATED"),
         QString("CURRENT_TIMESTAMP")},
        {"MySQL other expression", mySqlColumn(kMySql, "r", "rand()", "DEFAULT_GENERATED"), QString("(rand())")},
        // No default at all, in either.
        {"no default", mySqlColumn(kMySql, "note", QVariant()), QString()},
    };
    for (const Case &c : cases) {
        const auto details = table_catalog::read(D::mySql, {c.row}, {}, {});
        const QString name = c.row.text("COLUMN_NAME");
        ASSERT_TRUE(details.columns.contains(name)) << c.what;
        const FieldInfo info = details.columns.value(name);
        EXPECT_EQ(info.defaultSql, c.defaultSql) << c.what;
        EXPECT_EQ(info.comment, "c of " + name) << c.what;
    }
}

TEST(TableCatalog, MySqlNamesOnlyAnotherCollationAndReadsGeneratedColumns) {
    const Rows rows = {
        mySqlColumn(kMySql, "same", QVariant(), "", "utf8mb4_general_ci"),
        mySqlColumn(kMySql, "bin", QVariant(), "", "utf8mb4_bin"),
        mySqlColumn(kMariaDb, "total", QVariant(), "STORED GENERATED", QVariant(), "`qty` * 2"),
        mySqlColumn(kMariaDb, "half", QVariant(), "VIRTUAL GENERATED", QVariant(), "`qty` / 2"),
    };
    const auto d = table_catalog::read(D::mySql, rows, {}, {});
    EXPECT_TRUE(d.columns.value("same").collation.isEmpty()) << "the table's collation is not repeated";
    EXPECT_EQ(d.columns.value("bin").collation, "utf8mb4_bin");
    EXPECT_EQ(d.columns.value("bin").characterSet, "utf8mb4");
    EXPECT_EQ(d.columns.value("total").generationExpression, "`qty` * 2");
    EXPECT_TRUE(d.columns.value("total").generatedStored);
    EXPECT_FALSE(d.columns.value("half").generatedStored);
    EXPECT_EQ(d.primaryIndexNames, QStringList{"PRIMARY"});
    EXPECT_TRUE(d.constraintIndexNames.isEmpty());
}

TEST(TableCatalog, PostgresTypesCommentsAndConstraintIndexes) {
    const Rows columns = {Row{{"name", "code"}, {"type", "character varying(20)"}, {"comment", "the code"}},
                          Row{{"name", "total"}, {"type", "numeric(10,2)"}, {"comment", QVariant()}}};
    const Rows constraints = {Row{{"name", "orders_pkey"}, {"kind", "p"}}, Row{{"name", "orders_code_key"}, {"kind", "u"}}};
    const auto d = table_catalog::read(D::postgreSql, columns, constraints, {});
    EXPECT_EQ(d.columns.value("code").formattedType, "character varying(20)");
    EXPECT_EQ(d.columns.value("code").comment, "the code");
    EXPECT_EQ(d.columns.value("total").comment, "") << "no comment is no text";
    EXPECT_FALSE(d.columns.value("total").defaultSql.has_value()) << "PostgreSQL's rows carry their default as SQL";
    EXPECT_EQ(d.primaryIndexNames, QStringList{"orders_pkey"});
    EXPECT_EQ(d.constraintIndexNames, (QStringList{"orders_pkey", "orders_code_key"}));
}

TEST(TableCatalog, SqliteReadsNothingAndKnowsItsKeyIndexesByName) {
    const auto s = table_catalog::statements(D::sqlite, "main", "t");
    EXPECT_TRUE(s.columns.isEmpty() && s.constraints.isEmpty());
    const Rows indexes = {Row{{"Key_name", "sqlite_autoindex_t_1"}}, Row{{"Key_name", "idx_t_name"}}};
    const auto d = table_catalog::read(D::sqlite, {}, {}, indexes);
    EXPECT_EQ(d.primaryIndexNames, QStringList{"sqlite_autoindex_t_1"});
    EXPECT_TRUE(d.columns.isEmpty());
}

TEST(TableCatalog, StatementsNameTheTableAsLiterals) {
    const auto my = table_catalog::statements(D::mySql, "sh'op", "orders");
    EXPECT_TRUE(my.columns.contains("TABLE_SCHEMA = 'sh''op' AND TABLE_NAME = 'orders'")) << my.columns.toStdString();
    EXPECT_TRUE(my.constraints.isEmpty());

    const auto schemaMode = table_catalog::statements(D::postgreSql, "sales", "orders");
    EXPECT_TRUE(schemaMode.columns.contains("n.nspname = 'sales' AND c.relname = 'orders'"));
    EXPECT_FALSE(schemaMode.columns.contains("current_database()"));
    EXPECT_TRUE(schemaMode.constraints.contains("con.contype IN ('p', 'u')"));

    // Browse-all mode: the database and a "schema.table" name; another database finds nothing.
    const auto browseAll = table_catalog::statements(D::postgreSql, "shopdb", "sales.orders");
    for (const QString &sql : {browseAll.columns, browseAll.constraints}) {
        EXPECT_TRUE(sql.contains("n.nspname = 'sales' AND c.relname = 'orders'")) << sql.toStdString();
        EXPECT_TRUE(sql.contains("current_database() = 'shopdb'")) << sql.toStdString();
    }
}

} // namespace

} // namespace table_catalog_test

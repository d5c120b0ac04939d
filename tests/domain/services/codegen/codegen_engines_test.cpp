// Schema rows of real engines (MariaDB's DESCRIBE names, PostgreSQL's information-schema
// names, SQLite) through getTableSchema, made into every migration and code target, and each
// file parsed by its language's tool.
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/codegen/code_generators.h"
#include "domain/services/codegen/migration_generators.h"
#include "domain/services/db/base_session.h"
#include "support/source_checkers.h"
#include "support/sql_engines.h"

namespace codegen_engines_test {

class CodegenEngines : public ::testing::TestWithParam<const char *> {};

TEST_P(CodegenEngines, EveryTargetOfARealTableParses) {
    WF_OPEN_ENGINE(e, GetParam());
    const bool pg = e->dialect == SqlDialect::postgreSql;
    e->exec("CREATE TABLE " + e->table("shop_orders") + " (id " + e->autoKey() +
            ", title VARCHAR(100), price DECIMAL(10,2) NOT NULL DEFAULT 0, active BOOLEAN DEFAULT TRUE, note TEXT,"
            " owner VARCHAR(40) NOT NULL DEFAULT 'O''Brien', meta " + (pg ? "JSONB" : "TEXT") +
            ", created_at " + e->dateTime() + " DEFAULT CURRENT_TIMESTAMP, updated_at " + e->dateTime() + ")");
    Rows rows;
    ASSERT_NO_THROW(rows = async::take(e->session->getTableSchema(e->database, "shop_orders")));
    ASSERT_EQ(rows.size(), 9);

    const QString table = "shop_orders";
    WF_EXPECT_PARSES(sourcecheck::php(MigrationGenerators::toLaravel(table, rows)), MigrationGenerators::toLaravel(table, rows));
    WF_EXPECT_PARSES(sourcecheck::node(MigrationGenerators::toSequelize(table, rows)), MigrationGenerators::toSequelize(table, rows));
    WF_EXPECT_PARSES(sourcecheck::typeScript(MigrationGenerators::toTypeOrm(table, rows), true), MigrationGenerators::toTypeOrm(table, rows));
    // Raw SQL is MySQL's: MariaDB takes it back as written.
    if (e->dialect == SqlDialect::mySql) {
        QString sql = MigrationGenerators::toRawSql("shop_orders_copy", rows);
        sql.replace("CREATE TABLE `shop_orders_copy`", "CREATE TABLE " + e->table("shop_orders_copy"));
        ASSERT_NO_THROW(e->exec(sql.trimmed().chopped(1))) << sql.toStdString();
        EXPECT_EQ(e->value("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = '" + e->database +
                           "' AND table_name = 'shop_orders_copy'"),
                  "9");
    }
    EXPECT_TRUE(MigrationGenerators::toPrisma(table, rows).contains("  @@map(\"shop_orders\")\n"));

    const Codegen::CodeGenerator g(table, Codegen::columnsFromRows(rows), "pa'ss");
    ASSERT_NE(Codegen::pk(Codegen::columnsFromRows(rows)), nullptr);
    for (int php : {0, 1, 2}) WF_EXPECT_PARSES(sourcecheck::php(g.generate(php)), g.generate(php));
    WF_EXPECT_PARSES(sourcecheck::go(g.genGo()), g.genGo());
    WF_EXPECT_PARSES(sourcecheck::typeScript(g.genTypeScript()), g.genTypeScript());
    WF_EXPECT_PARSES(sourcecheck::sqlAlchemy(g.genSqlAlchemy(), table), g.genSqlAlchemy());
    EXPECT_TRUE(g.genPrisma().startsWith("model ShopOrder {\n"));
    EXPECT_TRUE(g.genDart().startsWith("class ShopOrder {\n"));
    EXPECT_TRUE(g.genMigration().contains("$table->timestamps();"));
}

INSTANTIATE_TEST_SUITE_P(Engines, CodegenEngines, ::testing::Values("mariadb", "postgres", "sqlite"));

} // namespace codegen_engines_test

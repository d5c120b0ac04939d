#include "domain/services/db/sql/explorer_sql.h"

#include <gtest/gtest.h>

#include "domain/services/db/base_session.h"
#include "support/qt_printers.h"
#include "support/sql_engines.h"
#include "support/test_env.h"

namespace explorer_sql_test {

namespace {

using namespace ExplorerSql;

const Target kMySql{SqlDialect::mySql, false};
const Target kPg{SqlDialect::postgreSql, false};
const Target kPgAll{SqlDialect::postgreSql, true};
const Target kSqlite{SqlDialect::sqlite, false};

TEST(ExplorerSqlTableRef, BareNamesLiveInTheirSchemaAndOnlyBrowseAllListingsSplit) {
    struct Case {
        Target target;
        QString ref;
        std::optional<QString> context;
        QString schema, table;
    } cases[] = {
        {kMySql, "orders", QString("shop"), "shop", "orders"},
        {kMySql, "a.b", QString("shop"), "shop", "a.b"}, // a MySQL table may have a dot in its name
        {kMySql, "orders", std::nullopt, "", "orders"},
        {kPg, "orders", QString("sales"), "sales", "orders"}, // never public when a schema is chosen
        {kPg, "orders", std::nullopt, "public", "orders"},
        {kPg, "odd.name", QString("sales"), "sales", "odd.name"},
        {kPgAll, "public.orders", QString("shop"), "public", "orders"},
        {kPgAll, "billing.invoice.v2", QString("shop"), "billing", "invoice.v2"},
        {kPgAll, "orders", QString("shop"), "public", "orders"}, // the context is a database here
        {kPgAll, ".hidden", QString("shop"), "public", ".hidden"},
        {kSqlite, "orders", QString("app.db"), "app.db", "orders"},
    };
    for (const Case &c : cases) {
        const TableRef r = parseTableRef(c.target, c.ref, c.context);
        EXPECT_EQ(r.schema, c.schema) << c.ref.toStdString();
        EXPECT_EQ(r.table, c.table) << c.ref.toStdString();
    }
}

// The statements and clipboard templates of the table menus, per engine, for names that
// hold the engine's quote character and blanks.
TEST(ExplorerSqlTableRef, MenuStatementsAndTemplatesQuoteEveryName) {
    struct Case {
        const char *what;
        Target target;
        TableRef ref;
        QString sql;
    };
    const TableRef shop{"shop", "orders"};
    const TableRef odd{"my shop", "it's `odd` \"x\""};
    const TableRef sales{"sales", "orders"};
    const TableRef pgOdd{"sa\"les", "the \"big\" one"};
    const QList<Case> cases = {
        {"truncate", kMySql, shop, "TRUNCATE TABLE `shop`.`orders`"},
        {"truncate", kMySql, odd, "TRUNCATE TABLE `my shop`.`it's ``odd`` \"x\"`"},
        {"truncate", kPg, sales, "TRUNCATE TABLE \"sales\".\"orders\" RESTART IDENTITY"},
        {"truncate-cascade", kPg, sales, "TRUNCATE TABLE \"sales\".\"orders\" RESTART IDENTITY CASCADE"},
        {"truncate", kSqlite, {"app.db", "orders"}, "DELETE FROM \"orders\""},
        {"delete", kMySql, odd, "DELETE FROM `my shop`.`it's ``odd`` \"x\"`"},
        {"delete", kPg, pgOdd, "DELETE FROM \"sa\"\"les\".\"the \"\"big\"\" one\""},
        {"delete", kSqlite, {"app.db", "a \"b\""}, "DELETE FROM \"a \"\"b\"\"\""},
        {"drop", kMySql, shop, "DROP TABLE `shop`.`orders`"},
        {"drop", kPg, sales, "DROP TABLE \"sales\".\"orders\""},
        {"drop", kSqlite, {"app.db", "orders"}, "DROP TABLE \"orders\""},
        {"rename", kMySql, shop, "ALTER TABLE `shop`.`orders` RENAME TO `shop`.`orders_old`"},
        {"rename", kPg, sales, "ALTER TABLE \"sales\".\"orders\" RENAME TO \"orders_old\""},
        {"rename", kSqlite, {"app.db", "orders"}, "ALTER TABLE \"orders\" RENAME TO \"orders_old\""},
        {"select", kMySql, odd, "SELECT * FROM `my shop`.`it's ``odd`` \"x\"` LIMIT 100;"},
        {"select", kPg, sales, "SELECT * FROM \"sales\".\"orders\" LIMIT 100;"},
        {"select", kSqlite, {"app.db", "orders"}, "SELECT * FROM \"orders\" LIMIT 100;"},
        {"create", kMySql, shop, "SHOW CREATE TABLE `shop`.`orders`;"},
        {"create", kSqlite, {"app.db", "it's"}, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'it''s';"},
        {"insert", kMySql, {"shop", "t"}, "INSERT INTO `shop`.`t` (`id`, `na``me`)\nVALUES (?, ?);"},
        {"insert", kPg, {"sales", "t"}, "INSERT INTO \"sales\".\"t\" (\"id\", \"na`me\")\nVALUES (?, ?);"},
        {"update", kMySql, {"shop", "t"}, "UPDATE `shop`.`t`\nSET `id` = ?,\n  `na``me` = ?\nWHERE `id` = ?;"},
        {"update", kSqlite, {"x", "t"}, "UPDATE \"t\"\nSET \"id\" = ?,\n  \"na`me\" = ?\nWHERE \"id\" = ?;"},
    };
    const QStringList columns = {"id", "na`me"};
    for (const Case &c : cases) {
        const QString what = QString::fromLatin1(c.what);
        QString sql;
        if (what == "truncate")
            sql = truncateSql(c.target, c.ref);
        else if (what == "truncate-cascade")
            sql = truncateSql(c.target, c.ref, true);
        else if (what == "delete")
            sql = deleteAllSql(c.target, c.ref);
        else if (what == "drop")
            sql = dropTableSql(c.target, c.ref);
        else if (what == "rename")
            sql = renameTableSql(c.target, c.ref, "orders_old");
        else if (what == "select")
            sql = selectTemplate(c.target, c.ref);
        else if (what == "create")
            sql = createTemplate(c.target, c.ref);
        else if (what == "insert")
            sql = insertTemplate(c.target, c.ref, columns);
        else if (what == "update")
            sql = updateTemplate(c.target, c.ref, columns);
        EXPECT_EQ(sql, c.sql) << c.what;
    }
    // A table whose schema read gave no columns still gets a template.
    EXPECT_EQ(insertTemplate(kMySql, shop, {}), "INSERT INTO `shop`.`orders` ()\nVALUES ();");
}

TEST(ExplorerSqlTemplates, NewObjectTemplatesCarryTheQuotedSchema) {
    const ObjectTemplate view = newObjectTemplate(kMySql, "views", "sh`op");
    EXPECT_EQ(view.kindTitle, "View");
    EXPECT_EQ(view.sql, "CREATE OR REPLACE VIEW `sh``op`.`view_name` AS\nSELECT\n    column1,\n    column2\n"
                        "FROM `sh``op`.`table_name`\nWHERE condition = 1;");
    EXPECT_EQ(newObjectTemplate(kPg, "triggers", "sales").sql.split('\n').mid(0, 2),
              QStringList({"CREATE TRIGGER \"sales\".\"trigger_name\"", "BEFORE INSERT ON \"sales\".\"table_name\""}));
    const ObjectTemplate fn = newObjectTemplate(kMySql, "functions", "shop");
    EXPECT_TRUE(fn.sql.startsWith("DELIMITER //\nCREATE FUNCTION `shop`.`function_name`("));
    EXPECT_TRUE(fn.sql.endsWith("END //\nDELIMITER ;"));
    EXPECT_TRUE(newObjectTemplate(kMySql, "events", "shop").sql.contains("    DELETE FROM `shop`.`logs`\n"));
    const ObjectTemplate other = newObjectTemplate(kMySql, "queries", "shop");
    EXPECT_EQ(other.kindTitle, "queries");
    EXPECT_EQ(other.sql, "-- Template tidak tersedia");

    EXPECT_EQ(viewSelectSql(kMySql, "shop", "orders_v"), "SELECT * FROM `orders_v`");
    EXPECT_EQ(viewSelectSql(kPg, "sales", "v\"1"), "SELECT * FROM \"sales\".\"v\"\"1\"");
}

TEST(ExplorerSqlDatabase, NameRuleCharsetsAndPreview) {
    struct Case {
        QString name;
        bool valid;
    } cases[] = {
        {"myapp_production", true}, {"_UPPER_case", true}, {QString(64, 'a'), true},
        {QString(65, 'a'), false},  {"", false},           {"1abc", false},
        {"my-db", false},           {"my db", false},      {" lead", false},
        {"qu'ote", false},          {"déjà", false},            {"shop\n", false},
    };
    for (const Case &c : cases) EXPECT_EQ(isValidDbName(c.name), c.valid) << c.name.toStdString();

    EXPECT_EQ(collationsFor("ascii"), QStringList({"ascii_general_ci", "ascii_bin"}));
    EXPECT_EQ(collationsFor("koi8r"), QStringList({"koi8r_general_ci"}));
    EXPECT_EQ(charsets().size(), 5);
    EXPECT_EQ(createDatabasePreview("shop", true, "utf8mb4", "utf8mb4_bin"),
              "CREATE DATABASE `shop`\n  CHARACTER SET utf8mb4\n  COLLATE utf8mb4_bin;");
    EXPECT_EQ(createDatabasePreview("shop", false, "utf8mb4", "x"), "CREATE DATABASE \"shop\";");
    // The preview shows what would be sent even for a name the rule refuses.
    EXPECT_EQ(createDatabasePreview("a\"b", false, {}, {}), "CREATE DATABASE \"a\"\"b\";");
}

TEST(ExplorerSqlCreateTable, StatementFollowsTheRowsPerDialect) {
    struct Case {
        const char *what;
        Target target;
        QString name;
        QList<ColumnDef> cols;
        QString sql;
    };
    const ColumnDef id{"id", "BIGINT", "", true, true, true, ""};
    const QList<Case> cases = {
        {"blank name", kMySql, "   ", {id}, "-- Masukkan nama tabel terlebih dahulu"},
        {"mysql basic",
         kMySql,
         "users",
         {id, {"name", "VARCHAR", "", true, false, false, ""}},
         "CREATE TABLE `mydb`.`users` (\n  `id` BIGINT AUTO_INCREMENT NOT NULL,\n  `name` VARCHAR(255) NOT NULL,\n"
         "  PRIMARY KEY (`id`)\n);"},
        {"pg basic",
         kPg,
         "users",
         {id, {"name", "VARCHAR", "", true, false, false, ""}},
         "CREATE TABLE \"mydb\".\"users\" (\n  \"id\" BIGSERIAL NOT NULL,\n  \"name\" VARCHAR NOT NULL,\n"
         "  PRIMARY KEY (\"id\")\n);"},
        {"pg browse-all bare name",
         kPgAll,
         "users",
         {{"n", "INTEGER", "", false, false, true, ""}},
         "CREATE TABLE \"public\".\"users\" (\n  \"n\" SERIAL\n);"},
        {"pg typed schema",
         kPg,
         "sales.orders",
         {{"n", "SMALLINT", "", false, false, true, ""}},
         "CREATE TABLE \"sales\".\"orders\" (\n  \"n\" SMALLINT\n);"},
        {"mysql ignores a typed qualifier",
         kMySql,
         "other.orders",
         {{"c", "CHAR", "", false, false, false, ""}},
         "CREATE TABLE `mydb`.`orders` (\n  `c` CHAR\n);"},
        {"trailing dot keeps the name",
         kPg,
         "orders.",
         {{"c", "TEXT", "9", false, false, false, ""}},
         "CREATE TABLE \"mydb\".\"orders.\" (\n  \"c\" TEXT\n);"},
        {"leading dot is not split",
         kMySql,
         ".orders",
         {{"c", "TEXT", "", false, false, false, ""}},
         "CREATE TABLE `mydb`.`.orders` (\n  `c` TEXT\n);"},
        {"lengths that count",
         kMySql,
         "t",
         {{"a", "DECIMAL", "10, 2", false, false, false, ""},
          {"b", "FLOAT", "7,3", false, false, false, ""},
          {"c", "INT", "11", false, false, false, ""},
          {"d", "CHAR", "36", false, false, false, ""}},
         "CREATE TABLE `mydb`.`t` (\n  `a` DECIMAL(10,2),\n  `b` FLOAT(7,3),\n  `c` INT,\n  `d` CHAR(36)\n);"},
        {"pg lengths that count",
         kPg,
         "t",
         {{"a", "NUMERIC", "12,4", false, false, false, ""},
          {"b", "REAL", "5", false, false, false, ""},
          {"c", "VARCHAR", "80", false, false, true, ""}},
         "CREATE TABLE \"mydb\".\"t\" (\n  \"a\" NUMERIC(12,4),\n  \"b\" REAL,\n  \"c\" VARCHAR(80)\n);"},
        {"blank rows and composite key",
         kMySql,
         "t",
         {{"a", "INT", "", true, true, false, ""},
          {"  ", "INT", "", true, true, false, ""},
          {"b", "INT", "", false, true, false, ""}},
         "CREATE TABLE `mydb`.`t` (\n  `a` INT NOT NULL,\n  `b` INT,\n  PRIMARY KEY (`a`, `b`)\n);"},
        {"defaults",
         kMySql,
         "t",
         {{"a", "VARCHAR", "20", false, false, false, "it's"},
          {"b", "INT", "", false, false, false, "0"},
          {"c", "TIMESTAMP", "", false, false, false, "current_timestamp"},
          {"d", "TEXT", "", false, false, false, "a\\b"},
          {"e", "BOOLEAN", "", true, false, false, "true"}},
         "CREATE TABLE `mydb`.`t` (\n  `a` VARCHAR(20) DEFAULT 'it''s',\n  `b` INT DEFAULT '0',\n"
         "  `c` TIMESTAMP DEFAULT CURRENT_TIMESTAMP,\n  `d` TEXT DEFAULT 'a\\\\b',\n  `e` BOOLEAN NOT NULL DEFAULT TRUE\n);"},
        {"names are quoted",
         kPg,
         "it's \"x\"",
         {{"a \"b\"", "TEXT", "", false, false, false, "q'"}},
         "CREATE TABLE \"mydb\".\"it's \"\"x\"\"\" (\n  \"a \"\"b\"\"\" TEXT DEFAULT 'q'''\n);"},
        {"sqlite row id",
         kSqlite,
         "t",
         {id, {"name", "VARCHAR", "", true, false, false, ""}},
         "CREATE TABLE \"t\" (\n  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n  \"name\" VARCHAR(255) NOT NULL\n);"},
        {"sqlite composite key ignores AI",
         kSqlite,
         "t",
         {{"a", "INT", "", false, true, true, ""}, {"b", "INT", "", false, true, false, ""}},
         "CREATE TABLE \"t\" (\n  \"a\" INT,\n  \"b\" INT,\n  PRIMARY KEY (\"a\", \"b\")\n);"},
    };
    for (const Case &c : cases) {
        const CreateTableSql out = createTableSql(c.target, c.name, "mydb", c.cols);
        EXPECT_EQ(out.sql, c.sql) << c.what;
        EXPECT_TRUE(out.badLengthColumn.isEmpty()) << c.what;
    }
}

TEST(ExplorerSqlCreateTable, LengthsThatAreNotNumbersNeverReachTheStatement) {
    struct Case {
        ColumnDef col;
        bool bad;
    } cases[] = {
        {{"a", "VARCHAR", "255); DROP TABLE x; --", false, false, false, ""}, true},
        {{"a", "VARCHAR", "10,2", false, false, false, ""}, true}, // a text length is one number
        {{"a", "DECIMAL", "10,2", false, false, false, ""}, false},
        {{"a", "DECIMAL", "ten", false, false, false, ""}, true},
        {{"a", "INT", "abc", false, false, false, ""}, false}, // ignored for INT
        {{"a", "CHAR", " 8 ", false, false, false, ""}, false},
    };
    for (const Case &c : cases) {
        const CreateTableSql out = createTableSql(kMySql, "t", "db", {c.col});
        EXPECT_EQ(!out.badLengthColumn.isEmpty(), c.bad) << c.col.length.toStdString();
        EXPECT_FALSE(out.sql.contains("DROP")) << out.sql.toStdString();
    }
}

TEST(ExplorerSqlCreateTable, PresetsAndTypeLists) {
    QList<ColumnDef> rows;
    applyPreset(kMySql, rows, "laravel");
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[3].name, "is_active");
    EXPECT_EQ(rows[3].defaultValue, "true");
    applyPreset(kMySql, rows, "nothing");
    EXPECT_EQ(rows.size(), 6);
    QList<ColumnDef> uuid;
    applyPreset(kPg, uuid, "uuid");
    EXPECT_EQ(uuid[0].type, "UUID");
    EXPECT_FALSE(uuid[0].autoIncrement);
    QList<ColumnDef> mysqlUuid;
    applyPreset(kMySql, mysqlUuid, "uuid");
    EXPECT_EQ(mysqlUuid[0].type, "CHAR");
    EXPECT_EQ(mysqlUuid[0].length, "36");
    EXPECT_EQ(columnTypes(kPg).size(), 22);
    EXPECT_EQ(columnTypes(kMySql).size(), 23);
    EXPECT_EQ(columnTypes(kSqlite), columnTypes(kMySql));
}

} // namespace

TEST(ExplorerSqlTemplates, PostgresCreateTemplateRebuildsTheTable) {
    WF_OPEN_ENGINE(pg, "postgres");
    pg->exec("CREATE TABLE " + pg->table("parent") + " (a int, b text, PRIMARY KEY (a, b))");
    pg->exec("CREATE TABLE " + pg->table("it's") +
             " (id int GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name varchar(40) NOT NULL DEFAULT 'x''y',"
             " price numeric(10,2) CHECK (price >= 0), doubled numeric GENERATED ALWAYS AS (price * 2) STORED,"
             " pa int, pb text, UNIQUE (name), FOREIGN KEY (pa, pb) REFERENCES " +
             pg->table("parent") + " (a, b))");
    const QString sql = createTemplate(kPg, {pg->database, "it's"});
    const QString ddl = pg->value(sql);
    ASSERT_TRUE(ddl.startsWith("CREATE TABLE ")) << ddl.toStdString();
    const QString shape =
        "SELECT string_agg(attname || ':' || format_type(atttypid, atttypmod) || ':' || attnotnull, ',' "
        "ORDER BY attnum) || '|' || (SELECT string_agg(pg_get_constraintdef(oid), ',' ORDER BY conname) "
        "FROM pg_constraint WHERE conrelid = " +
        BaseSession::literal(pg->table("it's"), SqlDialect::postgreSql) +
        "::regclass) FROM pg_attribute WHERE attrelid = " + BaseSession::literal(pg->table("it's"), SqlDialect::postgreSql) +
        "::regclass AND attnum > 0 AND NOT attisdropped";
    const QString before = pg->value(shape);
    pg->exec("DROP TABLE " + pg->table("it's"));
    pg->exec(ddl);
    EXPECT_EQ(pg->value(shape), before);
    pg->exec("INSERT INTO " + pg->table("it's") + " (price) VALUES (2)");
    EXPECT_EQ(pg->value("SELECT name || doubled FROM " + pg->table("it's")), "x'y4.00");
}

} // namespace explorer_sql_test

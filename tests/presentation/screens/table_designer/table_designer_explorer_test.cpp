// The designer as the explorer opens it, on the harness's servers: a table's "design" action
// pushes the designer on the explorer's session, an edit is saved and read back. PostgreSQL runs
// in browse-all mode (the profile names no database), where tables arrive as schema.table.
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "presentation/screens/table_designer/table_designer_screen.h"
#include "presentation/screens/table_designer/table_designer_tabs.h"
#include "support/test_env.h"

namespace table_designer_explorer_test {

using namespace explorertest;

namespace {

// Opens the designer of the table through the explorer's table action and waits for its load.
TableDesignerScreen *designFromExplorer(DatabaseExplorerScreen &explorer, const QString &schema, const QString &table) {
    explorer.handleTableAction(table, QStringLiteral("design"), schema);
    auto *designer = qobject_cast<TableDesignerScreen *>(explorer.topPage());
    if (!designer) return nullptr;
    waitUntil([&] { return !designer->isLoading(); });
    return designer;
}

FieldRowPtr fieldNamed(TableDesignerScreen &designer, const QString &name) {
    for (const FieldRowPtr &f : designer.changes().fields)
        if (f->name == name) return f;
    return nullptr;
}

bool saved(TableDesignerScreen &designer) {
    return finish(designer.saveAll(), 20000) && waitUntil([&] { return !designer.isSaving() && !designer.isLoading(); });
}

class DesignerFromExplorerTest : public testenv::PreferencesTest {
protected:
    Registry registry;
};

TEST_F(DesignerFromExplorerTest, MariaDbRenameAndNewColumnReadBack) {
    WF_REQUIRE_SERVER(db, "mariadb");
    ConnectionProfile profile(uniqueName("maria"), "Local MariaDB", "MariaDB", db.host, db.port, db.user, db.password);
    DatabaseSession admin;
    ASSERT_TRUE(finish(admin.connect(profile)));
    const QString shop = uniqueName("wf_design");
    async::take(admin.executeRawSql("CREATE DATABASE " + shop));
    async::take(admin.executeRawSql("CREATE TABLE " + shop + ".orders (id INT PRIMARY KEY, total INT UNSIGNED COMMENT 'sum')"));
    async::take(admin.executeRawSql("INSERT INTO " + shop + ".orders VALUES (1, 10)"));
    {
        DatabaseExplorerScreen explorer(profile);
        explorer.resize(1200, 800);
        explorer.show();
        ASSERT_TRUE(loaded(explorer));
        TableDesignerScreen *designer = designFromExplorer(explorer, shop, "orders");
        ASSERT_NE(designer, nullptr);
        EXPECT_EQ(designer->dialect(), SqlDialect::mySql);
        ASSERT_FALSE(designer->error()) << designer->error()->toStdString();
        FieldRowPtr total = fieldNamed(*designer, "total");
        ASSERT_NE(total, nullptr);
        total->name = "amount";
        designer->fieldsTab()->markEdited(total);
        designer->fieldsTab()->addField();
        designer->changes().added.last()->name = "note";
        ASSERT_TRUE(saved(*designer));
        EXPECT_EQ(message(designer), "Saved! Table updated.");
        const Rows rows =
            async::take(admin.queryData("SELECT COLUMN_NAME, COLUMN_TYPE, COLUMN_COMMENT FROM information_schema.COLUMNS WHERE "
                                        "TABLE_SCHEMA = '" +
                                        shop + "' AND TABLE_NAME = 'orders' ORDER BY ORDINAL_POSITION"));
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[1].text("COLUMN_NAME") + " " + rows[1].text("COLUMN_TYPE") + " " + rows[1].text("COLUMN_COMMENT"),
                  "amount int(10) unsigned sum");
        EXPECT_EQ(rows[2].text("COLUMN_NAME"), "note");
        EXPECT_EQ(async::take(admin.queryData("SELECT amount FROM " + shop + ".orders")).value(0).text("amount"), "10");
    }
    evict(profile.id);
    async::take(admin.executeRawSql("DROP DATABASE " + shop));
    async::take(admin.dispose());
}

TEST_F(DesignerFromExplorerTest, PostgresBrowseAllModeAltersTheTableOfItsSchema) {
    WF_REQUIRE_SERVER(pg, "postgres");
    ConnectionProfile profile(uniqueName("pg"), "Local PostgreSQL", "PostgreSQL", pg.host, pg.port, pg.user, pg.password);
    PostgreSQLSession admin;
    ASSERT_TRUE(finish(admin.connect(profile)));
    const QString database = uniqueName("wf_design");
    ASSERT_TRUE(finish(admin.createDatabase(database)));
    // The main connection's database holds a table of the same name, with other column types:
    // the designer must describe the one of its own database.
    const QString table = uniqueName("orders"), sales = uniqueName("sales");
    async::take(admin.executeRawSql("CREATE SCHEMA " + sales));
    async::take(admin.executeRawSql("CREATE TABLE " + sales + "." + table + " (id int, v varchar(9))"));
    for (const QString &sql : {"CREATE SCHEMA " + sales, "CREATE TABLE public." + table + " (id int PRIMARY KEY, v int)",
                               "CREATE TABLE " + sales + "." + table + " (id int PRIMARY KEY, v int)",
                               "INSERT INTO " + sales + "." + table + " VALUES (1, 3)",
                               "COMMENT ON COLUMN " + sales + "." + table + ".v IS 'its own'"})
        async::take(admin.executeRawSql(sql, database));
    {
        DatabaseExplorerScreen explorer(profile);
        explorer.resize(1200, 800);
        explorer.show();
        ASSERT_TRUE(loaded(explorer));
        TableDesignerScreen *designer = designFromExplorer(explorer, database, sales + "." + table);
        ASSERT_NE(designer, nullptr);
        EXPECT_EQ(designer->dialect(), SqlDialect::postgreSql);
        ASSERT_FALSE(designer->error()) << designer->error()->toStdString();
        ASSERT_EQ(designer->changes().fields.size(), 2);
        FieldRowPtr v = fieldNamed(*designer, "v");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type + "(" + v->length + ")", "INT()") << "the type of this database's table";
        EXPECT_EQ(v->comment, "its own") << "comments are read from the table's own database";
        v->name = "value";
        v->defaultValue = "7";
        designer->fieldsTab()->markEdited(v);
        ASSERT_TRUE(saved(*designer));
        EXPECT_EQ(message(designer), "Saved! Table updated.");
        PostgreSQLSession check;
        ConnectionProfile direct = profile;
        direct.dbName = database;
        ASSERT_TRUE(finish(check.connect(direct)));
        const Rows cols =
            async::take(check.queryData("SELECT table_schema, column_name, column_default FROM information_schema.columns "
                                        "WHERE table_name = '" +
                                        table + "' AND column_name IN ('v', 'value') ORDER BY table_schema"));
        ASSERT_EQ(cols.size(), 2);
        EXPECT_EQ(cols[0].text("table_schema") + "." + cols[0].text("column_name"), "public.v")
            << "the other schema's table is untouched";
        EXPECT_EQ(cols[1].text("table_schema") + "." + cols[1].text("column_name") + " " + cols[1].text("column_default"),
                  sales + ".value 7");
        EXPECT_EQ(async::take(check.queryData("SELECT value FROM " + sales + "." + table)).value(0).text("value"), "3");
        async::take(check.dispose());
    }
    evict(profile.id);
    async::take(admin.executeRawSql("DROP SCHEMA " + sales + " CASCADE"));
    async::waitFor(admin.dropDatabase(database), 15000);
    async::take(admin.dispose());
}

} // namespace

} // namespace table_designer_explorer_test

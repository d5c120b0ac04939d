// The explorer against the harness's database servers: the main road from a saved profile
// to the table actions, and the database dialogs, per engine.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

#include "domain/services/database_session.h"
#include "presentation/screens/database_explorer_screen.h"
#include "presentation/screens/explorer_test_support.h"
#include "presentation/widgets/explorer_create_table_dialog.h"
#include "presentation/widgets/explorer_sidebar.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

using namespace explorertest;

namespace {

QStringList names(const Rows &rows, const char *key = "name") {
    QStringList out;
    for (const Row &r : rows) out << r.text(QString::fromLatin1(key));
    return out;
}

class ExplorerMariaDbTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        WF_REQUIRE_SERVER(db, "mariadb");
        profile = std::make_unique<ConnectionProfile>(uniqueName("maria"), "Local MariaDB", "MariaDB", db.host, db.port,
                                                      db.user, db.password);
        admin = std::make_unique<DatabaseSession>();
        ASSERT_TRUE(finish(admin->connect(*profile)));
        shop = uniqueName("wf_shop");
        sql("CREATE DATABASE " + shop);
        sql("CREATE TABLE " + shop + ".orders (id INT PRIMARY KEY, total INT)");
        sql("CREATE TABLE " + shop + ".customers (id INT PRIMARY KEY, name VARCHAR(20))");
        sql("INSERT INTO " + shop + ".orders VALUES (1, 10), (2, 20)");
        created << shop;
    }
    void TearDown() override {
        if (!profile) return;
        evict(profile->id);
        for (const QString &d : created) async::waitFor(admin->executeRawSql("DROP DATABASE IF EXISTS `" + d + "`"), 10000);
        async::waitFor(admin->dispose(), 10000);
    }
    void sql(const QString &statement) {
        auto f = admin->executeRawSql(statement);
        ASSERT_TRUE(finish(f)) << statement.toStdString();
        async::take(f);
    }
    Rows query(const QString &statement) { return async::take(admin->queryData(statement)); }
    std::unique_ptr<DatabaseExplorerScreen> open(int width = 1200) {
        auto s = std::make_unique<DatabaseExplorerScreen>(*profile);
        s->resize(width, 800);
        s->show();
        EXPECT_TRUE(loaded(*s));
        return s;
    }
    void confirm(DatabaseExplorerScreen &s, const std::optional<QString> &typed = std::nullopt) {
        if (typed) type(&s, "typeNameField", *typed);
        ASSERT_TRUE(click(&s, "dialogConfirm"));
    }

    Registry registry;
    std::unique_ptr<ConnectionProfile> profile;
    std::unique_ptr<DatabaseSession> admin;
    QString shop;
    QStringList created;
};

TEST_F(ExplorerMariaDbTest, OpensAProfileListsItsDatabasesAndTheTablesOfThePickedOne) {
    auto s = open();
    ASSERT_FALSE(s->error()) << s->error()->toStdString();
    EXPECT_TRUE(s->databases().contains(shop));
    EXPECT_FALSE(s->activeSchema());
    ASSERT_TRUE(registry.sessions().getByProfileId(profile->id));

    // A wide tap on the schema in the sidebar selects it, expands it and opens its objects tab.
    auto *tree = s->findChild<ExplorerSidebar *>()->tree();
    tree->click(tree->find(ExplorerTree::Kind::schema, shop), ExplorerTree::Part::row, {});
    EXPECT_EQ(s->activeSchema(), shop);
    ASSERT_TRUE(waitUntil([&] { return !s->loadingTables(); }));
    EXPECT_EQ(names(s->tables()), QStringList({"customers", "orders"}));
    EXPECT_EQ(s->tables()[1].text("rows"), "2");
    EXPECT_TRUE(s->tables()[1].text("size").endsWith(" KB"));
    ASSERT_EQ(s->tabs().size(), 1);
    EXPECT_EQ(s->tabs()[0].title(), shop + " · Objects");
    EXPECT_EQ(registry.sessions().getByProfileId(profile->id)->selectedSchema, shop);
    EXPECT_TRUE(s->expandedSchemas().contains(shop));
    // MariaDB has events.
    EXPECT_GE(tree->find(ExplorerTree::Kind::category, shop, {}, "events"), 0);
}

TEST_F(ExplorerMariaDbTest, TableLifecycleWithAQuoteABacktickAndABlankInTheName) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables(shop)));
    const QString odd = "it's a `odd` one";
    s->showCreateTableDialog();
    auto *d = visible<ExplorerCreateTableDialog>(s.get(), "explorerCreateTableDialog");
    ASSERT_TRUE(d);
    d->nameField()->setText(odd);
    d->applyPreset("laravel"); // its BOOLEAN default must be one the server takes
    ASSERT_TRUE(click(d, "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return names(s->tables()).contains(odd) || !d->errorText().isEmpty(); }))
        << d->errorText().toStdString();
    ASSERT_TRUE(names(s->tables()).contains(odd)) << d->errorText().toStdString();
    const Rows cols = query("SELECT COLUMN_NAME AS c, COLUMN_DEFAULT AS d FROM information_schema.COLUMNS WHERE "
                            "TABLE_SCHEMA = '" + shop + "' AND TABLE_NAME = 'it''s a `odd` one' ORDER BY ORDINAL_POSITION");
    EXPECT_EQ(names(cols, "c"), QStringList({"id", "name", "description", "is_active", "created_at", "updated_at"}));
    EXPECT_EQ(cols[3].text("d"), "1");

    const QString renamed = "renamed `x` table";
    s->renameTable(shop, odd);
    type(s.get(), "renameField", renamed);
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return names(s->tables()).contains(renamed); })) << message(s.get()).toStdString();

    sql("INSERT INTO `" + shop + "`.`renamed ``x`` table` (name) VALUES ('a'), ('b')");
    s->handleTableAction(renamed, "delete_rows");
    EXPECT_TRUE(visible<QLabel>(s.get(), "dialogMessage")->text().endsWith("will be deleted (DELETE FROM)."));
    confirm(*s);
    ASSERT_TRUE(waitUntil([&] { return message(s.get()) == "✅ Delete All Rows completed"; }));
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM `" + shop + "`.`renamed ``x`` table`")[0].text("n"), "0");

    s->handleTableAction("orders", "truncate");
    confirm(*s);
    ASSERT_TRUE(waitUntil([&] { return message(s.get()) == "✅ Truncate Table completed"; }));
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM `" + shop + "`.orders")[0].text("n"), "0");

    s->handleTableAction(renamed, "drop");
    confirm(*s, renamed);
    ASSERT_TRUE(waitUntil([&] { return !names(s->tables()).contains(renamed); }));
    EXPECT_EQ(names(query("SHOW TABLES FROM `" + shop + "`"), ("Tables_in_" + shop).toLatin1().constData()),
              QStringList({"customers", "orders"}));
}

TEST_F(ExplorerMariaDbTest, CreateAndDropADatabaseThroughTheDialogs) {
    auto s = open();
    const QString name = uniqueName("wf_new");
    created << name;
    s->showCreateDatabaseDialog();
    type(s.get(), "databaseNameField", name);
    ASSERT_TRUE(click(s.get(), "charsetChip_latin1"));
    auto *collation = visible<QComboBox>(s.get(), "collationBox");
    ASSERT_TRUE(collation);
    EXPECT_EQ(collation->currentText(), "latin1_swedish_ci");
    collation->setCurrentText("latin1_bin");
    EXPECT_EQ(visible<QLabel>(s.get(), "databasePreview")->text(),
              "CREATE DATABASE `" + name + "`\n  CHARACTER SET latin1\n  COLLATE latin1_bin;");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return s->databases().contains(name); }));
    EXPECT_EQ(s->activeSchema(), name);
    EXPECT_EQ(message(s.get()), "✓ Database \"" + name + "\" created successfully!");
    const Rows info = query("SELECT DEFAULT_CHARACTER_SET_NAME AS cs, DEFAULT_COLLATION_NAME AS co FROM "
                            "information_schema.SCHEMATA WHERE SCHEMA_NAME = '" + name + "'");
    ASSERT_EQ(info.size(), 1);
    EXPECT_EQ(info[0].text("cs"), "latin1");
    EXPECT_EQ(info[0].text("co"), "latin1_bin");

    // An existing name fails; the dialog stays open and the list is unchanged.
    const auto before = s->databases();
    s->showCreateDatabaseDialog();
    type(s.get(), "databaseNameField", shop);
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).startsWith("❌"); }));
    EXPECT_TRUE(message(s.get()).startsWith("❌ Failed: ")) << message(s.get()).toStdString();
    EXPECT_TRUE(button(s.get(), "dialogConfirm")->isEnabled()) << "back to idle with the typed values";
    EXPECT_EQ(s->databases(), before);
    ASSERT_TRUE(click(s.get(), "dialogCancel"));

    s->dropDatabase(name);
    auto *drop = button(s.get(), "dialogConfirm");
    type(s.get(), "typeNameField", name.toUpper());
    EXPECT_FALSE(drop->isEnabled());
    type(s.get(), "typeNameField", name + " ");
    ASSERT_TRUE(drop->isEnabled());
    drop->click();
    ASSERT_TRUE(waitUntil([&] { return !s->databases().contains(name); }));
    EXPECT_FALSE(s->activeSchema()) << "dropping the active database clears it";
    EXPECT_FALSE(s->schemaTables().contains(name));
    EXPECT_EQ(message(s.get()), "✅ Database \"" + name + "\" deleted successfully");
    EXPECT_TRUE(query("SHOW DATABASES LIKE '" + name + "'").isEmpty());
}

TEST_F(ExplorerMariaDbTest, TreeActionsWorkOnTheRowsOwnSchema) {
    const QString other = uniqueName("wf_other");
    created << other;
    sql("CREATE DATABASE " + other);
    sql("CREATE TABLE " + other + ".orders (id INT PRIMARY KEY)");
    sql("INSERT INTO " + other + ".orders VALUES (1), (2), (3)");
    auto s = open();
    auto *tree = s->findChild<ExplorerSidebar *>()->tree();
    tree->click(tree->find(ExplorerTree::Kind::schema, other), ExplorerTree::Part::row, {});
    ASSERT_TRUE(waitUntil([&] { return s->schemaTables().contains(other); }));
    s->toggleCategory(other, "tables");
    tree->click(tree->find(ExplorerTree::Kind::schema, shop), ExplorerTree::Part::row, {});
    ASSERT_TRUE(waitUntil([&] { return s->schemaTables().contains(shop); }));
    EXPECT_EQ(s->activeSchema(), shop);
    EXPECT_TRUE(s->expandedSchemas().contains(other));
    const int row = tree->find(ExplorerTree::Kind::table, other, "orders");
    ASSERT_GE(row, 0);
    tree->click(row, ExplorerTree::Part::more, {});
    ASSERT_TRUE(chooseMenu(s.get(), "explorerSidebarTableMenu", "truncate"));
    EXPECT_EQ(visible<QLabel>(s.get(), "dialogMessage")->text(),
              "All data in table \"orders\" will be deleted. The table structure is kept.");
    confirm(*s);
    ASSERT_TRUE(waitUntil([&] { return message(s.get()) == "✅ Truncate Table completed"; }));
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM " + other + ".orders")[0].text("n"), "0");
    EXPECT_EQ(query("SELECT COUNT(*) AS n FROM " + shop + ".orders")[0].text("n"), "2") << "the active schema's table stays";

    // The row's copy entry names its own schema too.
    tree->click(tree->find(ExplorerTree::Kind::table, other, "orders"), ExplorerTree::Part::more, {});
    ASSERT_TRUE(chooseMenu(s.get(), "explorerSidebarTableMenu", "copy_update"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()) == "✅ UPDATE template copied (1 columns)"; }));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "UPDATE `" + other + "`.`orders`\nSET `id` = ?\nWHERE `id` = ?;");
}

TEST_F(ExplorerMariaDbTest, SchemaFilterAndRoutineEventAndTriggerBadges) {
    const QString tag = uniqueName("zz");
    const QString lower = "shop_main_" + tag, mixed = "Shop_Archive_" + tag;
    created << lower << mixed;
    sql("CREATE DATABASE `" + lower + "`");
    sql("CREATE DATABASE `" + mixed + "`");
    sql("CREATE PROCEDURE `" + lower + "`.p1() BEGIN SELECT 1; END");
    sql("CREATE FUNCTION `" + lower + "`.f1() RETURNS INT DETERMINISTIC RETURN 1");
    sql("CREATE TABLE `" + lower + "`.t (id INT)");
    sql("CREATE TRIGGER `" + lower + "`.tr BEFORE INSERT ON `" + lower + "`.t FOR EACH ROW SET NEW.id = NEW.id");
    sql("CREATE EVENT `" + lower + "`.ev ON SCHEDULE EVERY 1 DAY DISABLE DO SELECT 1");
    auto s = open();
    auto *sidebar = s->findChild<ExplorerSidebar *>();
    sidebar->filterField()->setText("SHOP_");
    const int total = int(s->databases().size());
    const QStringList matching = s->filteredSchemas();
    EXPECT_TRUE(matching.contains(lower));
    EXPECT_TRUE(matching.contains(mixed));
    EXPECT_EQ(sidebar->findChild<QLabel *>("sidebarSchemaCount")->text(),
              QStringLiteral("(%1/%2)").arg(matching.size()).arg(total));
    sidebar->filterField()->setText("nothing-like-it");
    EXPECT_EQ(visible<QLabel>(sidebar, "sidebarNoMatchText")->text(), "No matching database\n\"nothing-like-it\"");
    sidebar->filterField()->clear();

    ASSERT_TRUE(finish(s->selectSchema(lower)));
    for (const char *c : {"functions", "events", "triggers"}) {
        s->toggleCategory(lower, c);
        ASSERT_TRUE(waitUntil([&] { return s->categoryRows(lower, c).has_value(); })) << c;
    }
    auto *tree = sidebar->tree();
    auto badgeOf = [&](const QString &category, const QString &text) {
        const int row = tree->find(ExplorerTree::Kind::object, lower, text, category);
        return row < 0 ? QStringLiteral("<missing>") : tree->nodes()[row].badge;
    };
    EXPECT_EQ(badgeOf("functions", "p1"), "PROC");
    EXPECT_EQ(badgeOf("functions", "f1"), "FN");
    EXPECT_EQ(badgeOf("events", "ev"), "OFF");
    EXPECT_EQ(badgeOf("triggers", "tr"), "BEFORE INSERT");
}

TEST_F(ExplorerMariaDbTest, AFailedConnectShowsTheServersErrorAndRegistersNothing) {
    profile->password += "-wrong";
    auto s = open();
    ASSERT_TRUE(s->error());
    EXPECT_TRUE(s->error()->contains("Access denied")) << s->error()->toStdString();
    EXPECT_EQ(s->findChild<QLabel *>("explorerErrorText")->text(), *s->error());
    EXPECT_FALSE(registry.sessions().getByProfileId(profile->id));
    ASSERT_TRUE(finish(s->reconnect()));
    EXPECT_FALSE(s->isLoading());
    EXPECT_TRUE(s->error());
}

} // namespace

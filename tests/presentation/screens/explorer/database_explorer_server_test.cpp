// The explorer against the harness's database servers: the main road from a saved profile
// to the table actions, and the database dialogs, per engine.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

#include "domain/services/db/database_session.h"
#include "domain/services/db/postgresql_session.h"
#include "domain/services/db/session_roads.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/screens/explorer/explorer_create_table_dialog.h"
#include "presentation/screens/explorer/explorer_sidebar.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace database_explorer_server_test {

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
        profile = std::make_unique<ConnectionProfile>(uniqueName("maria"), "Local MariaDB", "MariaDB", db.host, db.port, db.user,
                                                      db.password);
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

    // A failed reload keeps the list the schema had; a failed first load shows none.
    sql("DROP DATABASE " + shop);
    ASSERT_TRUE(finish(s->loadTables(shop)));
    EXPECT_FALSE(s->loadingTables());
    EXPECT_EQ(names(s->tables()), QStringList({"customers", "orders"}));
    ASSERT_TRUE(finish(s->loadTables(shop + "_never")));
    EXPECT_FALSE(s->loadingTables());
    EXPECT_TRUE(s->tables().isEmpty());
    EXPECT_EQ(s->activeSchema(), shop + "_never");
}

TEST_F(ExplorerMariaDbTest, TableLifecycleWithAQuoteABacktickAndABlankInTheName) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables(shop)));
    const QString odd = "it's a `odd` one";
    s->showCreateTableDialog();
    // The dialog closes itself once the table is made.
    const QPointer<ExplorerCreateTableDialog> d = visible<ExplorerCreateTableDialog>(s.get(), "explorerCreateTableDialog");
    ASSERT_TRUE(d);
    d->nameField()->setText(odd);
    d->applyPreset("laravel"); // its BOOLEAN default must be one the server takes
    ASSERT_TRUE(click(d, "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return names(s->tables()).contains(odd) || (d && !d->errorText().isEmpty()); }))
        << (d ? d->errorText() : QString()).toStdString();
    ASSERT_TRUE(names(s->tables()).contains(odd)) << (d ? d->errorText() : QString()).toStdString();
    const Rows cols = query("SELECT COLUMN_NAME AS c, COLUMN_DEFAULT AS d FROM information_schema.COLUMNS WHERE "
                            "TABLE_SCHEMA = '" +
                            shop + "' AND TABLE_NAME = 'it''s a `odd` one' ORDER BY ORDINAL_POSITION");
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
                            "information_schema.SCHEMATA WHERE SCHEMA_NAME = '" +
                            name + "'");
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

// The profile reaches the server through the harness's sshd, whose key changed: the error page
// offers "Forget this host key"; forgotten, the explorer connects again (the first-contact
// question) and lists the databases.
TEST_F(ExplorerMariaDbTest, AChangedSshHostKeyOfTheTunnelCanBeForgottenFromTheErrorPage) {
    WF_REQUIRE_SERVER(ssh, "sshd");
    sessiontest::HostKeyScope keys;
    const KnownHostEntry real = sshtest::storeStaleHostKey(ssh, keys.store(), keys.prompt);
    ASSERT_FALSE(real.fingerprint.isEmpty());
    profile->id = uniqueName("maria-ssh");
    sessiontest::routeThroughSsh(*profile, ssh);
    auto s = open();
    ASSERT_TRUE(s->error());
    EXPECT_TRUE(s->error()->contains(sshtest::kStaleFingerprint)) << s->error()->toStdString();
    auto *forget = s->findChild<QPushButton *>("hostKeyForgetButton");
    ASSERT_TRUE(forget && forget->isVisibleTo(s.get()));
    const int asked = int(keys.prompt->questions().size());
    forget->click();
    testdialogs::forgetHostKey(sshtest::kStaleFingerprint, real.fingerprint);
    ASSERT_TRUE(waitUntil([&] { return !s->isLoading() && !s->databases().isEmpty(); })) << s->error().value_or("").toStdString();
    EXPECT_FALSE(s->error());
    EXPECT_TRUE(s->databases().contains(shop));
    EXPECT_EQ(int(keys.prompt->questions().size()), asked + 1);
    EXPECT_EQ(keys.store()->lookup(ssh.host, ssh.port).first().fingerprint, real.fingerprint);
    EXPECT_FALSE(forget->isVisibleTo(s.get()));
}

// A database of its own with a schema "sales" beside "public", both holding "orders"; in
// sales, "items" references "orders" through a foreign key.
class ExplorerPostgresTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        WF_REQUIRE_SERVER(pg, "postgres");
        server = pg;
        database = uniqueName("wf_pgx");
        admin = std::make_unique<PostgreSQLSession>();
        ASSERT_TRUE(finish(admin->connect(profileFor(std::nullopt))));
        ASSERT_TRUE(finish(admin->createDatabase(database)));
        for (const char *sql : {"CREATE SCHEMA sales", "CREATE TABLE public.orders (id serial PRIMARY KEY, v int)",
                                "CREATE TABLE sales.orders (id serial PRIMARY KEY, v int)",
                                "CREATE TABLE sales.items (id int PRIMARY KEY, order_id int REFERENCES sales.orders (id))",
                                "INSERT INTO public.orders (v) VALUES (1), (2)", "INSERT INTO sales.orders (v) VALUES (3), (4)",
                                "INSERT INTO sales.items VALUES (1, 1)"})
            run(QString::fromLatin1(sql));
    }
    void TearDown() override {
        if (!admin) return;
        for (const QString &id : opened) evict(id);
        async::waitFor(admin->dropDatabase(database), 15000);
        async::waitFor(admin->dispose(), 10000);
    }
    ConnectionProfile profileFor(const std::optional<QString> &dbName) {
        ConnectionProfile p(uniqueName("pg"), "Local PostgreSQL", "PostgreSQL", server.host, server.port, server.user,
                            server.password);
        p.dbName = dbName;
        return p;
    }
    void run(const QString &sql) {
        auto f = admin->executeRawSql(sql, database);
        ASSERT_TRUE(finish(f)) << sql.toStdString();
        async::take(f);
    }
    QString scalar(const QString &sql) {
        // A connection to the test database of its own.
        PostgreSQLSession check;
        async::take(check.connect(profileFor(database)));
        const Rows rows = async::take(check.queryData(sql));
        async::take(check.dispose());
        return rows.isEmpty() ? QString() : rows[0].entries().value(0).second.toString();
    }
    std::unique_ptr<DatabaseExplorerScreen> open(const std::optional<QString> &dbName) {
        const ConnectionProfile p = profileFor(dbName);
        opened << p.id;
        auto s = std::make_unique<DatabaseExplorerScreen>(p);
        s->resize(1200, 800);
        s->show();
        EXPECT_TRUE(loaded(*s));
        EXPECT_FALSE(s->error()) << s->error().value_or(QString()).toStdString();
        return s;
    }

    testenv::Server server;
    QString database;
    std::unique_ptr<PostgreSQLSession> admin;
    QStringList opened;
    Registry registry;
};

TEST_F(ExplorerPostgresTest, SchemaModeActsInTheSelectedSchemaNeverInPublic) {
    auto s = open(database);
    EXPECT_TRUE(s->databases().contains("sales"));
    EXPECT_TRUE(s->databases().contains("public"));
    EXPECT_EQ(s->session()->dialect(), SqlDialect::postgreSql);
    ASSERT_TRUE(finish(s->loadTables("sales")));
    EXPECT_EQ(names(s->tables()), QStringList({"items", "orders"}));

    // Truncating sales.orders also empties sales.items: the confirmation says so by name.
    s->handleTableAction("orders", "truncate");
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(s.get(), "dialogMessage") != nullptr; }));
    const QString text = visible<QLabel>(s.get(), "dialogMessage")->text();
    EXPECT_TRUE(text.contains("(CASCADE)")) << text.toStdString();
    EXPECT_TRUE(text.contains("• sales.items")) << text.toStdString();
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).startsWith("✅") || message(s.get()).startsWith("❌"); }));
    EXPECT_EQ(message(s.get()), "✅ Truncate Table completed");
    EXPECT_EQ(scalar("SELECT count(*) FROM sales.orders"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM sales.items"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM public.orders"), "2");
    EXPECT_EQ(scalar("SELECT last_value FROM sales.orders_id_seq"), "1") << "identity restarted";

    // A table nobody references is emptied without CASCADE and without a note.
    ASSERT_TRUE(finish(s->loadTables("public")));
    s->handleTableAction("orders", "truncate");
    ASSERT_TRUE(waitUntil([&] { return visible<QLabel>(s.get(), "dialogMessage") != nullptr; }));
    EXPECT_FALSE(visible<QLabel>(s.get(), "dialogMessage")->text().contains("CASCADE"));
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return scalar("SELECT count(*) FROM public.orders") == "0"; }));

    // Emptying a table together with the one that references it needs no note.
    run("INSERT INTO sales.orders (v) VALUES (5)");
    run("INSERT INTO sales.items SELECT 2, max(id) FROM sales.orders");
    ASSERT_TRUE(finish(s->loadTables("sales")));
    s->setSelectionMode(true);
    s->toggleTableSelected("orders");
    s->toggleTableSelected("items");
    s->bulkTruncate();
    ASSERT_TRUE(waitUntil([&] { return visible<QWidget>(s.get(), "explorerBulkDialog") != nullptr; }));
    EXPECT_FALSE(visible<QLabel>(s.get(), "dialogMessage")->text().contains("CASCADE"));
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).startsWith("✅ Truncate completed"); }));
    EXPECT_EQ(message(s.get()), "✅ Truncate completed: 2 succeeded");
    EXPECT_EQ(scalar("SELECT count(*) FROM sales.orders"), "0");

    // Create, rename and drop a table with quotes and blanks in its name, in sales.
    ASSERT_TRUE(finish(s->loadTables("sales")));
    const QString odd = "it's a \"q\" t";
    s->showCreateTableDialog();
    // The dialog closes itself once the table is made.
    const QPointer<ExplorerCreateTableDialog> d = visible<ExplorerCreateTableDialog>(s.get(), "explorerCreateTableDialog");
    ASSERT_TRUE(d);
    d->nameField()->setText(odd);
    d->applyPreset("laravel");
    ASSERT_TRUE(click(d, "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return names(s->tables()).contains(odd) || (d && !d->errorText().isEmpty()); }));
    ASSERT_TRUE(names(s->tables()).contains(odd)) << (d ? d->errorText() : QString()).toStdString();
    EXPECT_EQ(scalar("SELECT table_schema FROM information_schema.tables WHERE table_name = 'it''s a \"q\" t'"), "sales");
    EXPECT_EQ(scalar("SELECT data_type FROM information_schema.columns WHERE table_name = 'it''s a \"q\" t' AND "
                     "column_name = 'id'"),
              "bigint");
    s->renameTable("sales", odd);
    type(s.get(), "renameField", "plain");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return names(s->tables()).contains("plain"); })) << message(s.get()).toStdString();
    s->handleTableAction("plain", "drop");
    type(s.get(), "typeNameField", "plain");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !names(s->tables()).contains("plain"); }));

    // Dropping sales.items leaves everything in public alone.
    s->handleTableAction("items", "drop");
    type(s.get(), "typeNameField", "items");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !names(s->tables()).contains("items"); }));
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'public'"), "1");
}

TEST_F(ExplorerPostgresTest, SchemaModeCreatesAndDropsSchemas) {
    auto s = open(database);
    s->showCreateDatabaseDialog();
    EXPECT_TRUE(visible<QLabel>(s.get(), "pgEncodingNote"));
    EXPECT_FALSE(visible<QWidget>(s.get(), "charsetChip_utf8mb4"));
    type(s.get(), "databaseNameField", "reports");
    EXPECT_EQ(visible<QLabel>(s.get(), "databasePreview")->text(), "CREATE SCHEMA \"reports\";");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return s->databases().contains("reports"); })) << message(s.get()).toStdString();
    run("CREATE TABLE reports.daily (id int)");

    s->dropDatabase("reports");
    EXPECT_FALSE(visible<QLabel>(s.get(), "dialogMessage")->text().contains("ended first"))
        << "dropping a schema ends no connection";
    type(s.get(), "typeNameField", "reports");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !s->databases().contains("reports"); })) << message(s.get()).toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.schemata WHERE schema_name = 'reports'"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM pg_database WHERE datname = '" + database + "'"), "1");
}

TEST_F(ExplorerPostgresTest, BrowseAllModeSplitsQualifiedNamesAndRunsOnTheDatabasesConnection) {
    auto s = open(std::nullopt);
    ASSERT_TRUE(s->databases().contains(database));
    EXPECT_TRUE(s->sqlTarget().browseAll);
    ASSERT_TRUE(finish(s->loadTables(database)));
    EXPECT_EQ(names(s->tables()), QStringList({"public.orders", "sales.items", "sales.orders"}));
    s->openTableInTab(database, "public.orders");
    EXPECT_EQ(s->tabs().last().title(), "orders");

    s->handleTableAction("public.orders", "drop");
    auto *drop = button(s.get(), "dialogConfirm");
    type(s.get(), "typeNameField", "public.orders");
    EXPECT_FALSE(drop->isEnabled()) << "the table's own name is asked for";
    type(s.get(), "typeNameField", "orders");
    ASSERT_TRUE(drop->isEnabled());
    drop->click();
    ASSERT_TRUE(waitUntil([&] { return !names(s->tables()).contains("public.orders"); })) << message(s.get()).toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM information_schema.tables WHERE table_name = 'orders'"), "1");
    EXPECT_EQ(scalar("SELECT count(*) FROM sales.orders"), "2");

    // Bulk truncate names its references as they are listed; no CASCADE is asked for here,
    // so the referenced table is refused and counted.
    s->setSelectionMode(true);
    s->toggleTableSelected("sales.orders");
    s->toggleTableSelected("sales.items");
    s->bulkTruncate();
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).startsWith("✅ Truncate"); }));
    EXPECT_EQ(message(s.get()), "✅ Truncate completed: 1 succeeded, 1 failed");
    EXPECT_EQ(scalar("SELECT count(*) FROM sales.items"), "0");
    EXPECT_EQ(scalar("SELECT count(*) FROM sales.orders"), "2");
}

TEST_F(ExplorerPostgresTest, CreatingAndDroppingADatabaseSaysThatOtherConnectionsEnd) {
    auto s = open(std::nullopt);
    const QString name = uniqueName("wf_pgnew");
    s->showCreateDatabaseDialog();
    type(s.get(), "databaseNameField", name);
    EXPECT_EQ(visible<QLabel>(s.get(), "databasePreview")->text(), "CREATE DATABASE \"" + name + "\";");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return s->databases().contains(name); })) << message(s.get()).toStdString();
    EXPECT_EQ(s->activeSchema(), name);

    // Another client on the new database: the confirmation warns before it is ended.
    PostgreSQLSession other;
    ASSERT_TRUE(finish(other.connect(profileFor(name))));
    s->dropDatabase(name);
    EXPECT_TRUE(visible<QLabel>(s.get(), "dialogMessage")->text().contains("will be ended first"));
    type(s.get(), "typeNameField", name);
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !s->databases().contains(name); })) << message(s.get()).toStdString();
    EXPECT_FALSE(s->activeSchema());
    async::waitFor(other.dispose(), 5000);
    EXPECT_EQ(scalar("SELECT count(*) FROM pg_database WHERE datname = '" + name + "'"), "0");
}

} // namespace

} // namespace database_explorer_server_test

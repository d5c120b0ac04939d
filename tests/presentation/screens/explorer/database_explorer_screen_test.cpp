#include "presentation/screens/explorer/database_explorer_screen.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidgetAction>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/json.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/sqlite_session.h"
#include "platform/preferences.h"
#include "platform/window_launcher.h"
#include "presentation/screens/explorer/explorer_create_table_dialog.h"
#include "presentation/screens/explorer/explorer_overflow_row.h"
#include "presentation/screens/explorer/explorer_overview.h"
#include "presentation/screens/explorer/explorer_sidebar.h"
#include "presentation/screens/explorer/explorer_tab_bar.h"
#include "presentation/screens/explorer/explorer_table_list.h"
#include "presentation/screens/explorer/explorer_table_panel.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "presentation/screens/explorer/explorer_ui.h"
#include "presentation/screens/sql_notebook/sql_notebook_screen.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "presentation/screens/table_designer/table_designer_screen.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/route_stack.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/dialogs.h"
#include "support/loopback_peers.h"
#include "support/manual_pool_timers.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"
#include "support/test_env.h"

namespace database_explorer_screen_test {

using namespace explorertest;

namespace {

ConnectionProfile stubProfile(const QString &engine = QStringLiteral("MySQL")) {
    return ConnectionProfile(uniqueName("stub"), "Stub", engine, "db.example", 3306, "u", "");
}

// A stub that speaks what the engine's own session class would.
std::shared_ptr<StubSession> stubFor(const ConnectionProfile &profile) {
    const SqlDialect dialect = dialectForEngine(profile.engine);
    return std::make_shared<StubSession>(dialect == SqlDialect::generic ? SqlDialect::mySql : dialect);
}

// An explorer joined to a session that lists nothing: enough for the tab and saved-query
// model, which never reach the database.
class ExplorerStateTest : public testenv::PreferencesTest {
protected:
    std::unique_ptr<DatabaseExplorerScreen> open(const ConnectionProfile &profile = stubProfile()) {
        auto screen = std::make_unique<DatabaseExplorerScreen>(profile, stubFor(profile));
        screen->resize(1200, 800);
        EXPECT_TRUE(loaded(*screen));
        return screen;
    }
    static QStringList titles(const DatabaseExplorerScreen &s) {
        QStringList out;
        for (const auto &t : s.tabs()) out << t.title();
        return out;
    }
    static void openTabs(DatabaseExplorerScreen &s, const QStringList &names) {
        for (const QString &n : names) s.openTableInTab("shop", n);
    }
    Registry registry;
};

TEST_F(ExplorerStateTest, ClosingATabKeepsTheShownTabWhereItCan) {
    struct Case {
        int active, closed;
        QStringList left;
        QString shown;
    } cases[] = {
        {2, 2, {"A", "B"}, "B"},                               // the last one closes: its left neighbour shows
        {1, 0, {"B", "C"}, "B"},                               // a tab before the shown one: the same tab stays shown
        {1, 1, {"A", "C"}, "C"},                               // the shown one closes: its right neighbour shows
        {0, 2, {"A", "B"}, "A"}, {1, 7, {"A", "B", "C"}, "B"}, // outside the list: nothing
    };
    for (const Case &c : cases) {
        auto s = open();
        openTabs(*s, {"A", "B", "C"});
        s->chooseTab(c.active);
        s->closeTab(c.closed);
        EXPECT_EQ(titles(*s), c.left) << c.closed;
        EXPECT_EQ(s->tabs()[s->activeTabIndex()].title(), c.shown) << c.closed;
    }
    auto s = open();
    openTabs(*s, {"only"});
    s->closeTab(0);
    EXPECT_TRUE(s->tabs().isEmpty());
    EXPECT_EQ(s->activeTabIndex(), 0);
}

TEST_F(ExplorerStateTest, ReorderingPutsTheTabInFrontOfTheTargetAndKeepsTheShownTab) {
    struct Case {
        int active, dragged, target;
        QStringList order;
    } cases[] = {
        {0, 0, 2, {"B", "A", "C"}},
        {2, 2, 0, {"C", "A", "B"}},
        {1, 1, 1, {"A", "B", "C"}},
        {1, 0, 1, {"A", "B", "C"}},
    };
    for (const Case &c : cases) {
        auto s = open();
        openTabs(*s, {"A", "B", "C"});
        s->chooseTab(c.active);
        const QString shown = s->tabs()[c.active].title();
        s->reorderTab(c.dragged, c.target);
        EXPECT_EQ(titles(*s), c.order) << c.dragged << "->" << c.target;
        EXPECT_EQ(s->tabs()[s->activeTabIndex()].title(), shown);
    }
}

TEST_F(ExplorerStateTest, TabMenuOffersWhatAppliesAndClosesAroundTheClickedTab) {
    auto s = open();
    openTabs(*s, {"A"});
    s->showTabMenu(QPoint(10, 10), 0);
    EXPECT_FALSE(menuKeys(s.get(), "explorerTabMenu").contains("close_others"));
    closeMenus(s.get());

    openTabs(*s, {"B", "C"});
    s->showTabMenu(QPoint(10, 10), 0);
    auto entries = menuEntries(s.get(), "explorerTabMenu");
    EXPECT_EQ(entries,
              (QList<QPair<QString, bool>>{
                  {"close", true}, {"close_others", true}, {"close_left", false}, {"close_right", true}, {"close_all", true}}));
    closeMenus(s.get());
    s->showTabMenu(QPoint(10, 10), 2);
    EXPECT_FALSE(menuEntries(s.get(), "explorerTabMenu")[3].second) << "close_right on the last tab";
    closeMenus(s.get());

    s->chooseTab(2);
    s->showTabMenu(QPoint(10, 10), 1);
    ASSERT_TRUE(chooseMenu(s.get(), "explorerTabMenu", "close_left"));
    EXPECT_EQ(titles(*s), QStringList({"B", "C"}));
    EXPECT_EQ(s->activeTabIndex(), 0);

    s->applyTabMenu(0, "close_right");
    EXPECT_EQ(titles(*s), QStringList({"B"}));
    openTabs(*s, {"X", "Y"});
    s->applyTabMenu(1, "close_others");
    EXPECT_EQ(titles(*s), QStringList({"X"}));
    s->applyTabMenu(0, "close_all");
    EXPECT_TRUE(s->tabs().isEmpty());
}

TEST_F(ExplorerStateTest, TabKindsTitlesAndWhatChoosingThemSelects) {
    auto s = open();
    s->openQueryTab();
    s->openQueryTab();
    s->closeTab(0);
    s->openQueryTab(); // counts the open query tabs, so the name repeats
    s->openTableInTab("app", "public.orders");
    s->openObjectsTab("shop");
    EXPECT_EQ(titles(*s), QStringList({"Query 2", "Query 2", "orders", "shop · Objects"}));
    EXPECT_EQ(s->activeSchema(), "shop");

    // A table tab of the same name is one tab; a query tab of that name is another thing.
    s->openTableInTab("app", "Query 2");
    const int count = int(s->tabs().size());
    s->openTableInTab("app", "Query 2");
    EXPECT_EQ(s->tabs().size(), count);
    EXPECT_EQ(s->activeTabIndex(), count - 1);

    s->chooseTab(2); // a table tab of another schema does not switch
    EXPECT_EQ(s->activeSchema(), "shop");
    s->openObjectsTab("app");
    EXPECT_EQ(s->activeSchema(), "app");
    s->chooseTab(3); // the objects tab of shop switches back
    EXPECT_EQ(s->activeSchema(), "shop");
    EXPECT_EQ(s->activeTabIndex(), 3);
    s->chooseTab(2);
    EXPECT_EQ(s->activeSchema(), "shop");
    s->openObjectsTab("app");
    EXPECT_EQ(s->tabs().size(), count + 1) << "the objects tab of a schema is reused";
}

TEST_F(ExplorerStateTest, SavedQueriesReplaceByNameAndSurviveAReopen) {
    const ConnectionProfile profile = stubProfile();
    {
        auto s = open(profile);
        s->openQueryTab(std::nullopt, QString("shop"));
        const quint64 tab = s->tabs().last().key;
        EXPECT_TRUE(s->saveQueryFromTab(tab, "daily", "SELECT 1", ""));
        EXPECT_TRUE(s->saveQueryFromTab(tab, "weekly", "SELECT 7", ""));
        EXPECT_TRUE(s->saveQueryFromTab(tab, "daily", "SELECT 2", ""));
        EXPECT_TRUE(s->isCategoryExpanded("shop", "queries"));
        s->openQueryTab(std::nullopt, QString(""));
        // No schema anywhere: not saved, and the editor is told so.
        EXPECT_FALSE(s->saveQueryFromTab(s->tabs().last().key, "lost", "SELECT 0", ""));
    }
    const auto stored = Preferences::instance().getString("saved_queries_" + profile.id);
    ASSERT_TRUE(stored);
    const Json j = *json::parse(*stored);
    ASSERT_EQ(j.size(), 1u);
    ASSERT_EQ(j["shop"].size(), 2u);
    EXPECT_EQ(j["shop"][0]["name"], "weekly");
    EXPECT_EQ(j["shop"][1]["sql"], "SELECT 2");
    EXPECT_EQ(QString::fromStdString(j["shop"][1]["savedAt"].get<std::string>()).size(), 23); // local time, no zone

    auto again = open(profile);
    ASSERT_EQ(again->savedQueries().value("shop").size(), 2);
    // Opening a saved query twice shows one tab.
    const auto q = again->savedQueries().value("shop")[1];
    again->openSavedQuery("shop", q);
    again->openSavedQuery("shop", q);
    EXPECT_EQ(again->tabs().size(), 1);
    EXPECT_EQ(again->tabs()[0].title(), "daily");
    EXPECT_EQ(again->tabs()[0].sql, "SELECT 2");
}

TEST_F(ExplorerStateTest, SavedQueriesThatCannotBeReadLoadNothing) {
    const char *values[] = {
        R"({"shop":[{"name":"a","sql":"x","savedAt":"2024"},{"name":"b","sql":"y","savedAt":5}]})",
        R"({"shop":{"name":"a"}})",
        "not json",
    };
    for (const char *v : values) {
        const ConnectionProfile profile = stubProfile();
        Preferences::instance().setString("saved_queries_" + profile.id, QString::fromUtf8(v));
        auto s = open(profile);
        EXPECT_TRUE(s->savedQueries().isEmpty()) << v;
    }
}

TEST_F(ExplorerStateTest, CreateObjectTemplatesOpenAsNamedQueryTabs) {
    auto s = open();
    s->openCreateObjectTab("shop", "views");
    s->openCreateObjectTab("shop", "nothing");
    ASSERT_EQ(s->tabs().size(), 2);
    EXPECT_EQ(s->tabs()[0].title(), "New View");
    EXPECT_TRUE(s->tabs()[0].sql->contains("`shop`.`view_name`"));
    EXPECT_EQ(s->tabs()[1].title(), "New nothing");
    EXPECT_EQ(s->tabs()[1].sql, "-- Template tidak tersedia");
    EXPECT_EQ(s->activeTabIndex(), 1);
}

// The session's class decides: a CockroachDB profile gets a PostgreSQL session (no character
// sets, the PostgreSQL note).
TEST_F(ExplorerStateTest, CreateDatabaseDialogFollowsTheSession) {
    struct Case {
        QString engine;
        bool charsets, pgNote;
        QString preview;
    } cases[] = {
        {"MariaDB", true, false, "CREATE DATABASE `app`\n  CHARACTER SET utf8mb4\n  COLLATE utf8mb4_unicode_ci;"},
        {"SQLite", true, false, "CREATE DATABASE `app`\n  CHARACTER SET utf8mb4\n  COLLATE utf8mb4_unicode_ci;"},
        {"CockroachDB", false, true, "CREATE DATABASE \"app\";"},
        {"PostgreSQL", false, true, "CREATE DATABASE \"app\";"},
        {"MongoDB", false, false, "CREATE DATABASE \"app\";"},
    };
    for (const Case &c : cases) {
        auto s = open(stubProfile(c.engine));
        s->show();
        s->showCreateDatabaseDialog();
        EXPECT_EQ(visible<QWidget>(s.get(), "charsetChip_utf8mb4") != nullptr, c.charsets) << c.engine.toStdString();
        EXPECT_EQ(visible<QWidget>(s.get(), "pgEncodingNote") != nullptr, c.pgNote) << c.engine.toStdString();
        EXPECT_FALSE(visible<QLabel>(s.get(), "databasePreview")) << "no preview before a name is typed";
        type(s.get(), "databaseNameField", "app");
        EXPECT_EQ(visible<QLabel>(s.get(), "databasePreview")->text(), c.preview) << c.engine.toStdString();
        if (c.charsets) {
            ASSERT_TRUE(click(s.get(), "charsetChip_ascii"));
            auto *box = visible<QComboBox>(s.get(), "collationBox");
            EXPECT_EQ(box->currentText(), "ascii_general_ci");
            EXPECT_EQ(box->count(), 2);
        }
        type(s.get(), "databaseNameField", " app");
        EXPECT_FALSE(button(s.get(), "dialogConfirm")->isEnabled()) << "a leading blank is not a valid name";
    }
}

// The header at the widths a window has: the title elides inside its room (a file path keeps
// its case), the actions keep whole labels or move to the "more" menu; nothing overlaps.
TEST_F(ExplorerStateTest, TheHeaderFitsWideAndNarrowWindows) {
    ConnectionProfile sqlite(uniqueName("lite"), "Chinook", "SQLite", "/home/Dev/Samples/Chinook_Sqlite.db", 0, "", "");
    const struct {
        ConnectionProfile profile;
        QString titleEnd;
    } profiles[] = {{sqlite, "/home/Dev/Samples/Chinook_Sqlite.db"}, {stubProfile("MySQL"), "DB.EXAMPLE:3306"}};
    for (const auto &p : profiles) {
        auto s = open(p.profile);
        s->show();
        ASSERT_TRUE(finish(s->setActiveSchema("main")));
        auto *bar = s->findChild<QWidget *>("explorerTopBar");
        ASSERT_NE(bar, nullptr);
        auto *title = static_cast<ElidedLabel *>(s->findChild<QLabel *>("topBarTitle"));
        ASSERT_NE(title, nullptr);
        EXPECT_TRUE(title->fullText().endsWith(p.titleEnd)) << title->fullText().toStdString();
        for (int width : {1280, 700}) {
            s->resize(width, 800);
            QCoreApplication::processEvents();
            QList<QWidget *> shown{title};
            for (QAbstractButton *b : bar->findChildren<QAbstractButton *>())
                if (b->isVisible()) shown << b;
            for (int i = 0; i < shown.size(); ++i) {
                const QRect r(shown[i]->mapTo(bar, QPoint(0, 0)), shown[i]->size());
                EXPECT_TRUE(bar->rect().contains(r)) << width << " " << shown[i]->objectName().toStdString();
                if (auto *b = qobject_cast<QAbstractButton *>(shown[i]); b && !b->text().isEmpty()) {
                    EXPECT_GE(b->width(), b->sizeHint().width()) << width << " " << b->objectName().toStdString();
                }
                for (int j = i + 1; j < shown.size(); ++j) {
                    const QRect other(shown[j]->mapTo(bar, QPoint(0, 0)), shown[j]->size());
                    EXPECT_FALSE(r.intersects(other))
                        << width << " " << shown[i]->objectName().toStdString() << " / " << shown[j]->objectName().toStdString();
                }
            }
            const bool titleCut = title->text() != title->fullText();
            EXPECT_TRUE(!titleCut || title->text().endsWith(QChar(0x2026))) << "cut with an ellipsis";
            auto *chips = s->findChild<ExplorerOverflowRow *>("topBarChips");
            ASSERT_NE(chips, nullptr);
            if (width == 700) {
                EXPECT_FALSE(chips->overflowed().isEmpty()) << "the narrow bar gives some actions to the menu";
            }
        }
    }
}

// A failed connect shows the server's whole message, every line of it in view.
TEST_F(ExplorerStateTest, AConnectionErrorShowsTheWholeMessage) {
    ConnectionProfile down(uniqueName("down"), "Down", "MariaDB", "127.0.0.1", testpeers::closedPort(), "u", "");
    auto s = std::make_unique<DatabaseExplorerScreen>(down);
    for (int width : {1200, 700}) {
        s->resize(width, 800);
        s->show();
        ASSERT_TRUE(loaded(*s));
        QCoreApplication::processEvents();
        auto *text = visible<QLabel>(s.get(), "explorerErrorText");
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().startsWith("Error 2002 (HY000): ")) << text->text().toStdString();
        EXPECT_GT(text->text().size(), QString("Error 2002 (HY000): ").size()) << "the server's words follow the number";
        EXPECT_GE(text->height(), text->heightForWidth(text->width())) << width << ": no line of it is cut";
    }
    evict(down.id);
}

TEST_F(ExplorerStateTest, MongoProfilesGetNoQueryEntries) {
    auto s = open(stubProfile("MongoDB"));
    s->show();
    EXPECT_FALSE(visible<QWidget>(s.get(), "topBarQuery"));
    EXPECT_FALSE(visible<QWidget>(s.get(), "topBarExport")) << "no schema yet: no schema actions";
    s->showSchemaMenuAt(QPoint(5, 5), "app");
    EXPECT_EQ(menuKeys(s.get(), "explorerSchemaMenu"),
              QStringList({"objects", "export", "import", "copy_name", "refresh", "drop"}));
    ASSERT_TRUE(chooseMenu(s.get(), "explorerSchemaMenu", "copy_name"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "app");
    EXPECT_EQ(message(s.get()), "Copied: app");
    s->showSchemaSheet("app");
    auto *sheet = visible<ExplorerUi::Sheet>(s.get(), "explorerSchemaSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->keys(), QStringList({"open", "export_sql", "import_sql", "refresh", "drop"}));
    sheet->choose("open");
    EXPECT_TRUE(s->expandedSchemas().contains("app")) << "the sheet closes and then runs the entry";
    EXPECT_FALSE(visible<QWidget>(s.get(), "explorerSchemaSheet"));

    auto sql = open(stubProfile("MySQL"));
    sql->show();
    EXPECT_TRUE(visible<QWidget>(sql.get(), "topBarQuery"));
    sql->showSchemaMenuAt(QPoint(5, 5), "app");
    EXPECT_EQ(menuKeys(sql.get(), "explorerSchemaMenu"), QStringList({"objects", "query", "schema_compare", "data_compare",
                                                                      "export", "import", "copy_name", "refresh", "drop"}));
    ASSERT_TRUE(chooseMenu(sql.get(), "explorerSchemaMenu", "query"));
    ASSERT_EQ(sql->tabs().size(), 1);
    EXPECT_TRUE(sql->tabs()[0].isQuery);
    EXPECT_EQ(sql->tabs()[0].schema, "app");
}

// The schema menu's key hints are the keys the screen binds: each chord shown, pressed on the
// screen, does what its entry does for the schema in use.
TEST_F(ExplorerStateTest, TheSchemaMenuShowsTheKeysThatWork) {
    auto s = open(stubProfile("MySQL"));
    s->show();
    QApplication::setActiveWindow(s.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get(), 3000));
    s->openObjectsTab("shop");
    ASSERT_EQ(s->activeSchema(), "shop");
    s->showSchemaMenuAt(QPoint(5, 5), "shop");
    auto *menu = visible<QMenu>(s.get(), "explorerSchemaMenu");
    ASSERT_TRUE(menu);
    QHash<QString, QString> hints;
    for (QAction *a : menu->actions()) {
        auto *row = qobject_cast<QWidgetAction *>(a) ? static_cast<QWidgetAction *>(a)->defaultWidget() : nullptr;
        if (!row) continue;
        for (auto *l : row->findChildren<QLabel *>())
            if (l->text().startsWith("Ctrl") || l->text().contains(u'⌘')) hints[a->data().toString()] = l->text();
    }
    menu->close();
    EXPECT_EQ(hints, (QHash<QString, QString>{{"query", "Ctrl+Y"}, {"refresh", "Ctrl+R"}}));

    const int before = int(s->tabs().size());
    const QKeySequence newQuery = QKeySequence::fromString(hints.value("query"));
    ASSERT_EQ(newQuery.count(), 1);
    s->setFocus();
    QTest::keyClick(s.get(), newQuery[0].key(), newQuery[0].keyboardModifiers());
    ASSERT_EQ(int(s->tabs().size()), before + 1);
    EXPECT_TRUE(s->tabs().last().isQuery);
    EXPECT_EQ(s->tabs().last().schema, "shop");
}

TEST_F(ExplorerStateTest, PopOutStartsACompactWindowOfTheProfileOrSaysWhyNot) {
    const ConnectionProfile profile = stubProfile();
    auto s = open(profile);
    s->show();
    QStringList arguments;
    WindowLauncher::setStarter([&](const WindowLauncher::StartRequest &r) {
        arguments = r.arguments;
        return true;
    });
    ASSERT_TRUE(click(s.get(), "topBarPopOut"));
    ASSERT_TRUE(waitUntil([&] { return !arguments.isEmpty(); }));
    EXPECT_TRUE(arguments.contains("--view=db_explorer"));
    EXPECT_TRUE(arguments.contains("--compact"));
    EXPECT_TRUE(arguments.contains("--profile=" + profile.id));

    WindowLauncher::setStarter([](const WindowLauncher::StartRequest &) { return false; });
    auto failed = s->popOut();
    ASSERT_TRUE(finish(failed));
    EXPECT_FALSE(failed.result());
    EXPECT_EQ(message(s.get()), "Pop-out failed — make sure the app runs from the .app bundle");
    WindowLauncher::setStarter({});
}

TEST_F(ExplorerStateTest, PagesGoOnTheRouteStackThatHoldsTheExplorer) {
    auto *screen = new DatabaseExplorerScreen(stubProfile(), std::make_shared<StubSession>());
    RouteStack stack(screen);
    stack.resize(1000, 700);
    stack.show();
    ASSERT_TRUE(loaded(*screen));
    screen->openNotebookForDatabase("shop");
    ASSERT_EQ(stack.depth(), 2);
    EXPECT_TRUE(qobject_cast<SqlNotebookScreen *>(stack.top()));
    EXPECT_FALSE(screen->topPage());
    ASSERT_TRUE(click(stack.top(), "notebookBack"));
    EXPECT_EQ(stack.depth(), 1);

    // Leaving an explorer shown as a page pops it.
    auto *page = new DatabaseExplorerScreen(stubProfile(), std::make_shared<StubSession>());
    stack.push(page);
    ASSERT_EQ(stack.depth(), 2);
    ASSERT_TRUE(click(page, "topBarBack"));
    EXPECT_EQ(stack.depth(), 1);
}

// --- SQLite, end to end ---

class ExplorerSqliteTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("shop.db");
        SQLiteSession setup;
        ConnectionProfile p("setup", "setup", "SQLite", path, 0, "", "");
        QFile(path).open(QIODevice::WriteOnly);
        ASSERT_TRUE(finish(setup.connect(p)));
        for (const char *sql :
             {"CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT)",
              "CREATE TABLE orders (id INTEGER PRIMARY KEY, total REAL)", "INSERT INTO customers VALUES (1, 'a'), (2, 'b')",
              "INSERT INTO orders VALUES (1, 9.5)", "CREATE VIEW big_orders AS SELECT * FROM orders WHERE total > 5",
              "CREATE TRIGGER stamp AFTER INSERT ON orders BEGIN SELECT 1; END"})
            async::take(setup.executeRawSql(QString::fromLatin1(sql)));
        async::take(setup.dispose());
        profile = std::make_unique<ConnectionProfile>(uniqueName("sqlite"), "Shop file", "SQLite", path, 0, "", "");
    }
    void TearDown() override { evict(profile->id); }

    std::unique_ptr<DatabaseExplorerScreen> open(int width = 1200) {
        auto s = std::make_unique<DatabaseExplorerScreen>(*profile);
        s->resize(width, 800);
        s->show();
        EXPECT_TRUE(loaded(*s));
        return s;
    }
    QStringList tableNames(DatabaseExplorerScreen &s) {
        QStringList out;
        for (const Row &r : s.tables()) out << r.text("name");
        return out;
    }
    // What the file holds, asked on a connection of its own.
    QStringList fileTables() {
        SQLiteSession check;
        ConnectionProfile p("check", "check", "SQLite", path, 0, "", "");
        async::take(check.connect(p));
        QStringList out;
        for (const Row &r : async::take(check.getTables("x"))) out << r.text("name");
        async::take(check.dispose());
        return out;
    }
    qint64 rowCount(const QString &table) {
        SQLiteSession check;
        ConnectionProfile p("check", "check", "SQLite", path, 0, "", "");
        async::take(check.connect(p));
        const Rows rows = async::take(check.queryData("SELECT COUNT(*) AS n FROM \"" + table + "\""));
        async::take(check.dispose());
        return rows.value(0).text("n").toLongLong();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<ConnectionProfile> profile;
    Registry registry;
};

TEST_F(ExplorerSqliteTest, OpensListsRegistersAndSelectsOnlyWhenAsked) {
    auto s = open();
    EXPECT_FALSE(s->error()) << s->error()->toStdString();
    EXPECT_EQ(s->databases(), QStringList({"shop.db"}));
    EXPECT_FALSE(s->activeSchema());
    ASSERT_TRUE(registry.sessions().getByProfileId(profile->id));
    EXPECT_EQ(registry.sessions().getByProfileId(profile->id)->session, s->session());
    auto *overview = s->findChild<ExplorerOverview *>();
    EXPECT_EQ(overview->findChild<QLabel *>("tablesCardTitle")->text(), "SELECT A SCHEMA");

    // The schemas card picks the schema, and only then are the tables listed.
    overview->chooseSchema("shop.db");
    ASSERT_TRUE(waitUntil([&] { return !s->loadingTables(); }));
    EXPECT_EQ(tableNames(*s), QStringList({"customers", "orders"}));
    EXPECT_EQ(registry.sessions().getByProfileId(profile->id)->selectedSchema, "shop.db");
    // A wide window with a schema and no tab shows the table list panel.
    auto *panel = s->findChild<ExplorerTablePanel *>("explorerTablePanel");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->grid()->count(), 2);
    // SQLite lists no counts: "-" rows and no size.
    EXPECT_EQ(s->tables()[0].text("rows"), "-");
    EXPECT_FALSE(s->tables()[0].contains("size"));
}

TEST_F(ExplorerSqliteTest, CreateRenameTruncateAndDropAQuotedTableThroughItsDialogs) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    const QString odd = "it's a \"quoted\" table";

    s->showCreateTableDialog();
    auto *dialog = visible<ExplorerCreateTableDialog>(s.get(), "explorerCreateTableDialog");
    ASSERT_TRUE(dialog);
    dialog->nameField()->setText(odd);
    dialog->applyPreset("basic");
    EXPECT_TRUE(dialog->previewText().startsWith("CREATE TABLE \"it's a \"\"quoted\"\" table\" (\n"
                                                 "  \"id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"))
        << dialog->previewText().toStdString();
    ASSERT_TRUE(click(dialog, "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !visible<QWidget>(s.get(), "explorerCreateTableDialog"); }));
    ASSERT_TRUE(waitUntil([&] { return tableNames(*s).contains(odd); }));
    EXPECT_EQ(message(s.get()), "✅ Table \"" + odd + "\" created successfully!");
    EXPECT_FALSE(s->tabs().size()) << "the new table is not opened";

    // Rename through the row menu of the grid.
    s->showGridRowMenu(QPoint(5, 5), odd);
    ASSERT_TRUE(chooseMenu(s.get(), "explorerGridRowMenu", "rename"));
    type(s.get(), "renameField", "  renamed one  ");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return tableNames(*s).contains("renamed one"); }));
    EXPECT_EQ(message(s.get()), "✅ Table renamed: " + odd + " → renamed one");

    // Truncate (SQLite empties with DELETE) and drop, each confirmed.
    async::take(s->session()->executeRawSql("INSERT INTO \"renamed one\" (name) VALUES ('x')"));
    s->handleTableAction("renamed one", "truncate");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()) == "✅ Truncate Table completed"; }));
    EXPECT_EQ(rowCount("renamed one"), 0);

    s->handleTableAction("renamed one", "drop");
    auto *confirm = button(s.get(), "dialogConfirm");
    ASSERT_TRUE(confirm);
    type(s.get(), "typeNameField", "Renamed one");
    EXPECT_FALSE(confirm->isEnabled()) << "letter case counts";
    type(s.get(), "typeNameField", " renamed one ");
    EXPECT_TRUE(confirm->isEnabled());
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return !tableNames(*s).contains("renamed one"); }));
    EXPECT_EQ(fileTables(), QStringList({"customers", "orders"}));
}

TEST_F(ExplorerSqliteTest, RenamingToTheSameNameOrBlanksSendsNothing) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    for (const QString &typed : {QString("orders"), QString("   ")}) {
        s->renameTable("shop.db", "orders");
        type(s.get(), "renameField", typed);
        ASSERT_TRUE(click(s.get(), "dialogConfirm"));
        QCoreApplication::processEvents();
        EXPECT_FALSE(visible<QWidget>(s.get(), "explorerRenameDialog"));
    }
    EXPECT_EQ(fileTables(), QStringList({"customers", "orders"}));
}

TEST_F(ExplorerSqliteTest, TemplatesCopiedFromTheTableMenu) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    // The menus of a listed table, each with its own entries.
    s->showGridRowMenu(QPoint(5, 5), "orders");
    EXPECT_EQ(menuKeys(s.get(), "explorerGridRowMenu"),
              QStringList({"rename", "copy_insert", "copy_update", "copy_select", "transfer", "codegen", "db_chat", "dbi",
                           "truncate", "delete_rows", "drop"}));
    closeMenus(s.get());
    s->showCardRowMenu(QPoint(5, 5), "orders");
    EXPECT_EQ(menuKeys(s.get(), "explorerCardRowMenu"),
              QStringList({"rename", "open_sql", "copy_create", "truncate", "delete_rows", "drop"}));
    closeMenus(s.get());
    s->showTableContextMenu(QPoint(5, 5), "orders");
    EXPECT_EQ(menuKeys(s.get(), "explorerTableMenu").mid(0, 4), QStringList({"open", "design", "rename", "copy_insert"}));
    EXPECT_EQ(menuKeys(s.get(), "explorerTableMenu").size(), 14);
    closeMenus(s.get());
    struct Case {
        QString key, clipboard, message;
    } cases[] = {
        {"copy_select", "SELECT * FROM \"orders\" LIMIT 100;", "✅ SELECT * copied to clipboard"},
        {"copy_insert", "INSERT INTO \"orders\" (\"id\", \"total\")\nVALUES (?, ?);", "✅ INSERT template copied (2 columns)"},
        {"copy_update", "UPDATE \"orders\"\nSET \"id\" = ?,\n  \"total\" = ?\nWHERE \"id\" = ?;",
         "✅ UPDATE template copied (2 columns)"},
        {"copy_create", "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'orders';",
         "CREATE TABLE query copied to clipboard"},
    };
    for (const Case &c : cases) {
        QGuiApplication::clipboard()->clear();
        s->showTableContextMenu(QPoint(5, 5), "orders");
        ASSERT_TRUE(chooseMenu(s.get(), "explorerTableMenu", c.key));
        ASSERT_TRUE(waitUntil([&] { return message(s.get()) == c.message; })) << message(s.get()).toStdString();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
    }
}

TEST_F(ExplorerSqliteTest, BulkTruncateGoesPastAMissingTableAndCounts) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    async::take(s->session()->executeRawSql("CREATE TABLE gone (x)"));
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    s->setSelectionMode(true);
    for (const char *t : {"customers", "gone", "orders"}) s->toggleTableSelected(t);
    async::take(s->session()->executeRawSql("DROP TABLE gone")); // vanishes behind the explorer's back

    // Cancelling changes nothing.
    s->bulkTruncate();
    auto *dialog = visible<QWidget>(s.get(), "explorerBulkDialog");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(visible<QLabel>(dialog, "dialogTitle")->text(), "Truncate 3 Tables");
    ASSERT_TRUE(click(dialog, "dialogCancel"));
    EXPECT_EQ(s->selectedTables().size(), 3);
    EXPECT_TRUE(s->selectionMode());

    s->bulkTruncate();
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).startsWith("✅ Truncate"); }));
    EXPECT_EQ(message(s.get()), "✅ Truncate completed: 2 succeeded, 1 failed");
    EXPECT_EQ(rowCount("customers"), 0);
    EXPECT_EQ(rowCount("orders"), 0);
    EXPECT_TRUE(s->selectedTables().isEmpty());
    EXPECT_FALSE(s->selectionMode());
}

TEST_F(ExplorerSqliteTest, BulkDropAsksForTheSchemaNameExactly) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    s->setSelectionMode(true);
    s->toggleTableSelected("orders");
    s->bulkDropTables();
    auto *confirm = button(s.get(), "dialogConfirm");
    ASSERT_TRUE(confirm);
    EXPECT_FALSE(confirm->isEnabled());
    type(s.get(), "typeNameField", "SHOP.DB");
    EXPECT_FALSE(confirm->isEnabled());
    type(s.get(), "typeNameField", "  shop.db ");
    ASSERT_TRUE(confirm->isEnabled());
    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).startsWith("✅ Drop"); }));
    EXPECT_EQ(message(s.get()), "✅ Drop completed: 1 succeeded");
    EXPECT_EQ(fileTables(), QStringList({"customers"}));
}

TEST_F(ExplorerSqliteTest, CreateDatabaseMakesAFileAndDropIsRefusedWithTheSessionsReason) {
    auto s = open();
    s->showCreateDatabaseDialog();
    auto *create = button(s.get(), "dialogConfirm");
    ASSERT_TRUE(create);
    type(s.get(), "databaseNameField", "1bad");
    EXPECT_FALSE(create->isEnabled());
    EXPECT_FALSE(visible<QLabel>(s.get(), "databaseNameValidity")->property("valid").toBool());
    type(s.get(), "databaseNameField", "archive_2024");
    ASSERT_TRUE(create->isEnabled());
    // SQLite profiles are offered the character sets too; the session does not use them.
    EXPECT_TRUE(visible<QWidget>(s.get(), "charsetChip_ascii"));
    create->click();
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).contains("created successfully"); }));
    EXPECT_TRUE(QFile::exists(dir.filePath("archive_2024.sqlite")));
    EXPECT_EQ(s->activeSchema(), "archive_2024");

    s->dropDatabase("shop.db");
    type(s.get(), "typeNameField", "shop.db");
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return message(s.get()).startsWith("❌"); }));
    EXPECT_EQ(message(s.get()), "❌ Failed to drop: Gunakan file manager untuk menghapus file database SQLite");
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(button(s.get(), "dialogConfirm")) << "the confirmation stays open after a failure";
}

TEST_F(ExplorerSqliteTest, SidebarTreeLoadsCategoriesOnceAndOpensWhatTheyHold) {
    auto s = open(700); // narrow: the sidebar is the drawer
    s->openDrawer();
    auto *tree = s->findChild<ExplorerSidebar *>()->tree();
    int row = tree->find(ExplorerTree::Kind::schema, "shop.db");
    ASSERT_GE(row, 0);
    tree->click(row, ExplorerTree::Part::row, {});
    EXPECT_FALSE(s->isDrawerOpen()) << "a narrow tap closes the drawer";
    EXPECT_EQ(s->activeSchema(), "shop.db");
    ASSERT_TRUE(waitUntil([&] { return s->schemaTables().contains("shop.db"); }));
    EXPECT_TRUE(s->tabs().isEmpty()) << "narrow windows open no objects tab";
    // SQLite has no events category.
    EXPECT_LT(tree->find(ExplorerTree::Kind::category, "shop.db", {}, "events"), 0);

    s->toggleCategory("shop.db", "views");
    s->toggleCategory("shop.db", "triggers");
    ASSERT_TRUE(waitUntil(
        [&] { return s->categoryRows("shop.db", "triggers").has_value() && s->categoryRows("shop.db", "views").has_value(); }));
    tree->rebuild();
    const int view = tree->find(ExplorerTree::Kind::object, "shop.db", "big_orders", "views");
    ASSERT_GE(view, 0);
    tree->click(view, ExplorerTree::Part::row, {});
    tree->click(view, ExplorerTree::Part::row, {});
    ASSERT_EQ(s->tabs().size(), 2) << "each tap on a view opens a query tab";
    EXPECT_EQ(s->tabs()[0].sql, "SELECT * FROM \"big_orders\"");
    EXPECT_GE(tree->find(ExplorerTree::Kind::object, "shop.db", "stamp", "triggers"), 0);

    // A cached category is not asked again until it is refreshed.
    async::take(s->session()->executeRawSql("CREATE VIEW v2 AS SELECT 1"));
    s->toggleCategory("shop.db", "views");
    s->toggleCategory("shop.db", "views");
    QCoreApplication::processEvents();
    EXPECT_EQ(s->categoryRows("shop.db", "views")->size(), 1);
    ASSERT_TRUE(finish(s->refreshCategory("shop.db", "views")));
    EXPECT_EQ(s->categoryRows("shop.db", "views")->size(), 2);
}

TEST_F(ExplorerSqliteTest, WidthDecidesBetweenOverviewPanelAndTabs) {
    auto s = open(801);
    auto *body = s->findChild<QWidget *>("explorerBody");
    auto *panel = s->findChild<QWidget *>("explorerTablePanel");
    auto *tabs = s->findChild<QWidget *>("explorerTabBar");
    EXPECT_TRUE(body->isVisible()) << "wide without a schema: the overview";
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    EXPECT_TRUE(panel->isVisible());
    s->openTableInTab("shop.db", "orders");
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_FALSE(panel->isVisible());
    auto *data = qobject_cast<TableDataScreen *>(s->tabContent(s->tabs().last().key));
    ASSERT_TRUE(data) << "a table tab holds the table's data screen";
    EXPECT_TRUE(data->isEmbedded());
    EXPECT_EQ(data->table(), "orders");
    EXPECT_TRUE(data->isVisible());
    s->resize(800, 800); // exactly 800 counts as narrow
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs->isVisible());
    EXPECT_TRUE(body->isVisible());
    EXPECT_FALSE(s->findChild<ExplorerSidebar *>()->isVisible()) << "the sidebar moves into the drawer";

    // Narrow: opening a table pushes its page instead of a tab.
    const auto before = s->tabs().size();
    s->handleTableAction("customers", "open");
    auto *page = qobject_cast<TableDataScreen *>(s->topPage());
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->isEmbedded());
    EXPECT_EQ(page->database(), "shop.db");
    EXPECT_EQ(page->table(), "customers");
    EXPECT_EQ(s->tabs().size(), before);
    s->topPage()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(s->topPage());
}

TEST_F(ExplorerSqliteTest, TreeMenusArePopupsWhenWideAndSheetsWhenNarrow) {
    for (int width : {800, 801}) {
        auto s = open(width);
        ASSERT_TRUE(finish(s->loadTables("shop.db")));
        auto *tree = s->findChild<ExplorerSidebar *>()->tree();
        if (width > 800)
            ASSERT_TRUE(finish(s->selectSchema("shop.db")));
        else
            ASSERT_TRUE(finish(s->toggleSchemaExpand("shop.db")));
        s->toggleCategory("shop.db", "tables");
        const int row = tree->find(ExplorerTree::Kind::table, "shop.db", "orders");
        ASSERT_GE(row, 0) << width;
        tree->click(row, ExplorerTree::Part::more, {});
        const bool popup = visible<QMenu>(s.get(), "explorerSidebarTableMenu") != nullptr;
        const bool sheet = visible<QWidget>(s.get(), "explorerTableSheet") != nullptr;
        EXPECT_EQ(popup, width > 800) << width;
        EXPECT_EQ(sheet, width <= 800) << width;
        if (popup) {
            EXPECT_EQ(menuKeys(s.get(), "explorerSidebarTableMenu").size(), 15);
            ASSERT_TRUE(chooseMenu(s.get(), "explorerSidebarTableMenu", "browse"));
            EXPECT_TRUE(s->tabs().last().isTable()) << "Browse Data opens a tab in a wide window";
        } else {
            auto *sh = visible<ExplorerUi::Sheet>(s.get(), "explorerTableSheet");
            EXPECT_EQ(sh->keys().size(), 11) << "no transfer, code, chat or BI entries in the sheet";
            sh->choose("browse");
            ASSERT_TRUE(s->topPage()) << "Browse Data opens the data page";
        }
        // A long press on a schema opens its sheet only in a narrow window.
        tree->longPress(tree->find(ExplorerTree::Kind::schema, "shop.db"), {});
        EXPECT_EQ(visible<QWidget>(s.get(), "explorerSchemaSheet") != nullptr, width <= 800) << width;
    }
}

TEST_F(ExplorerSqliteTest, ASwitchOfThemeRebuildsTheViewsAndKeepsTheWork) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    s->openObjectsTab("shop.db");
    s->openQueryTab(QString("SELECT 1"));
    QPointer<QWidget> query = s->tabContent(s->tabs().last().key);
    QPointer<QWidget> objects = s->tabContent(s->tabs().first().key);
    QPointer<QWidget> sidebar = s->findChild<ExplorerSidebar *>();
    const bool dark = AppTheme::isDark();
    AppTheme::apply(!dark);
    const bool rebuilt = waitUntil([&] { return sidebar.isNull(); }, 5000);
    AppTheme::apply(dark);
    ASSERT_TRUE(rebuilt);
    EXPECT_TRUE(objects.isNull()) << "the object list is the explorer's own view";
    EXPECT_FALSE(query.isNull()) << "another tool's content keeps its state";
    EXPECT_EQ(s->tabs().size(), 2);
    EXPECT_EQ(s->activeSchema(), "shop.db");
    auto *panel = qobject_cast<ExplorerTablePanel *>(s->tabContent(s->tabs().first().key));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->grid()->count(), 2);
    EXPECT_GE(s->findChild<ExplorerSidebar *>()->tree()->find(ExplorerTree::Kind::schema, "shop.db"), 0);
}

TEST_F(ExplorerSqliteTest, TablesCardSelectModeAndBulkBar) {
    auto s = open(700);
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    auto *overview = s->findChild<ExplorerOverview *>();
    auto *bar = overview->findChild<QWidget *>("bulkActionBar");
    auto *selectAll = overview->findChild<QAbstractButton *>("tablesCardSelectAll");
    ASSERT_TRUE(click(overview, "tablesCardSelectMode"));
    EXPECT_TRUE(s->selectionMode());
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(visible<QWidget>(overview, "tablesCardExport")) << "select mode hides export and import";

    // A tap on a row toggles it in select mode and opens nothing.
    auto *rows = overview->tableRows();
    rows->activate(0, ExplorerTableList::Part::row, {});
    EXPECT_EQ(s->selectedTables(), QStringList({"customers"}));
    EXPECT_FALSE(s->topPage());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(selectAll->property("state").toString(), "some");
    selectAll->click();
    EXPECT_EQ(s->selectedTables().size(), 2);
    EXPECT_EQ(selectAll->property("state").toString(), "all");
    selectAll->click();
    EXPECT_TRUE(s->selectedTables().isEmpty());

    rows->activate(1, ExplorerTableList::Part::row, {});
    ASSERT_TRUE(click(overview, "bulkClear"));
    EXPECT_TRUE(s->selectionMode()) << "Clear keeps select mode";
    EXPECT_FALSE(bar->isVisible());
    rows->activate(1, ExplorerTableList::Part::row, {});
    ASSERT_TRUE(click(overview, "tablesCardSelectMode")); // DONE
    EXPECT_FALSE(s->selectionMode());
    EXPECT_TRUE(s->selectedTables().isEmpty());

    // Outside select mode a row opens its table's page.
    rows->activate(1, ExplorerTableList::Part::row, {});
    ASSERT_TRUE(s->topPage());
    s->topPage()->close();
}

// The count and the bulk actions name only tables still listed: a table gone on reload leaves
// the selection, so no stale "2 selected" and no truncate of a table not shown.
TEST_F(ExplorerSqliteTest, TheSelectionKeepsOnlyListedTables) {
    auto s = open(700);
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    auto *overview = s->findChild<ExplorerOverview *>();
    s->setSelectionMode(true);
    for (const char *t : {"customers", "orders"}) s->toggleTableSelected(t);
    EXPECT_EQ(overview->findChild<QLabel *>("bulkSelectedCount")->text(), "2 selected");

    async::take(s->session()->executeRawSql("DROP VIEW big_orders"));
    async::take(s->session()->executeRawSql("DROP TABLE orders"));
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    EXPECT_EQ(s->selectedTables(), QStringList({"customers"}));
    EXPECT_EQ(overview->findChild<QLabel *>("bulkSelectedCount")->text(), "1 selected");

    s->toggleTableSelected("customers");
    EXPECT_FALSE(overview->findChild<QWidget *>("bulkActionBar")->isVisible());
}

TEST_F(ExplorerSqliteTest, GridSearchSelectAllAndEmptyStates) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    auto *panel = s->findChild<ExplorerTablePanel *>("explorerTablePanel");
    panel->searchField()->setText("CUST");
    EXPECT_EQ(s->tableSearch(), "cust");
    EXPECT_EQ(panel->grid()->count(), 1);
    EXPECT_EQ(panel->findChild<QLabel *>("tablePanelCount")->text(), "2 tables") << "the badge ignores the search";

    ASSERT_TRUE(click(panel, "tableGridSelect"));
    s->toggleTableSelected("orders"); // hidden by the search
    auto *selectAll = panel->findChild<QAbstractButton *>("tableGridSelectAll");
    EXPECT_EQ(selectAll->property("state").toString(), "some");
    EXPECT_EQ(selectAll->text(), "Select All");
    selectAll->click();
    EXPECT_EQ(s->selectedTables(), QStringList({"orders", "customers"}));
    EXPECT_EQ(selectAll->text(), "Deselect All");
    selectAll->click();
    EXPECT_TRUE(s->selectedTables().isEmpty()) << "deselect clears the hidden ones too";

    panel->searchField()->setText("zzz");
    EXPECT_TRUE(visible<QLabel>(panel, "tableGridNoMatchText"));
    EXPECT_EQ(visible<QLabel>(panel, "tableGridNoMatchText")->text(), "No matching table \"zzz\"");

    // Loading another schema's tables empties the search.
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    EXPECT_EQ(panel->searchField()->text(), "");
    async::take(s->session()->executeRawSql("DROP VIEW big_orders"));
    async::take(s->session()->executeRawSql("DROP TABLE orders"));
    async::take(s->session()->executeRawSql("DROP TABLE customers"));
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    EXPECT_TRUE(visible<QWidget>(panel, "tablePanelEmpty"));
    EXPECT_FALSE(panel->searchField()->isVisible());
    EXPECT_EQ(panel->findChild<QLabel *>("tablePanelCount")->text(), "0 tables");
}

TEST_F(ExplorerSqliteTest, CreateTableDialogChecksBeforeItRunsAndKeepsItsRowsOnFailure) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    s->showCreateTableDialog();
    auto *d = visible<ExplorerCreateTableDialog>(s.get(), "explorerCreateTableDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->previewText(), "-- Masukkan nama tabel terlebih dahulu");
    EXPECT_FALSE(button(d, "dialogConfirm")->isEnabled());
    EXPECT_FALSE(button(d, "columnRemove")->isEnabled()) << "the only row cannot be removed";

    d->nameField()->setText("things");
    d->setColumn(0, {"  ", "INT", "", true, true, false, ""});
    d->doCreate();
    EXPECT_EQ(d->errorText(), "At least 1 column is required");
    d->setColumn(0, {"label", "VARCHAR", "12)); DROP TABLE orders; --", false, false, false, ""});
    d->doCreate();
    EXPECT_TRUE(d->errorText().contains("\"label\"")) << d->errorText().toStdString();
    EXPECT_FALSE(d->isCreating());

    // A statement the file refuses: the dialog stays with its rows and the message.
    d->nameField()->setText("orders");
    d->setColumn(0, {"label", "VARCHAR", "12", false, false, false, ""});
    d->doCreate();
    ASSERT_TRUE(waitUntil([&] { return !d->isCreating(); }));
    EXPECT_TRUE(d->errorText().contains("already exists")) << d->errorText().toStdString();
    EXPECT_EQ(d->columns().size(), 1);

    d->applyPreset("uuid");
    EXPECT_EQ(d->columns().size(), 4);
    EXPECT_EQ(d->nameField()->text(), "orders") << "a template keeps the table name";
    d->nameField()->setText("people");
    d->doCreate();
    EXPECT_TRUE(d->errorText().isEmpty()) << "a new attempt clears the message";
    ASSERT_TRUE(waitUntil([&] { return fileTables().contains("people"); }));
    EXPECT_EQ(fileTables(), QStringList({"customers", "orders", "people"}));
}

// A typed table is work: the dialog's close and Cancel ask; cancel keeps it, discard closes
// without a statement, save is Create. An untouched dialog closes at once.
TEST_F(ExplorerSqliteTest, ClosingATypedCreateTableDialogAsksFirst) {
    auto s = open();
    ASSERT_TRUE(finish(s->loadTables("shop.db")));
    const struct {
        const char *name;
        const char *table; // empty: untouched
        const char *leaveBy;
        const char *answer; // null: no question
        bool closes;
        bool created;
    } cases[] = {
        {"untouched", "", "dialogCancel", nullptr, true, false},
        {"cancel", "drafts", "createTableClose", "unsavedCancel", false, false},
        {"discard", "drafts", "dialogCancel", "unsavedDiscard", true, false},
        {"save", "drafts", "createTableClose", "unsavedSave", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        s->showCreateTableDialog();
        QPointer<ExplorerCreateTableDialog> d = visible<ExplorerCreateTableDialog>(s.get(), "explorerCreateTableDialog");
        ASSERT_TRUE(d);
        d->nameField()->setText(c.table);
        EXPECT_EQ(d->hasUnsavedChanges(), *c.table != 0);
        ASSERT_TRUE(click(d, c.leaveBy));
        if (c.answer) {
            ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, c.answer, 5000));
        }
        if (c.closes) {
            ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
        } else {
            QTest::qWait(50);
            EXPECT_TRUE(d && d->isVisible());
            EXPECT_TRUE(d->hasUnsavedChanges());
            d->discardUnsavedChanges();
            ASSERT_TRUE(click(d, "dialogCancel"));
            ASSERT_TRUE(waitUntil([&] { return !d || !d->isVisible(); }));
        }
        if (c.created) {
            EXPECT_TRUE(waitUntil([&] { return fileTables().contains("drafts"); }));
        } else {
            EXPECT_FALSE(fileTables().contains("drafts"));
        }
    }
}

TEST_F(ExplorerSqliteTest, JoiningTheRegisteredSessionRestoresItsSchema) {
    auto first = open();
    ASSERT_TRUE(finish(first->loadTables("shop.db")));
    const auto entry = registry.sessions().getByProfileId(profile->id);
    ASSERT_TRUE(entry);
    first.reset(); // leaving the screen keeps the session registered
    ASSERT_TRUE(registry.sessions().getByProfileId(profile->id));

    DatabaseExplorerScreen joined(*profile, entry->session);
    joined.resize(1200, 800);
    ASSERT_TRUE(loaded(joined));
    EXPECT_TRUE(joined.fromExistingSession());
    EXPECT_EQ(joined.activeSchema(), "shop.db");
    ASSERT_TRUE(waitUntil([&] { return !joined.loadingTables(); }));
    EXPECT_EQ(joined.tables().size(), 2);
    EXPECT_TRUE(joined.findChild<QWidget *>("topBarSessionActive")->isVisibleTo(&joined));

    // A recorded schema that is no longer listed selects nothing.
    registry.sessions().updateSchema(profile->id, "gone.db");
    DatabaseExplorerScreen again(*profile, entry->session);
    ASSERT_TRUE(loaded(again));
    EXPECT_FALSE(again.activeSchema());
}

TEST_F(ExplorerSqliteTest, DisconnectAsksThenClosesTheSessionAndLeaves) {
    int left = 0;
    DatabaseExplorerScreen s(*profile, nullptr, [&] { ++left; });
    s.resize(1200, 800);
    s.show();
    ASSERT_TRUE(loaded(s));
    auto session = s.session();
    s.disconnectSession();
    EXPECT_EQ(visible<QLabel>(&s, "dialogMessage")->text(), "Session \"Shop file\" will be closed.");
    ASSERT_TRUE(click(&s, "dialogCancel"));
    EXPECT_TRUE(registry.sessions().getByProfileId(profile->id));
    EXPECT_EQ(left, 0);

    s.disconnectSession();
    ASSERT_TRUE(click(&s, "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return left == 1; }));
    EXPECT_FALSE(registry.sessions().getByProfileId(profile->id));
    EXPECT_EQ(session->state(), SessionState::disposed);
}

TEST_F(ExplorerSqliteTest, TheDesignerOfAnSqliteTableHasColumnsToDesign) {
    auto s = open();
    ASSERT_FALSE(s->databases().isEmpty());
    s->handleTableAction("orders", "design", s->databases().first());
    auto *designer = qobject_cast<TableDesignerScreen *>(s->topPage());
    ASSERT_NE(designer, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !designer->isLoading(); }));
    EXPECT_EQ(designer->dialect(), SqlDialect::sqlite);
    EXPECT_FALSE(designer->isSchemaless());
    EXPECT_EQ(designer->changes().fields.size(), 2);
    EXPECT_FALSE(designer->findChild<QLabel *>("mongoNotice")->isVisible());
}

TEST_F(ExplorerSqliteTest, AMissingFileShowsTheErrorStateAndRegistersNothing) {
    profile->host = dir.filePath("missing.db");
    auto s = open();
    ASSERT_TRUE(s->error());
    EXPECT_TRUE(s->error()->startsWith("File SQLite tidak ditemukan")) << s->error()->toStdString();
    EXPECT_TRUE(s->findChild<QWidget *>("explorerError")->isVisible());
    EXPECT_FALSE(registry.sessions().getByProfileId(profile->id));

    // Reconnect tries again; with the file in place it succeeds.
    QFile(profile->host).open(QIODevice::WriteOnly);
    // The pool keys sessions by the profile's connection fields, so the screen's profile is used.
    ASSERT_TRUE(click(s.get(), "explorerReconnect"));
    ASSERT_TRUE(waitUntil([&] { return !s->isLoading(); }));
    EXPECT_FALSE(s->error());
    EXPECT_TRUE(registry.sessions().getByProfileId(profile->id));
}

// The explorer's lease on a pool whose clock the test moves; the registry's pool is the one
// the explorer acquires from.
class ExplorerLeaseTest : public testenv::PreferencesTest {
protected:
    ExplorerLeaseTest() {
        registry.registerLazy<ActiveSessionProvider>(QStringLiteral("ActiveSessionProvider"),
                                                     [this] { return new ActiveSessionProvider(&pool); });
    }
    std::unique_ptr<DatabaseExplorerScreen> open(std::shared_ptr<BaseSession> session = nullptr) {
        auto s = std::make_unique<DatabaseExplorerScreen>(profile, std::move(session));
        s->resize(1200, 800);
        EXPECT_TRUE(loaded(*s));
        return s;
    }
    std::optional<int> holders() const { return pool.holderCount(profile.id); }
    // Lets the pool see finished disposes.
    static void settle() { QCoreApplication::processEvents(); }
    bool registered() { return registry.get<ActiveSessionProvider>().getByProfileId(profile.id).has_value(); }

    ConnectionProfile profile = stubProfile();
    std::vector<std::shared_ptr<StubSession>> made;
    std::shared_ptr<testenv::ManualPoolTimers> timers = std::make_shared<testenv::ManualPoolTimers>();
    SessionPool pool{[this](const QString &) {
                         made.push_back(std::make_shared<StubSession>());
                         return made.back();
                     },
                     timers};
    StoreRegistry registry;
};

using namespace std::chrono_literals;

TEST_F(ExplorerLeaseTest, ClosingTheExplorerGivesItsLeaseBackAndTheIdleTimeClosesTheSession) {
    auto s = open();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(s->session(), made[0]);
    EXPECT_EQ(holders(), 1);
    EXPECT_TRUE(registered());

    s.reset();
    EXPECT_EQ(holders(), 0);
    timers->advance(SessionPool::idleTimeout - 1s);
    EXPECT_EQ(made[0]->disposes, 0);
    timers->advance(1s);
    settle();
    EXPECT_EQ(made[0]->disposes, 1);
    EXPECT_EQ(pool.openSessionCount(), 0);
    EXPECT_FALSE(registered()) << "the registry no longer lists a closed session";
}

// A second explorer on the listed session (a session tab, the home card) holds it too.
TEST_F(ExplorerLeaseTest, AJoinedExplorerHoldsTheSessionUntilItClosesToo) {
    auto first = open();
    auto joined = open(first->session());
    EXPECT_TRUE(joined->fromExistingSession());
    EXPECT_FALSE(joined->lease().isNull());
    EXPECT_EQ(holders(), 2);

    first.reset();
    EXPECT_EQ(holders(), 1);
    timers->advance(1h);
    EXPECT_EQ(made[0]->disposes, 0) << "closed under the explorer still using it";
    joined.reset();
    EXPECT_EQ(holders(), 0);
    timers->advance(SessionPool::idleTimeout);
    settle();
    EXPECT_EQ(made[0]->disposes, 1);

    // A session the pool does not hold is joined without a lease.
    auto foreign = open(std::make_shared<StubSession>());
    EXPECT_TRUE(foreign->lease().isNull());
}

TEST_F(ExplorerLeaseTest, ReconnectAndDisconnectGiveBackExactlyTheLeaseTheyHeld) {
    auto s = open();
    // Another holder of the same session: its share must survive whatever the explorer does.
    const SessionLease other = *pool.share(profile.id, s->session());
    EXPECT_EQ(holders(), 2);

    ASSERT_TRUE(finish(s->reconnect()));
    ASSERT_EQ(made.size(), 2u) << "reconnect closes the session and connects afresh";
    EXPECT_EQ(made[0]->disposes, 1);
    EXPECT_EQ(holders(), 1) << "one lease on the new session, the old one given back";
    pool.release(other);
    EXPECT_EQ(holders(), 1);

    s->show();
    s->disconnectSession();
    ASSERT_TRUE(click(s.get(), "dialogConfirm"));
    ASSERT_TRUE(waitUntil([&] { return !registered(); }));
    EXPECT_GE(made[1]->disposes, 1);
    EXPECT_FALSE(holders().has_value());
    s.reset(); // nothing left to give back
    EXPECT_EQ(pool.openSessionCount(), 0);
    EXPECT_EQ(timers->running(), 0u);
}

// The acquire may finish after the screen is gone; the lease it brings goes straight back.
TEST_F(ExplorerLeaseTest, ALeaseGrantedAfterTheExplorerWentAwayIsGivenBack) {
    auto s = std::make_unique<DatabaseExplorerScreen>(profile);
    s.reset();
    ASSERT_TRUE(waitUntil([&] { return holders() == 0; }));
    EXPECT_EQ(timers->running(), 1u) << "the idle time runs";
}

} // namespace

} // namespace database_explorer_screen_test

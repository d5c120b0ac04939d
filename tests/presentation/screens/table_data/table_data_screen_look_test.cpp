// The table data screen as the explorer shows it: a table tab of a real MariaDB connection, in
// the light and the dark theme. With WF_SCREENSHOT_DIR set, each theme's window is saved there
// as a PNG for a person to look at.
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "domain/services/db/database_session.h"
#include "presentation/screens/explorer/explorer_test_support.h"
#include "presentation/screens/table_data/insert_row_dialog.h"
#include "presentation/screens/table_data/table_data_grid.h"
#include "presentation/screens/table_data/table_data_model.h"
#include "presentation/screens/table_data/table_data_screen.h"
#include "support/dialogs.h"
#include "support/test_env.h"

namespace table_data_screen_look_test {

using namespace explorertest;

namespace {

class TableDataLookTest : public testenv::PreferencesTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        WF_REQUIRE_SERVER(db, "mariadb");
        profile = std::make_unique<ConnectionProfile>(uniqueName("look"), "Local MariaDB", "MariaDB", db.host, db.port, db.user,
                                                      db.password);
        admin = std::make_unique<DatabaseSession>();
        ASSERT_TRUE(finish(admin->connect(*profile)));
        shop = uniqueName("wf_look");
        sql("CREATE DATABASE " + shop);
        sql("CREATE TABLE " + shop + ".customers (id INT PRIMARY KEY, name VARCHAR(40))");
        sql("INSERT INTO " + shop + ".customers VALUES (1, 'Andi Pratama'), (2, 'Citra Wijaya')");
        sql("CREATE TABLE " + shop +
            ".orders (id INT AUTO_INCREMENT PRIMARY KEY, customer_id INT, status VARCHAR(20), "
            "total DECIMAL(10,2), note TEXT, created_at DATETIME, "
            "FOREIGN KEY (customer_id) REFERENCES " +
            shop + ".customers (id))");
        QStringList values;
        const char *statuses[] = {"pending", "completed", "draft", "active"};
        for (int i = 1; i <= 140; ++i)
            values << QString("(%1, '%2', %3, %4, '2024-0%5-1%6 0%7:15:00')")
                          .arg(i % 7 == 0 ? QString("NULL") : QString::number(1 + i % 2))
                          .arg(statuses[i % 4])
                          .arg(1000 + i * 37.5)
                          .arg(i % 3 == 0 ? QString("NULL") : QString("'order note %1'").arg(i))
                          .arg(1 + i % 9)
                          .arg(i % 10)
                          .arg(i % 10);
        sql("INSERT INTO " + shop + ".orders (customer_id, status, total, note, created_at) VALUES " + values.join(", "));
    }
    void TearDown() override {
        AppTheme::apply(false);
        if (!profile) return;
        evict(profile->id);
        async::waitFor(admin->executeRawSql("DROP DATABASE IF EXISTS `" + shop + "`"), 10000);
        async::waitFor(admin->dispose(), 10000);
    }
    void sql(const QString &statement) {
        auto f = admin->executeRawSql(statement);
        ASSERT_TRUE(finish(f)) << statement.toStdString();
        async::take(f);
    }

    Registry registry;
    std::unique_ptr<ConnectionProfile> profile;
    std::unique_ptr<DatabaseSession> admin;
    QString shop;
};

TEST_P(TableDataLookTest, AnExplorerTabShowsTheTablesFirstPageWithEditsAndSelection) {
    const bool dark = GetParam();
    AppTheme::apply(dark);
    auto explorer = std::make_unique<DatabaseExplorerScreen>(*profile);
    explorer->resize(1280, 800);
    explorer->show();
    ASSERT_TRUE(loaded(*explorer));
    ASSERT_TRUE(finish(explorer->selectSchema(shop)));
    explorer->openTableInTab(shop, "orders");

    TableDataScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = explorer->findChild<TableDataScreen *>();
        return screen && screen->isVisible() && !screen->isLoading() && !screen->isCounting();
    })) << "the tab holds the table data screen";
    ASSERT_FALSE(screen->error()) << screen->error()->toStdString();
    EXPECT_TRUE(screen->isEmbedded()) << "a wide explorer shows tables in tabs";
    EXPECT_EQ(screen->model()->rows().size(), 100);
    EXPECT_EQ(screen->totalCount(), 140);
    EXPECT_EQ(screen->keyColumns(), QStringList{"id"});
    EXPECT_TRUE(screen->autoIncrementColumns().contains("id"));
    ASSERT_TRUE(waitUntil([&] { return screen->model()->foreignKeys().contains("customer_id"); }));

    // What a user has on screen mid-way: a filter panel, a pending edit, a pending NULL and a
    // selected row.
    screen->toggleFilterPanel();
    screen->addFilter();
    screen->model()->setPendingValue(1, "status", "shipped");
    screen->model()->setPendingValue(2, "note", QVariant());
    screen->model()->toggleRowSelection(4, false);
    EXPECT_EQ(screen->model()->changedCellCount(), 2);
    QTest::qWait(100); // layouts settle as they do between a user's clicks
    auto *rule = screen->findChild<QWidget *>("filterRule0");
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(rule->isVisible());
    EXPECT_GT(screen->findChild<QWidget *>("filterPanel")->height(), rule->height());
    const QPixmap frame = explorer->grab();
    ASSERT_FALSE(frame.isNull());

    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(frame.save(dir + (dark ? "/table-data-dark.png" : "/table-data-light.png")));
    }
    screen->discardAll();
}

TEST_P(TableDataLookTest, ANarrowExplorerOpensTheTableAsAPageWithImportAndTheSaveBar) {
    const bool dark = GetParam();
    AppTheme::apply(dark);
    auto explorer = std::make_unique<DatabaseExplorerScreen>(*profile);
    explorer->resize(760, 800);
    explorer->show();
    ASSERT_TRUE(loaded(*explorer));
    ASSERT_TRUE(finish(explorer->selectSchema(shop)));
    ASSERT_TRUE(finish(explorer->handleTableAction("orders", "open")));

    TableDataScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = explorer->findChild<TableDataScreen *>();
        return screen && screen->isVisible() && !screen->isLoading() && !screen->isCounting();
    }));
    EXPECT_FALSE(screen->isEmbedded());
    auto *import = screen->findChild<QWidget *>("importButton");
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isVisible()) << "the page layout offers the import";
    // The insert dialog over the page: every column but the generated key, filled by the chip.
    screen->showInsertDialog();
    auto *dialog = qobject_cast<InsertRowDialog *>(testdialogs::dialogNamed("insertRowDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->columns(), QStringList({"customer_id", "status", "total", "note", "created_at"}));
    dialog->generate();
    EXPECT_TRUE(QStringList({"active", "inactive", "pending", "completed", "draft", "published"})
                    .contains(dialog->field("status")->text()));
    QTest::qWait(50);
    const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        EXPECT_TRUE(dialog->grab().save(dir + (dark ? "/insert-dialog-dark.png" : "/insert-dialog-light.png")));
    }
    dialog->reject();

    screen->model()->setPendingValue(0, "total", "99.00");
    QTest::qWait(100);
    auto *title = screen->findChild<QLabel *>("tableDataTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "ORDERS");
    const QPixmap frame = explorer->grab();
    ASSERT_FALSE(frame.isNull());
    if (!dir.isEmpty()) {
        EXPECT_TRUE(frame.save(dir + (dark ? "/table-page-dark.png" : "/table-page-light.png")));
    }
    screen->discardAll();
}

class TableDataTabCloseTest : public TableDataLookTest {};

// Closing a table tab from the explorer's tab bar asks before edits are dropped.
TEST_F(TableDataTabCloseTest, ClosingATableTabWithEditsAsksFirst) {
    auto explorer = std::make_unique<DatabaseExplorerScreen>(*profile);
    explorer->resize(1280, 800);
    explorer->show();
    ASSERT_TRUE(loaded(*explorer));
    ASSERT_TRUE(finish(explorer->selectSchema(shop)));
    explorer->openTableInTab(shop, "orders");
    TableDataScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = explorer->findChild<TableDataScreen *>();
        return screen && !screen->isLoading() && !screen->isCounting();
    }));
    const int tabs = int(explorer->tabs().size());
    screen->model()->setPendingValue(0, "status", "kept");
    explorer->chooseTab(0);

    explorer->closeTab(tabs - 1);
    EXPECT_EQ(explorer->activeTabIndex(), tabs - 1) << "the table asked about comes to the front";
    QDialog *asked = testdialogs::dialogNamed("unsavedChangesDialog");
    ASSERT_NE(asked, nullptr);
    asked->reject();
    QTest::qWait(50);
    EXPECT_EQ(explorer->tabs().size(), tabs) << "dismissing keeps the tab and its edit";
    EXPECT_TRUE(screen->hasPendingChanges());

    explorer->closeTab(tabs - 1);
    ASSERT_TRUE(testdialogs::answer("unsavedChangesDialog", "dialogConfirm")); // Save & Exit
    ASSERT_TRUE(waitUntil([&] { return explorer->tabs().size() == tabs - 1; }));
    const Rows saved = async::take(admin->queryData("SELECT status FROM " + shop + ".orders ORDER BY id LIMIT 1"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first().text("status"), "kept");

    explorer->openTableInTab(shop, "orders");
    ASSERT_TRUE(waitUntil([&] {
        screen = qobject_cast<TableDataScreen *>(explorer->tabContent(explorer->tabs().last().key));
        return screen && !screen->isLoading() && !screen->isCounting();
    }));
    screen->model()->setPendingValue(0, "status", "dropped");
    explorer->closeTab(int(explorer->tabs().size()) - 1);
    ASSERT_TRUE(testdialogs::answer("unsavedChangesDialog", "dialogDiscard"));
    ASSERT_TRUE(waitUntil([&] { return explorer->tabs().size() == tabs - 1; })) << "Discard closes the tab";
}

// The tab menu's bulk closes keep a table tab with edits open and ask for it.
TEST_F(TableDataTabCloseTest, BulkClosesKeepATableTabWithEditsAndAsk) {
    auto explorer = std::make_unique<DatabaseExplorerScreen>(*profile);
    explorer->resize(1280, 800);
    explorer->show();
    ASSERT_TRUE(loaded(*explorer));
    ASSERT_TRUE(finish(explorer->selectSchema(shop)));
    explorer->openTableInTab(shop, "orders");
    TableDataScreen *screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = qobject_cast<TableDataScreen *>(explorer->tabContent(explorer->tabs().last().key));
        return screen && !screen->isLoading() && !screen->isCounting();
    }));
    const quint64 edited = explorer->tabs().last().key;
    screen->model()->setPendingValue(0, "status", "kept");
    explorer->openSavedQuery(shop, DatabaseExplorerScreen::SavedQuery{});
    const int tabs = int(explorer->tabs().size());
    ASSERT_GE(tabs, 2);

    explorer->applyTabMenu(tabs - 1, "close_all");
    QDialog *asked = testdialogs::dialogNamed("unsavedChangesDialog");
    ASSERT_NE(asked, nullptr);
    ASSERT_EQ(explorer->tabs().size(), 1) << "only the tab with edits stays";
    EXPECT_EQ(explorer->tabs().first().key, edited);
    EXPECT_EQ(explorer->activeTabIndex(), 0);
    asked->reject();
    QTest::qWait(50);
    EXPECT_TRUE(screen->hasPendingChanges());
    EXPECT_EQ(explorer->tabs().size(), 1);

    // Disconnect settles the edits first: the table asks, the session stays.
    EXPECT_EQ(explorer->unsavedTableTabs(), 1);
    explorer->disconnectSession();
    QDialog *again = testdialogs::dialogNamed("unsavedChangesDialog");
    ASSERT_NE(again, nullptr);
    again->reject();
    QTest::qWait(50);
    EXPECT_TRUE(screen->hasPendingChanges());
    EXPECT_NE(explorer->session(), nullptr);
    screen->discardAll();
}

INSTANTIATE_TEST_SUITE_P(Themes, TableDataLookTest, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "dark" : "light"; });

} // namespace

} // namespace table_data_screen_look_test

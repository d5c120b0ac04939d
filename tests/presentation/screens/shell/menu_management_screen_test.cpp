#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "platform/preferences.h"
#include "presentation/providers/menu_visibility_provider.h"
#include "presentation/screens/shell/menu_management_screen.h"
#include "presentation/widgets/floating_message.h"
#include "support/test_env.h"

namespace menu_management_screen_test {

namespace {

QStringList namesOf(const QList<MenuItemDef> &rows) {
    QStringList out;
    for (const auto &r : rows) out << r.name;
    return out;
}

TEST(MenuCatalogueTest, RowsCategoriesAndLockedEntries) {
    const auto &items = MenuCatalogue::items();
    ASSERT_EQ(items.size(), 45);
    EXPECT_EQ(MenuCatalogue::categories(),
              QStringList({"Semua", "Utama", "Connection", "Vibe Coding", "Database", "Tools", "Lainnya"}));
    const std::vector<std::pair<QString, int>> counts = {{"Semua", 45},   {"Utama", 3},  {"Connection", 7}, {"Vibe Coding", 7},
                                                         {"Database", 6}, {"Tools", 12}, {"Lainnya", 10}};
    for (const auto &[cat, n] : counts) EXPECT_EQ(MenuCatalogue::rowsOf(cat).size(), n) << cat.toStdString();
    QStringList locked;
    for (const auto &d : items)
        if (d.locked) locked << d.id;
    EXPECT_EQ(locked, QStringList({"home", "settings"}));
    EXPECT_EQ(items.last().id, "about");
    EXPECT_EQ(items.last().category, "Utama");

    QList<MenuItemDef> extended = items;
    extended << MenuItemDef{"x", "X", "Baru", "bolt", QColor(Qt::red), false};
    extended << MenuItemDef{"y", "Y", "Tools", "bolt", QColor(Qt::red), false};
    EXPECT_EQ(MenuCatalogue::categoriesOf(extended).size(), 8);
    EXPECT_EQ(MenuCatalogue::categoriesOf(extended).last(), "Baru");
}

TEST(MenuCatalogueTest, SearchByNameOrCategory) {
    const auto db = MenuManagementScreen::pageRows("Semua", "db");
    EXPECT_EQ(namesOf(db), QStringList({"DB Management", "DB Monitor", "DB Backup"}));
    const auto groups = MenuManagementScreen::groups(db);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].first, "Connection");
    EXPECT_EQ(groups[1].first, "Database");
    EXPECT_EQ(MenuManagementScreen::pageRows("Semua", "lain").size(), 10);
    EXPECT_EQ(MenuManagementScreen::pageRows("Connection", "db").size(), 1);
    EXPECT_TRUE(MenuManagementScreen::pageRows("Tools", "db").isEmpty());
}

class MenuManagementTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        async::take(store.load());
        window.resize(700, 900);
        screen = new MenuManagementScreen(&window, &store);
        screen->resize(700, 900);
        window.show();
    }
    QString line() const { return screen->findChild<QLabel *>("menuShownLine")->text(); }
    QString toggleAllText() const { return screen->findChild<QPushButton *>("menuToggleAll")->text(); }
    QString of(const char *key) const { return AppStrings::of(QString::fromLatin1(key)); }

    MenuVisibilityProvider store;
    QWidget window;
    MenuManagementScreen *screen = nullptr;
};

TEST_F(MenuManagementTest, HideAllAndShowAllSpareLockedRows) {
    EXPECT_EQ(toggleAllText(), of("menumgmt_hide_all"));
    EXPECT_EQ(line(), "45 " + of("menumgmt_of") + " 45 " + of("menumgmt_menus_shown"));
    screen->findChild<QPushButton *>("menuToggleAll")->click();
    EXPECT_EQ(store.hiddenCount(), 43);
    EXPECT_TRUE(store.isVisible("home"));
    EXPECT_TRUE(store.isVisible("settings"));
    EXPECT_EQ(line(), "2 " + of("menumgmt_of") + " 45 " + of("menumgmt_menus_shown"));
    EXPECT_EQ(toggleAllText(), of("menumgmt_show_all"));
    EXPECT_EQ(Preferences::instance().getStringList("menu_hidden_ids")->size(), 43);

    screen->findChild<QPushButton *>("menuToggleAll")->click();
    EXPECT_EQ(store.hiddenCount(), 0);
}

TEST_F(MenuManagementTest, LockedRowRefusesWithAMessage) {
    const MenuItemDef home = MenuCatalogue::items().first();
    screen->tapRow(home);
    EXPECT_TRUE(store.isVisible("home"));
    EXPECT_EQ(FloatingMessage::current(screen), "\"Home\" " + of("menumgmt_cannot_be_hidden"));

    QWidget *tile = nullptr;
    for (QWidget *w : screen->findChildren<QWidget *>("menuTile"))
        if (w->property("menuId") == "settings" && w->isVisible()) tile = w;
    ASSERT_NE(tile, nullptr);
    QWidget *lockedSwitch = tile->findChild<QWidget *>("menuSwitch");
    EXPECT_FALSE(lockedSwitch->isEnabled());
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_TRUE(store.isVisible("settings"));
    EXPECT_EQ(FloatingMessage::current(screen), "\"Settings\" " + of("menumgmt_cannot_be_hidden"));

    screen->tapRow(MenuCatalogue::items()[2]); // DB Management
    EXPECT_FALSE(store.isVisible("db"));
    screen->tapRow(MenuCatalogue::items()[2]);
    EXPECT_TRUE(store.isVisible("db"));
}

TEST_F(MenuManagementTest, SearchNarrowsPagesButNotTabCountsAndGroupLinksActOnShownRows) {
    auto *tabs = screen->findChild<QTabBar *>("menuTabs");
    QStringList expectedTabs{"Semua (45)",   "Utama (3)",  "Connection (7)", "Vibe Coding (7)",
                             "Database (6)", "Tools (12)", "Lainnya (10)"};
    auto tabTexts = [&] {
        QStringList t;
        for (int i = 0; i < tabs->count(); ++i) t << tabs->tabText(i);
        return t;
    };
    EXPECT_EQ(tabTexts(), expectedTabs);
    screen->findChild<QLineEdit *>("menuSearch")->setText("DB");
    EXPECT_EQ(screen->searchText(), "db");
    EXPECT_EQ(tabTexts(), expectedTabs);

    const auto shownDatabase = QList<MenuItemDef>{MenuCatalogue::items()[19], MenuCatalogue::items()[21]};
    screen->toggleGroup(shownDatabase); // both visible: the link hides them
    EXPECT_FALSE(store.isVisible("db_monitor"));
    EXPECT_FALSE(store.isVisible("backup"));
    EXPECT_TRUE(store.isVisible("erd")); // in the group, but not shown by the search
    screen->toggleGroup(shownDatabase);
    EXPECT_TRUE(store.isVisible("db_monitor"));

    // The link of the locked group never hides Home or Settings.
    screen->toggleGroup(MenuCatalogue::rowsOf("Utama"));
    EXPECT_TRUE(store.isVisible("home"));
    EXPECT_FALSE(store.isVisible("about"));

    screen->findChild<QLineEdit *>("menuSearch")->setText("nothing at all");
    auto *pages = screen->findChild<QStackedWidget *>("menuPages");
    QCoreApplication::processEvents();
    for (int p = 0; p < pages->count(); ++p) {
        auto *none = pages->widget(p)->findChild<QLabel *>("menuNotFound");
        ASSERT_NE(none, nullptr) << p;
        EXPECT_EQ(none->text(), of("menumgmt_menu_not_found"));
    }
}

TEST_F(MenuManagementTest, ResetAsksFirstAndShowsEverythingAgain) {
    store.setVisibility("ssh", false);
    store.setVisibility("unknown_tool", false);
    QDialog *cancelled = screen->confirmReset();
    cancelled->findChild<QPushButton *>("resetCancel")->click();
    EXPECT_EQ(store.hiddenCount(), 2);

    QDialog *dialog = screen->confirmReset();
    EXPECT_EQ(dialog->findChild<QLabel *>("resetTitle")->text(), of("menumgmt_reset_menu_title"));
    dialog->findChild<QPushButton *>("resetConfirm")->click();
    EXPECT_EQ(store.hiddenCount(), 0);
    EXPECT_FALSE(Preferences::instance().getStringList("menu_hidden_ids").has_value());
}

} // namespace

} // namespace menu_management_screen_test

#include "presentation/providers/menu_visibility_provider.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "support/test_env.h"

namespace menu_visibility_provider_test {

namespace {

class MenuVisibilityProviderTest : public testenv::PreferencesTest {};

TEST_F(MenuVisibilityProviderTest, HiddenIdsRoundTripInOrder) {
    MenuVisibilityProvider menu;
    menu.load();
    EXPECT_EQ(menu.hiddenCount(), 0);
    menu.setVisibility("ssh", false);
    menu.toggleVisibility("db");
    menu.setVisibility("ssh", false); // already hidden: no second entry
    menu.toggleVisibility("rest");
    menu.toggleVisibility("rest"); // shown again
    EXPECT_EQ(menu.hiddenIds(), QStringList({"ssh", "db"}));
    EXPECT_EQ(Preferences::instance().getStringList("menu_hidden_ids"), std::optional<QStringList>({"ssh", "db"}));

    MenuVisibilityProvider next;
    next.load();
    EXPECT_EQ(next.hiddenIds(), QStringList({"ssh", "db"}));
    EXPECT_FALSE(next.isVisible("db"));
    EXPECT_TRUE(next.isVisible("rest"));
    EXPECT_TRUE(next.isVisible(QString())) << "an entry without id is always visible";
}

TEST_F(MenuVisibilityProviderTest, ResetShowsEverythingAndRemovesBothEntries) {
    Preferences::instance().setStringList("menu_hidden_ids", {"db"});
    Preferences::instance().setStringList("menu_sidebar_order", {"ssh", "db"});
    MenuVisibilityProvider menu;
    menu.load();
    EXPECT_FALSE(menu.isVisible("db"));
    EXPECT_TRUE(menu.isVisible("ssh"));
    EXPECT_EQ(menu.hiddenCount(), 1);

    QSignalSpy changed(&menu, &Store::changed);
    menu.resetToDefault();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(menu.hiddenCount(), 0);
    EXPECT_FALSE(Preferences::instance().contains("menu_hidden_ids"));
    EXPECT_FALSE(Preferences::instance().contains("menu_sidebar_order"));
}

} // namespace

} // namespace menu_visibility_provider_test

#include "presentation/providers/bottom_nav_provider.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace bottom_nav_provider_test {

namespace {

class BottomNavProviderTest : public testenv::PreferencesTest {
protected:
    std::optional<QStringList> stored() { return Preferences::instance().getStringList("bottom_nav_items_v2"); }
};

TEST_F(BottomNavProviderTest, LoadTakesAnyStoredListElseTheDefault) {
    BottomNavProvider fresh;
    fresh.load();
    EXPECT_EQ(fresh.items(), QStringList({"db", "ssh", "rest"}));
    EXPECT_EQ(fresh.middleCount(), 3);

    Preferences::instance().setStringList("bottom_nav_items_v2", {});
    BottomNavProvider empty;
    empty.load();
    EXPECT_TRUE(empty.items().isEmpty()) << "a stored empty list is an empty bar";

    Preferences::instance().setStringList("bottom_nav_items_v2", {"search", "notes"});
    BottomNavProvider custom;
    custom.load();
    EXPECT_EQ(custom.items(), QStringList({"search", "notes"}));
    EXPECT_EQ(custom.middleCount(), 1);
}

TEST_F(BottomNavProviderTest, AtMostFourToolsBesidesSearch) {
    Preferences::instance().setStringList("bottom_nav_items_v2", {"db", "ssh", "rest", "notes"});
    BottomNavProvider bar;
    bar.load();
    QSignalSpy changed(&bar, &Store::changed);

    struct Step {
        const char *id;
        bool on;
        bool result;
        QStringList items;
        int notifications;
    };
    const Step steps[] = {
        {"git", true, false, {"db", "ssh", "rest", "notes"}, 0},
        {"ssh", true, true, {"db", "ssh", "rest", "notes"}, 0}, // already there: no change
        {"search", true, true, {"db", "ssh", "rest", "notes", "search"}, 1},
        {"db", false, true, {"ssh", "rest", "notes", "search"}, 2},
        {"git", true, true, {"ssh", "rest", "notes", "search", "git"}, 3},
        {"sftp", true, false, {"ssh", "rest", "notes", "search", "git"}, 3},
    };
    for (const Step &s : steps) {
        EXPECT_EQ(async::take(bar.setEnabled(s.id, s.on)), s.result) << s.id;
        EXPECT_EQ(bar.items(), s.items) << s.id;
        EXPECT_EQ(stored(), std::optional<QStringList>(s.items)) << s.id;
        EXPECT_EQ(changed.count(), s.notifications) << s.id;
    }
    EXPECT_EQ(bar.middleCount(), 4);
    EXPECT_TRUE(bar.isEnabled("search"));

    BottomNavProvider next;
    next.load();
    EXPECT_EQ(next.items(), QStringList({"ssh", "rest", "notes", "search", "git"}));
}

} // namespace

} // namespace bottom_nav_provider_test

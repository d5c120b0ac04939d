#include "presentation/providers/theme_provider.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "support/test_env.h"

namespace theme_provider_test {

namespace {

class ThemeProviderTest : public testenv::PreferencesTest {};

TEST_F(ThemeProviderTest, ToggleTwiceReturnsAndStoresTheFirstValue) {
    ThemeProvider theme;
    EXPECT_FALSE(theme.isDark()) << "missing entry means light";
    theme.toggle();
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(Preferences::instance().getBool("theme_is_dark"), std::optional<bool>(true));
    EXPECT_TRUE(ThemeProvider().isDark()) << "a new store reads the choice back";
    theme.toggle();
    EXPECT_FALSE(theme.isDark());
    EXPECT_EQ(Preferences::instance().getBool("theme_is_dark"), std::optional<bool>(false));
}

TEST_F(ThemeProviderTest, ListenersHearTheChangeBeforeItIsWritten) {
    ThemeProvider theme;
    std::optional<bool> storedWhenNotified;
    QObject::connect(&theme, &Store::changed, [&] { storedWhenNotified = Preferences::instance().getBool("theme_is_dark"); });
    theme.toggle();
    EXPECT_TRUE(theme.isDark());
    EXPECT_EQ(storedWhenNotified, std::nullopt);
}

} // namespace

} // namespace theme_provider_test

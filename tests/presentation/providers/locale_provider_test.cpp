#include "presentation/providers/locale_provider.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "support/test_env.h"

namespace locale_provider_test {

namespace {

TEST(LocaleProviderPlatform, EnglishOnlyForEnglishLocales) {
    const std::pair<const char *, const char *> cases[] = {
        {"en_US", "en"}, {"en", "en"},    {"en_GB.UTF-8", "en"}, {"en-AU", "en"}, {"id_ID", "id"}, {"in_ID", "id"},
        {"in", "id"},    {"de_DE", "id"}, {"ja_JP", "id"},       {"C", "en"},     {"POSIX", "en"},
    };
    for (const auto &[locale, expected] : cases) EXPECT_EQ(LocaleProvider::languageForLocale(locale), expected) << locale;
}

class LocaleProviderTest : public testenv::PreferencesTest {};

TEST_F(LocaleProviderTest, FirstStartTakesThePlatformLanguageWithoutStoringIt) {
    for (const auto &[platform, expected] : {std::pair{"en_US", "en"}, std::pair{"in_ID", "id"}, std::pair{"fr_FR", "id"}}) {
        LocaleProvider locale([p = QString(platform)] { return p; });
        QSignalSpy changed(&locale, &Store::changed);
        locale.load();
        EXPECT_EQ(locale.languageCode(), expected) << platform;
        EXPECT_EQ(changed.count(), 1);
        EXPECT_FALSE(Preferences::instance().contains("app_language"));
    }
}

TEST_F(LocaleProviderTest, StoredChoiceWinsAndIsKeptUnchanged) {
    Preferences::instance().setString("app_language", "de");
    LocaleProvider locale([] { return QStringLiteral("en_US"); });
    locale.load();
    EXPECT_EQ(locale.languageCode(), "de");
    EXPECT_FALSE(locale.isEnglish());
    EXPECT_FALSE(locale.isIndonesian());
}

TEST_F(LocaleProviderTest, SetLanguageRoundTripsAndIgnoresTheCurrentCode) {
    LocaleProvider locale([] { return QStringLiteral("en_US"); });
    locale.load();
    QSignalSpy changed(&locale, &Store::changed);

    locale.setLanguage("en");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(Preferences::instance().contains("app_language")) << "an equal code writes nothing";

    locale.setLanguage("id");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(locale.isIndonesian());
    EXPECT_EQ(Preferences::instance().getString("app_language"), std::optional<QString>("id"));

    LocaleProvider next([] { return QStringLiteral("en_US"); });
    next.load();
    EXPECT_EQ(next.languageCode(), "id");
}

} // namespace

} // namespace locale_provider_test

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/screens/about/about_screen.h"
#include "presentation/widgets/donate_button.h"
#include "presentation/widgets/floating_message.h"
#include "support/test_env.h"

namespace about_screen_test {

namespace {

TEST(AboutScreenTexts, SubtitleAndDescriptionPerLanguage) {
    const QString platform = AboutScreen::platformName();
    EXPECT_EQ(AboutScreen::platformSubtitle("en"), "Developer Workbench for " + platform);
    EXPECT_EQ(AboutScreen::platformSubtitle("id"), "Developer Workbench untuk " + platform);
    EXPECT_TRUE(AboutScreen::platformDesc("id").endsWith("\n\n🖥 Berjalan di: " + platform));
    EXPECT_TRUE(AboutScreen::platformDesc("en").startsWith(AppStrings::of("about_app_description", "en")));
    // Contact details stay placeholders until the author publishes real ones.
    for (const QString &v : AboutScreen::contactValues())
        EXPECT_TRUE(v.contains("example.com") || v.startsWith("+00")) << v.toStdString();
}

class AboutScreenTest : public testenv::PreferencesTest {
protected:
    QWidget window;
};

TEST_F(AboutScreenTest, CopyAndBack) {
    int backs = 0;
    auto *screen = new AboutScreen([&] { ++backs; }, &window);
    window.resize(600, 900);
    window.show();
    const QString email = AboutScreen::contactValues().first();
    screen->findChildren<QToolButton *>("contactCopy").first()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), email);
    EXPECT_EQ(FloatingMessage::current(screen), "✓ " + AppStrings::of("about_copied") + ": " + email);
    screen->findChild<QToolButton *>("aboutBack")->click();
    EXPECT_EQ(backs, 1);

    auto *pushed = new AboutScreen({}, &window);
    QSignalSpy back(pushed, &AboutScreen::backRequested);
    pushed->goBack();
    EXPECT_EQ(back.count(), 1);
    EXPECT_NE(screen->findChild<DonateButton *>(), nullptr);
    EXPECT_FALSE(screen->findChild<DonateButton *>()->isCompact());
}

// The keycap sequence (# U+FE0F U+20E3) draws as "#" and an empty box with our fonts; the hash
// chip uses the icon font's number sign instead.
TEST_F(AboutScreenTest, FeatureChipsShowNoKeycapSequence) {
    auto *screen = new AboutScreen({}, &window);
    QLabel *hash = nullptr;
    for (auto *chip : screen->findChildren<QLabel *>("aboutChip")) {
        EXPECT_FALSE(chip->text().contains(QChar(0x20E3))) << chip->text().toStdString();
        EXPECT_FALSE(chip->text().contains(QChar(0xFE0F))) << chip->text().toStdString();
        if (chip->text().contains("Hash Generator")) hash = chip;
    }
    ASSERT_NE(hash, nullptr);
    if (!MaterialIcons::available()) GTEST_SKIP() << "icon font not installed";
    const QString tag = MaterialIcons::glyph("tag");
    ASSERT_FALSE(tag.isEmpty());
    EXPECT_TRUE(hash->text().contains(tag));
    EXPECT_TRUE(hash->text().contains(MaterialIcons::font(12).family()));
}

class DonateButtonTest : public testenv::PreferencesTest {
protected:
    void TearDown() override {
        UrlLauncher::setOpenerForTesting({});
        PreferencesTest::TearDown();
    }
    QWidget window;
};

TEST_F(DonateButtonTest, OpensTheSettingAndReportsFailures) {
    auto *pill = new DonateButton(true, &window);
    window.show();
    EXPECT_EQ(pill->findChild<QLabel *>("donateText")->text(), "Donate");
    QList<QUrl> opened;
    UrlLauncher::setOpenerForTesting([&](const QUrl &u) {
        opened << u;
        return true;
    });
    QTest::mouseClick(pill, Qt::LeftButton);
    EXPECT_EQ(opened, QList<QUrl>({QUrl("https://saweria.co/korvatin")}));
    EXPECT_TRUE(FloatingMessage::current(pill).isEmpty());

    Preferences::instance().setString("donate_url", "https://example.com/support");
    UrlLauncher::setOpenerForTesting([](const QUrl &) { return false; });
    pill->open();
    EXPECT_EQ(FloatingMessage::current(pill), "Tidak bisa membuka https://example.com/support");

    UrlLauncher::setOpenerForTesting([](const QUrl &) -> bool { throw AppException("no browser"); });
    pill->open();
    EXPECT_EQ(FloatingMessage::current(pill), "Gagal membuka donasi: no browser");
}

} // namespace

} // namespace about_screen_test

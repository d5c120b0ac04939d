#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "main.h"
#include "platform/preferences.h"
#include "presentation/screens/onboarding/onboarding_screen.h"
#include "presentation/screens/shell/home_screen.h"
#include "support/test_env.h"

namespace onboarding_screen_test {

namespace {
class OnboardingTest : public testenv::PreferencesTest {
protected:
    static QPushButton *button(QWidget *screen, const char *name) { return screen->findChild<QPushButton *>(name); }
    // Presses "Next" once the previous page change has ended.
    static void pressNext(OnboardingScreen &screen) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isTransitioning(); }, 3000));
        button(&screen, "onboardNext")->click();
    }
};

TEST_F(OnboardingTest, FinishingOrSkippingFromAnyPageSetsTheFlagAndLeavesOnce) {
    struct Case {
        const char *name;
        int nextPresses; // before the final press
        const char *finalButton;
    };
    const Case cases[] = {
        {"skip on the first page", 0, "onboardSkip"},
        {"get started on the last page", 2, "onboardNext"},
        {"skip on the last page", 2, "onboardSkip"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        async::take(resetOnboarding());
        EXPECT_FALSE(async::take(isOnboardingDone()));
        OnboardingScreen screen;
        screen.resize(900, 700);
        screen.show();
        int done = 0;
        QObject::connect(&screen, &OnboardingScreen::done, [&] { ++done; });
        for (int i = 0; i < c.nextPresses; ++i) pressNext(screen);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isTransitioning(); }, 3000));
        EXPECT_EQ(screen.currentIndex(), c.nextPresses);
        EXPECT_FALSE(Preferences::instance().contains("onboarding_done_v1"));
        button(&screen, c.finalButton)->click();
        button(&screen, c.finalButton)->click(); // a second tap must not leave twice
        ASSERT_TRUE(QTest::qWaitFor([&] { return done > 0; }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(Preferences::instance().getBool("onboarding_done_v1"), std::optional<bool>(true));
    }
}

TEST_F(OnboardingTest, TapsDuringAPageChangeAreIgnoredAndTheBottomRowFollowsThePage) {
    OnboardingScreen screen;
    screen.resize(900, 700);
    screen.show();
    EXPECT_EQ(button(&screen, "onboardNext")->text(), "Next");
    button(&screen, "onboardNext")->click();
    button(&screen, "onboardNext")->click(); // while fading out
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isTransitioning(); }, 3000));
    EXPECT_EQ(screen.currentIndex(), 1);
    pressNext(screen);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen.isTransitioning(); }, 3000));
    EXPECT_EQ(screen.currentIndex(), 2);
    EXPECT_EQ(button(&screen, "onboardNext")->text(), "Get Started");
    QTest::qWait(OnboardingScreen::kFadeMs + 100); // dot animation
    EXPECT_EQ(screen.dotWidths(), (QList<qreal>{8, 8, 24}));
    EXPECT_FALSE(Preferences::instance().contains("onboarding_done_v1")) << "only leaving sets the flag";
}

TEST_F(OnboardingTest, FirstStartShowsTheIntroductionAfterTheSplashThenHome) {
    QMainWindow window;
    appMain({}, &window);
    window.show();
    auto *root = qobject_cast<TessmarkApp *>(window.centralWidget());
    ASSERT_TRUE(root);
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<OnboardingScreen *>(root->currentScreen()) != nullptr; }, 15000));
    auto *onboarding = qobject_cast<OnboardingScreen *>(root->currentScreen());
    EXPECT_EQ(onboarding->currentIndex(), 0);
    button(onboarding, "onboardSkip")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<HomeScreen *>(root->currentScreen()) != nullptr; }, 8000));
    EXPECT_FALSE(qobject_cast<HomeScreen *>(root->currentScreen())->compact());
    EXPECT_TRUE(async::take(isOnboardingDone()));
}
} // namespace

} // namespace onboarding_screen_test

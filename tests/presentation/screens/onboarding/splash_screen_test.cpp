#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/screens/onboarding/splash_screen.h"

namespace splash_screen_test {

namespace {
// One run of the whole timeline, with a second splash that goes away early beside it.
TEST(SplashScreenTest, StepsThroughTheLinesThenHandsOverOnceAndAnEarlyExitNavigatesNowhere) {
    int built = 0, handed = 0, earlyBuilt = 0, earlyHanded = 0;
    QWidget *next = nullptr;
    auto splash = std::make_unique<SplashScreen>([&]() -> QWidget * {
        ++built;
        return new QWidget;
    });
    QObject::connect(splash.get(), &SplashScreen::finished, [&](QWidget *w) {
        ++handed;
        next = w;
    });
    auto *early = new SplashScreen([&]() -> QWidget * {
        ++earlyBuilt;
        return new QWidget;
    });
    QObject::connect(early, &SplashScreen::finished, [&](QWidget *) { ++earlyHanded; });
    QElapsedTimer clock;
    clock.start();
    splash->resize(900, 700);
    splash->show();
    early->show();

    EXPECT_EQ(splash->statusText(), "Loading configuration...");
    EXPECT_FALSE(splash->isDone());

    ASSERT_TRUE(QTest::qWaitFor([&] { return splash->statusIndex() == 1; }, 5000));
    EXPECT_GE(clock.elapsed(), 900);
    EXPECT_EQ(splash->statusText(), "Initializing database engine...");
    delete early; // gone before its sequence ends

    ASSERT_TRUE(QTest::qWaitFor([&] { return splash->statusIndex() == 4; }, 8000));
    EXPECT_EQ(splash->statusText(), "Ready!");
    EXPECT_EQ(built, 0) << "the next screen is built only at the hand-over";
    // The bar is full with the last line, before the fade-out.
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash->progress() >= 0.999; }, 2000));
    EXPECT_EQ(handed, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return splash->isDone(); }, 3000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return handed > 0; }, 8000));
    EXPECT_GE(clock.elapsed(), 3800);
    EXPECT_LE(clock.elapsed(), 9000); // loose: a busy machine delays timers
    QTest::qWait(300);
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(built, 1);
    ASSERT_NE(next, nullptr);
    delete next;
    EXPECT_EQ(earlyBuilt, 0);
    EXPECT_EQ(earlyHanded, 0);
}
} // namespace

} // namespace splash_screen_test

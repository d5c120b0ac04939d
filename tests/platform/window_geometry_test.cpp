#include "platform/window_geometry.h"

#include <QWidget>
#include <gtest/gtest.h>

#include "platform/preferences.h"
#include "support/test_env.h"

namespace window_geometry_test {

const QSize kDesigned(1280, 820);
const QSize kMinimum(420, 480);

TEST(WindowGeometry, TheFirstWindowFitsTheScreenAndSitsInItsMiddle) {
    struct Case {
        const char *screen;
        QRect available;
        QRect expected;
    } cases[] = {
        {"1920×1080 with a 32-px top panel", {0, 32, 1920, 1048}, {320, 146, 1280, 820}},
        {"1280×800 laptop, no panel", {0, 0, 1280, 800}, {0, 0, 1280, 800}},
        {"1366×768 with a bottom dock", {0, 0, 1366, 720}, {43, 0, 1280, 720}},
        {"860 wide", {0, 0, 860, 1000}, {0, 90, 860, 820}},
        {"second screen to the right", {1920, 0, 1600, 900}, {2080, 40, 1280, 820}},
        {"smaller than the window's minimum", {0, 0, 400, 400}, {0, 0, 400, 400}},
    };
    for (const Case &c : cases) {
        const QRect r = WindowGeometry::initial(kDesigned, c.available, kMinimum);
        EXPECT_EQ(r, c.expected) << c.screen;
        EXPECT_TRUE(c.available.contains(r)) << c.screen;
    }
}

TEST(WindowGeometry, ARememberedFrameComesBackInsideTheScreenOrNotAtAll) {
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        const char *what;
        QRect saved;
        std::optional<QRect> expected;
    } cases[] = {
        {"fits as it was", {100, 50, 900, 600}, QRect(100, 50, 900, 600)},
        {"bottom below the screen", {100, 400, 900, 600}, QRect(100, 200, 900, 600)},
        {"taller than the screen", {0, 0, 1280, 1000}, QRect(0, 0, 1280, 800)},
        {"below the minimum", {10, 10, 200, 200}, QRect(10, 10, 420, 480)},
        {"on a screen that is gone", {2000, 100, 900, 600}, std::nullopt},
        {"a sliver left on this screen", {1230, 100, 900, 600}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(WindowGeometry::fitted(c.saved, screen, kMinimum), c.expected) << c.what;
}

TEST(WindowGeometry, TheStoredTextReadsBackAndDamagedTextIsIgnored) {
    const QString text = WindowGeometry::encode(QRect(-5, 20, 1000, 700), true);
    const auto back = WindowGeometry::decode(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->first, QRect(-5, 20, 1000, 700));
    EXPECT_TRUE(back->second);
    for (const char *bad : {"", "1 2 3", "a b c d e", "0 0 0 0 0", "0 0 -4 10 0", "1 2 3 4 5 6"})
        EXPECT_FALSE(WindowGeometry::decode(QString::fromLatin1(bad))) << bad;
}

class WindowGeometryStore : public testenv::PreferencesTest {};

TEST_F(WindowGeometryStore, TheNextStartOpensWhereTheLastOneClosed) {
    QWidget first;
    first.setMinimumSize(kMinimum);
    WindowGeometry::restore(&first, kDesigned);
    const QRect available = first.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(first.geometry())) << "the designed size clamped to the screen";
    const QRect moved(available.left() + 10, available.top() + 20, 700, 500);
    first.setGeometry(moved);
    WindowGeometry::remember(&first);

    QWidget second;
    second.setMinimumSize(kMinimum);
    WindowGeometry::restore(&second, kDesigned);
    EXPECT_EQ(second.geometry(), moved);

    ASSERT_TRUE(Preferences::instance().setString("window_geometry_v1", "garbage"));
    QWidget third;
    third.setMinimumSize(kMinimum);
    WindowGeometry::restore(&third, kDesigned);
    EXPECT_EQ(third.geometry(), WindowGeometry::initial(kDesigned, available, kMinimum));
}

} // namespace window_geometry_test

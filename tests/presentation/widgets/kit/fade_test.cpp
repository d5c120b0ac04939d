// The soft on/off level behind hover borders and highlights.
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include "presentation/widgets/kit/fade.h"

namespace fade_test {

TEST(KitFade, AHiddenWidgetJumpsAShownOneMovesOverTime) {
    QWidget hidden;
    Kit::Fade jump(&hidden, 100);
    jump.setOn(true);
    EXPECT_EQ(jump.level(), 1.0);
    jump.setOn(false);
    EXPECT_EQ(jump.level(), 0.0);

    QWidget shown;
    shown.resize(20, 20);
    shown.show();
    Kit::Fade fade(&shown, 100);
    fade.setOn(true);
    EXPECT_TRUE(fade.isOn());
    EXPECT_LT(fade.level(), 1.0) << "not at once";
    double last = fade.level();
    bool rising = true;
    const bool done = QTest::qWaitFor(
        [&] {
            rising = rising && fade.level() >= last;
            last = fade.level();
            return fade.level() == 1.0;
        },
        3000);
    EXPECT_TRUE(done);
    EXPECT_TRUE(rising);
    // Turned back, it ends at off.
    fade.setOn(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fade.level() == 0.0; }, 3000));
}

TEST(KitFade, BlendMixesByTheLevelAndTreatsNoColourAsTransparent) {
    QWidget hidden;
    Kit::Fade fade(&hidden, 100);
    const QColor off(0, 0, 0, 255), on(200, 100, 50, 255);
    EXPECT_EQ(fade.blend(off, on), off);
    EXPECT_EQ(fade.blend(QColor(), on), QColor(200, 100, 50, 0));
    fade.setOn(true);
    EXPECT_EQ(fade.blend(off, on), on);
    EXPECT_EQ(fade.blend(off, QColor()), QColor(0, 0, 0, 0));
}

} // namespace fade_test

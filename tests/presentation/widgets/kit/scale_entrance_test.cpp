// The springing entrance of the games' result cards.
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "presentation/widgets/kit/scale_entrance.h"

namespace scale_entrance_test {

TEST(KitScaleEntrance, CoversTheWidgetWhileItSpringsThenLeavesItLive) {
    QWidget target;
    auto *layout = new QVBoxLayout(&target);
    layout->addWidget(new QLabel("result"));
    target.resize(200, 120);
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    Kit::ScaleEntrance entrance(&target, 400);
    EXPECT_FALSE(entrance.isVisible());
    entrance.start();
    EXPECT_TRUE(entrance.isVisible());
    EXPECT_EQ(entrance.geometry(), target.rect());
    EXPECT_LT(entrance.scale(), 1.0);
    // The elastic curve overshoots on its way.
    qreal highest = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            highest = qMax(highest, entrance.scale());
            return !entrance.running();
        },
        3000));
    EXPECT_GT(highest, 1.0);
    EXPECT_FALSE(entrance.isVisible());
    EXPECT_EQ(entrance.scale(), 1.0);
    // A resize keeps the cover over the whole widget; a reset takes it away at once.
    entrance.start();
    target.resize(300, 150);
    EXPECT_EQ(entrance.geometry(), target.rect());
    entrance.reset();
    EXPECT_FALSE(entrance.isVisible());
    EXPECT_FALSE(entrance.running());
}

} // namespace scale_entrance_test

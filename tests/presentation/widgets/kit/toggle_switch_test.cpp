#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/widgets/kit/toggle_switch.h"

namespace toggle_switch_test {

namespace {

// Screens save a setting on clicked() and show a stored value with setChecked(): showing a
// value must not save it again, and a tap must report the new state.
TEST(ToggleSwitch, OnlyATapEmitsClickedWithTheNewState) {
    ToggleSwitch toggle(false);
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    QSignalSpy toggled(&toggle, &QAbstractButton::toggled);

    toggle.setChecked(true);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(clicked.count(), 0) << "a programmatic change is not a click";
    EXPECT_EQ(toggled.count(), 1);

    toggle.show();
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_FALSE(clicked.first().first().toBool()) << "clicked carries the state after the tap";

    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1) << "a disabled switch ignores taps";
    EXPECT_FALSE(toggle.isChecked());
}

} // namespace

} // namespace toggle_switch_test

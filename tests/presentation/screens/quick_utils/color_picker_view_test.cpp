#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/color_picker_screen.h"
#include "presentation/screens/quick_utils/color_picker_view.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace color_picker_view_test {

using namespace QuickUtils;

TEST(ColorPickerView, SquareClampsToItsEdgesAndRepaintsOnlyForHsv) {
    ColorPickerScreen screen;
    screen.resize(1280, 860);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    ColorPickerView *view = screen.view();
    SvSquare *square = view->square();
    auto press = [square](QPointF at) {
        QMouseEvent e(QEvent::MouseButtonPress, at, square->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(square, &e);
    };
    press(QPointF(0, 0));
    EXPECT_EQ(view->hexField()->text(), "#FFFFFF");
    QTest::mouseClick(square, Qt::LeftButton, {}, QPoint(square->width() / 2, square->height() - 1));
    EXPECT_LT(view->state().value, 0.01);
    // A drag that leaves the square keeps to the nearest edge.
    QTest::mousePress(square, Qt::LeftButton, {}, QPoint(10, 10));
    QMouseEvent move(QEvent::MouseMove, QPointF(-50, square->height() + 80), square->mapToGlobal(QPointF(-50, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(square, &move);
    EXPECT_EQ(view->state().saturation, 0);
    EXPECT_EQ(view->state().value, 0);

    QTest::qWait(30);
    const int paints = square->paintCount();
    view->track("alpha")->dragTo(0.5);
    QTest::qWait(30);
    EXPECT_EQ(square->paintCount(), paints);
    view->track("hue")->dragTo(0.25);
    QTest::qWait(30);
    EXPECT_GT(square->paintCount(), paints);
}

TEST(ColorPickerView, HexTypingAndCopyFillTheHistory) {
    ColorPickerScreen screen;
    screen.resize(1280, 860);
    screen.show();
    ColorPickerView *view = screen.view();
    EXPECT_EQ(view->findChild<QWidget *>("historyHeader"), nullptr);
    view->hexField()->selectAll();
    QTest::keyClicks(view->hexField(), "12");
    view->track("hue")->dragTo(0.5); // an incomplete entry survives the hue slider
    EXPECT_EQ(view->hexField()->text(), "12");
    EXPECT_EQ(view->state().hue, 180);
    view->hexField()->selectAll();
    QTest::keyClicks(view->hexField(), "abc");
    EXPECT_EQ(view->hexField()->text(), "#AABBCC");

    view->findChild<QPushButton *>("hexCopy")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "#AABBCC");
    EXPECT_EQ(FloatingMessage::current(view), "✅ Copied: #AABBCC");
    QTest::qWait(20);
    EXPECT_NE(view->findChild<QWidget *>("historyHeader"), nullptr);
    view->findChild<QPushButton *>("copyRGBA")->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "rgba(170, 187, 204, 1.00)");
    EXPECT_EQ(view->state().history.size(), 1);
}

TEST(ColorPickerView, PanelLayoutAlphaStepsAndPaletteTiles) {
    ColorPickerPanel panel;
    panel.resize(499, 800);
    panel.show();
    QTest::qWait(20);
    EXPECT_FALSE(panel.view()->beside());
    panel.resize(500, 800);
    QTest::qWait(20);
    EXPECT_TRUE(panel.view()->beside());

    // 360 steps over 0..255: each shown integer at least once, some twice, none skipped.
    GradientTrack *alpha = panel.view()->track("alpha");
    QSet<int> shown;
    for (int i = 0; i <= 360; ++i) {
        alpha->dragTo(i / 360.0);
        shown << panel.view()->indicator("alpha").toInt();
    }
    EXPECT_EQ(shown.size(), 256);

    panel.view()->findChild<QPushButton *>("colorPreview")->click();
    EXPECT_EQ(FloatingMessage::current(panel.view()), "✅ " + Colour::hexText(panel.view()->state().currentColor()));

    ColorPickerScreen wide;
    wide.resize(1280, 860);
    wide.show();
    QTest::qWait(30);
    EXPECT_EQ(wide.view()->paletteTileWidths(7), QList<int>(8, 60)); // Sunset, eight colours
    ColorPickerScreen narrow;
    narrow.resize(420, 860);
    narrow.show();
    QTest::qWait(30);
    EXPECT_EQ(narrow.view()->paletteTileWidths(7), QList<int>(8, 20));
}

TEST(ColorPickerView, TheShellOpensTheScreen) {
    std::unique_ptr<QWidget> w(ToolScreens::create("color_picker", {}));
    EXPECT_NE(qobject_cast<ColorPickerScreen *>(w.get()), nullptr);
}

// By hand: WF_SCREENSHOT=/tmp/x.png gives both views in both themes.
TEST(ColorPickerView, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        ColorPickerScreen screen;
        screen.resize(1280, 860);
        screen.show();
        screen.view()->findChild<QPushButton *>("hexCopy")->click();
        QTest::qWait(1200);
        shotfolder::save(screen, "color-screen-" + tone);
        ColorPickerPanel panel;
        panel.resize(1280, 860);
        panel.show();
        QTest::qWait(100);
        shotfolder::save(panel, "color-panel-" + tone);
        panel.resize(480, 860);
        QTest::qWait(100);
        shotfolder::save(panel, "color-panel-narrow-" + tone);
    }
    AppTheme::apply(false);
}

} // namespace color_picker_view_test

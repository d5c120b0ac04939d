#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "presentation/widgets/overlay_panel.h"

namespace overlay_panel_test {

namespace {

// A sheet whose content is rebuilt while one of its buttons has focus (a sort tile, a group
// just created) must keep the keyboard: Escape closes it and typing never reaches the page.
TEST(OverlayPanelTest, RebuiltContentKeepsTheKeyboardInsideTheTopmostPanel) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *behind = new QLineEdit;
    layout->addWidget(behind);
    window.resize(500, 400);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 5000));

    QPointer<OverlayPanel> sheet = new OverlayPanel(behind, OverlayPanel::Placement::bottomSheet, QSize(400, 300));
    auto *tile = new QPushButton("tile");
    sheet->bodyLayout()->addWidget(tile);
    sheet->open();
    tile->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tile; }, 2000));

    delete tile;        // the rebuild
    behind->setFocus(); // where the toolkit may hand the focus
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == sheet.data(); }, 2000));
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    EXPECT_TRUE(behind->text().isEmpty());

    // A second panel above it owns the keyboard; the lower one leaves it alone.
    QPointer<OverlayPanel> dialog = new OverlayPanel(behind, OverlayPanel::Placement::centred, QSize(200, 150));
    auto *field = new QLineEdit;
    dialog->bodyLayout()->addWidget(field);
    dialog->open();
    field->setFocus();
    QTest::qWait(20);
    EXPECT_EQ(QApplication::focusWidget(), field);
    QTest::keyClick(field, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == sheet.data(); }, 2000));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 2000));

    // With no panel left, the page has its keyboard back.
    behind->setFocus();
    QTest::keyClicks(behind, "ok");
    EXPECT_EQ(behind->text(), "ok");
}

} // namespace

} // namespace overlay_panel_test

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/special_key_bar.h"
#include "presentation/screens/ssh_terminal/ssh_pane_widget.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/qt_printers.h"
#include "support/stub_ssh_tab.h"

namespace ssh_pane_widget_test {

namespace {

ConnectionProfile sshProfile() { return ConnectionProfile("p", "Box", "SSH Only", "h", 22, "u", ""); }

class SshPaneTest : public ::testing::Test {
protected:
    std::unique_ptr<SshPaneWidget> makePane(SshPaneOptions options = {}) {
        auto pane = std::make_unique<SshPaneWidget>(&tab, std::move(options));
        pane->resize(400, 300);
        return pane;
    }
    // What the emulator sends on its own (typed keys, the arrow fallback).
    QByteArray emitted;
    StubSshTab tab{sshProfile()};
    void SetUp() override {
        QObject::connect(tab.terminal(), &TerminalEmulator::outputReady, tab.terminal(),
                         [this](const QByteArray &b) { emitted += b; });
    }
    void enterAltScreen(const QByteArray &modes = {}) {
        tab.terminal()->write("\x1b[?1049h" + modes);
        ASSERT_TRUE(tab.terminal()->isAltScreen());
    }
};

TEST_F(SshPaneTest, WheelStepsAccumulateEighteenPixelsAndTheNormalScreenDropsTheRest) {
    auto pane = makePane();
    enterAltScreen("\x1b[?1000h\x1b[?1006h");
    // Three 6-pixel notches: one step after the third.
    pane->forwardWheel(6);
    pane->forwardWheel(6);
    EXPECT_TRUE(tab.written.isEmpty());
    pane->forwardWheel(6);
    EXPECT_EQ(tab.written.count("\x1b[<65;"), 1);
    EXPECT_EQ(pane->wheelAccum(), 0);
    // One 40-pixel trackpad movement: two steps, 4 carried.
    tab.written.clear();
    pane->forwardWheel(40);
    EXPECT_EQ(tab.written.count("\x1b[<65;"), 2);
    EXPECT_EQ(pane->wheelAccum(), 4);
    // Back in the normal screen nothing is sent and the remainder goes.
    tab.terminal()->write("\x1b[?1049l");
    tab.written.clear();
    pane->forwardWheel(30);
    EXPECT_TRUE(tab.written.isEmpty());
    EXPECT_EQ(pane->wheelAccum(), 0);
    EXPECT_TRUE(emitted.isEmpty());
}

TEST_F(SshPaneTest, WheelSendsAnSgrReportOnlyWithSgrTrackingElseArrowKeys) {
    struct Case {
        const char *name;
        QByteArray modes;
        QByteArray toShell;
        QByteArray typed;
    };
    const std::vector<Case> cases{
        {"tracking with sgr", "\x1b[?1000h\x1b[?1006h", "\x1b[<64;41;13M", ""},
        {"drag tracking with sgr", "\x1b[?1002h\x1b[?1006h", "\x1b[<64;41;13M", ""},
        {"tracking with the default encoding", "\x1b[?1000h", "", "\x1b[A"},
        {"no tracking", "", "", "\x1b[A"},
    };
    for (const auto &c : cases) {
        tab.terminal()->write("\x1b" "c"); // full reset between cases
        auto pane = makePane();
        enterAltScreen(c.modes);
        tab.written.clear();
        emitted.clear();
        pane->forwardWheel(-18); // one step up, at the middle of 80 x 24
        EXPECT_EQ(tab.written, c.toShell) << c.name;
        EXPECT_TRUE(emitted.endsWith(c.typed)) << c.name << ": " << emitted.toStdString();
        EXPECT_EQ(emitted.isEmpty(), c.typed.isEmpty()) << c.name;
    }
}

TEST_F(SshPaneTest, RealWheelEventsInTheAlternateScreenReachTheProgram) {
    auto pane = makePane();
    pane->show();
    enterAltScreen("\x1b[?1000h\x1b[?1006h");
    QWidget *viewport = pane->terminalView()->viewport();
    QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(0, -36), QPoint(0, 0), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
    // 36 px down: two steps, at the middle of the screen the view sized.
    const QByteArray step = "\x1b[<65;" + QByteArray::number(tab.terminal()->columns() / 2 + 1) + ";" +
                            QByteArray::number(tab.terminal()->rows() / 2 + 1) + "M";
    EXPECT_EQ(tab.written, step + step);
}

TEST_F(SshPaneTest, DropZonesAreSeventyPixelBandsWhereLeftAndRightWinTheCorners) {
    const QSize pane(400, 300);
    struct Case {
        QPoint at;
        std::optional<SshDir> zone;
    };
    const std::vector<Case> cases{
        {{5, 5}, SshDir::left},     {{395, 5}, SshDir::right},  {{5, 295}, SshDir::left}, {{395, 295}, SshDir::right},
        {{200, 10}, SshDir::top},   {{200, 290}, SshDir::bottom}, {{69, 150}, SshDir::left}, {{70, 150}, std::nullopt},
        {{200, 150}, std::nullopt}, {{330, 150}, SshDir::right}, {{200, 230}, SshDir::bottom}, {{401, 10}, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(SshPaneWidget::zoneAt(pane, c.at), c.zone) << c.at.x() << "," << c.at.y();
}

TEST_F(SshPaneTest, ADropOnTheTopLeftCornerHighlightsAndReportsLeft) {
    std::vector<SshDir> dropped;
    SshPaneOptions options;
    options.dragActive = true;
    options.onDropAt = [&](SshDir d) { dropped.push_back(d); };
    auto pane = makePane(options);
    pane->show();
    auto *zones = pane->findChild<QWidget *>("sshPaneDropZones");
    ASSERT_TRUE(zones && zones->isVisible());
    QMimeData mime;
    mime.setData(SshPaneWidget::kDragMime, "3");
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zones, &enter);
    EXPECT_EQ(pane->hoverDir(), SshDir::left);
    QDragMoveEvent move(QPoint(200, 12), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zones, &move);
    EXPECT_EQ(pane->hoverDir(), SshDir::top);
    QDropEvent drop(QPointF(12, 12), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(zones, &drop);
    EXPECT_EQ(dropped, std::vector<SshDir>{SshDir::left});
    EXPECT_FALSE(pane->hoverDir());
}

TEST_F(SshPaneTest, ContentFollowsTheSessionAndTheDraggedPaneShowsItsPlaceholder) {
    tab.setState(true, {});
    auto pane = makePane();
    EXPECT_EQ(pane->contentState(), "connecting");
    tab.setState(false, "Exception: SSH host tidak terkonfigurasi.");
    tab.connected = false;
    pane->refresh();
    EXPECT_EQ(pane->contentState(), "error");
    EXPECT_TRUE(pane->findChild<QPushButton *>("sshPaneRetry"));
    EXPECT_FALSE(pane->keyBar()); // the key bar lives only while connected
    tab.setState(false, {});
    tab.connected = true;
    pane->refresh();
    EXPECT_EQ(pane->contentState(), "terminal");
    EXPECT_TRUE(pane->keyBar());
    pane->setDragState(true, true);
    EXPECT_EQ(pane->contentState(), "placeholder");
    EXPECT_FALSE(pane->findChild<QWidget *>("sshPaneDropZones")->isVisibleTo(pane.get())); // no zones on itself
}

TEST_F(SshPaneTest, HeaderButtonsReportSplitsAndCloseOnlyWithSeveralSessions) {
    std::vector<SshDir> splits;
    int closes = 0;
    SshPaneOptions options;
    options.onSplit = [&](SshDir d) { splits.push_back(d); };
    options.onClose = [&] { ++closes; };
    auto single = makePane(options);
    EXPECT_FALSE(single->findChild<QPushButton *>("sshPaneClose"));
    options.canClose = true;
    auto pane = makePane(options);
    pane->findChild<QPushButton *>("sshPaneSplitLr")->click();
    pane->findChild<QPushButton *>("sshPaneSplitTb")->click();
    pane->findChild<QPushButton *>("sshPaneClose")->click();
    EXPECT_EQ(splits, (std::vector<SshDir>{SshDir::right, SshDir::bottom}));
    EXPECT_EQ(closes, 1);
}

TEST_F(SshPaneTest, OnlySlotZeroTakesFocusWhenShown) {
    QWidget window;
    window.resize(800, 300);
    SshPaneOptions first, second;
    second.slot = 1;
    auto *a = new SshPaneWidget(&tab, first, &window);
    a->setGeometry(0, 0, 400, 300);
    StubSshTab other(sshProfile());
    auto *b = new SshPaneWidget(&other, second, &window);
    b->setGeometry(400, 0, 400, 300);
    window.show();
    QApplication::setActiveWindow(&window);
    QCoreApplication::processEvents();
    EXPECT_TRUE(a->terminalView()->hasFocus());
    EXPECT_FALSE(b->terminalView()->hasFocus());
    EXPECT_EQ(SshPaneWidget::accentOf(1), QColor(0x3B82F6));
    EXPECT_EQ(SshPaneWidget::accentOf(6), QColor(0x10B981));
}

TEST_F(SshPaneTest, BackspaceAndDeleteGoStraightToTheShellAndPointerDownActivatesFirst) {
    int activations = 0;
    SshPaneOptions options;
    options.onActivate = [&] { ++activations; };
    auto pane = makePane(options);
    pane->show();
    QTest::keyClick(pane->terminalView(), Qt::Key_Backspace);
    QTest::keyClick(pane->terminalView(), Qt::Key_Delete);
    EXPECT_EQ(tab.written, QByteArray("\x7f\x1b[3~"));
    EXPECT_TRUE(emitted.isEmpty()); // not sent a second time by the emulator
    QTest::mouseClick(pane->terminalView()->viewport(), Qt::LeftButton, Qt::AltModifier, QPoint(10, 10));
    EXPECT_EQ(activations, 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tab.terminalController()->isMouseReportingSuspended()); // resumed on release
}

TEST_F(SshPaneTest, ContextMenuCopiesTheSelectionPastesAndCopiesTheScreen) {
    AppStrings::setLanguage("en");
    QWidget window;
    auto *pane = new SshPaneWidget(&tab, {}, &window);
    pane->resize(400, 300);
    window.show();
    tab.terminal()->write("   hello world");
    // A selection of spaces only: Copy is disabled.
    tab.terminalController()->setSelection({{0, 0}, {3, 0}});
    auto *menu = pane->terminalContextMenu();
    EXPECT_FALSE(menu->findChild<QAction *>("menuCopy")->isEnabled());
    delete menu;

    tab.terminalController()->setSelection({{3, 0}, {8, 0}});
    menu = pane->terminalContextMenu();
    auto *copy = menu->findChild<QAction *>("menuCopy");
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "hello");
    EXPECT_FALSE(tab.terminalController()->hasSelection());

    QGuiApplication::clipboard()->setText("a\nb");
    tab.terminal()->write("\x1b[?2004h");
    menu->findChild<QAction *>("menuPaste")->trigger();
    EXPECT_EQ(emitted, QByteArray("\x1b[200~a\rb\x1b[201~"));

    menu->findChild<QAction *>("menuCopyScreen")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "   hello world");
    EXPECT_EQ(FloatingMessage::current(pane), "Terminal screen copied");
    delete menu;
}

TEST_F(SshPaneTest, CopyScreenOfABlankTerminalDoesNothing) {
    QWidget window;
    auto *pane = new SshPaneWidget(&tab, {}, &window);
    window.show();
    QGuiApplication::clipboard()->setText("kept");
    std::unique_ptr<QMenu> menu(pane->terminalContextMenu());
    menu->findChild<QAction *>("menuCopyScreen")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
    EXPECT_TRUE(FloatingMessage::current(pane).isEmpty());
}

} // namespace

} // namespace ssh_pane_widget_test

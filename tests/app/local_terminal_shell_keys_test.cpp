// The local terminal inside the real window: the shell's Ctrl keys reach its program past the
// home shell's and the application's filters, and the screen's own chords win over theirs
// while a pane has the focus.
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "domain/services/local_terminal/job_watch.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "main.h"
#include "platform/preferences.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/test_env.h"

namespace local_terminal_shell_keys_test {

#if !defined(Q_OS_MACOS)

namespace {

class LocalTerminalShellKeysTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(home.isValid());
        // The tool attaches to the global tabs: two of them, with plain sh shells.
        lterm::LocalShellContext shell = lterm::LocalShellContext::system();
        shell.environment.insert("HOME", home.path());
        shell.environment.insert("SHELL", "/bin/sh");
        shell.environment.insert("ENV", QString());
        lterm::globalTabs().push_back(std::make_unique<lterm::Tab>(QStringLiteral("Terminal 1"), std::nullopt, shell));
        lterm::globalTabs().push_back(std::make_unique<lterm::Tab>(QStringLiteral("Terminal 2"), std::nullopt, shell));
        Preferences::instance().setBool(QStringLiteral("onboarding_done_v1"), true);
        window = std::make_unique<QMainWindow>();
        appMain({}, window.get());
        window->resize(1280, 800);
        window->show();
        QApplication::setActiveWindow(window.get());
        auto *root = qobject_cast<TessmarkApp *>(window->centralWidget());
        ASSERT_TRUE(root);
        ASSERT_TRUE(QTest::qWaitFor([&] { return qobject_cast<HomeScreen *>(root->currentScreen()) != nullptr; }, 20000));
        desktop = qobject_cast<HomeScreen *>(root->currentScreen())->desktop();
        ASSERT_TRUE(desktop);
        desktop->navigate(Nav::kLocalTerminal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return (screen = window->findChild<LocalTerminalScreen *>()) != nullptr; }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->isVisible(); }, 5000));
    }
    void TearDown() override {
        window.reset();
        for (const auto &t : lterm::globalTabs()) t->dispose();
        lterm::globalTabs().clear();
    }
    // Gives the first pane of the current tab the focus.
    bool focusPane() {
        lterm::Pty *p = lterm::JobWatch::firstLeafPty(*screen->currentTab());
        lterm::PaneView *v = p ? screen->paneView(p->id()) : nullptr;
        if (!v) return false;
        v->terminalView()->setFocus();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == v->terminalView(); }, 3000);
    }
    // To the focused widget, the shortcut question first as the window asks it.
    void deliver(int key, Qt::KeyboardModifiers mods) {
        QWidget *to = QApplication::focusWidget();
        ASSERT_TRUE(to);
        QTest::keyClick(to, Qt::Key(key), mods);
        QCoreApplication::processEvents();
    }
    QString screenText(lterm::Pty *p) { return TerminalCopyUtil::terminalScreenText(*p->terminal()); }

    QTemporaryDir home;
    std::unique_ptr<QMainWindow> window;
    DesktopHome *desktop = nullptr;
    LocalTerminalScreen *screen = nullptr;
};

} // namespace

TEST_F(LocalTerminalShellKeysTest, TheShellsCtrlKeysReachItsProgram) {
    screen->selectTab(0);
    ASSERT_TRUE(focusPane());
    lterm::Pty *pane = screen->currentTab()->pane("t0");
    // The program reads six raw bytes and prints them in hex, so every key is seen as typed.
    pane->writeLine("stty raw -echo; echo ready-$((1+1)); head -c 6 | od -An -tx1 | tr -s ' ' | sed 's/^/got:/'; stty sane");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(pane).contains("ready-2"); }, 8000)) << screenText(pane).toStdString();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    for (const int key : {int(Qt::Key_S), int(Qt::Key_F), int(Qt::Key_T), int(Qt::Key_E), int(Qt::Key_K), int(Qt::Key_P)})
        deliver(key, ctrl);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(pane).contains("got: 13 06 14 05 0b 10"); }, 8000))
        << screenText(pane).toStdString();
    EXPECT_FALSE(desktop->isPaletteOpen());
    EXPECT_FALSE(desktop->isSwitcherOpen());
    EXPECT_EQ(desktop->model().selectedIndex(), Nav::kLocalTerminal);
    EXPECT_EQ(screen->tabs().size(), 2u) << "Ctrl+T opened no tab";
}

TEST_F(LocalTerminalShellKeysTest, TheScreensChordsWinAndTheShellsAreCtrlShift) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    screen->selectTab(1);
    ASSERT_TRUE(focusPane());
    // Ctrl+1: the screen's first tab, not the window's.
    deliver(Qt::Key_1, ctrl);
    EXPECT_EQ(screen->currentIndex(), 0);
    EXPECT_EQ(desktop->model().selectedIndex(), Nav::kLocalTerminal);
    EXPECT_FALSE(desktop->model().homeActive());

    // Ctrl+Shift+P: the screen's palette, not the window's.
    QSignalSpy palette(screen, &LocalTerminalScreen::paletteRequested);
    ASSERT_TRUE(focusPane());
    deliver(Qt::Key_P, ctrlShift);
    EXPECT_EQ(palette.size(), 1);
    EXPECT_FALSE(desktop->isPaletteOpen());
    QWidget *own = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        own = window->findChild<QWidget *>("ltermPalette");
        return own && own->isVisible();
    }, 3000));
    own->close();
    QCoreApplication::processEvents();

    // Ctrl+Shift+K: the window's palette.
    ASSERT_TRUE(focusPane());
    deliver(Qt::Key_K, ctrlShift);
    EXPECT_TRUE(desktop->isPaletteOpen());
    EXPECT_EQ(palette.size(), 1);
}

TEST_F(LocalTerminalShellKeysTest, CtrlShiftOneIsTheWindowsFirstTab) {
    ASSERT_TRUE(focusPane());
    // As X11 reports Ctrl+Shift+1 on a US layout: "!" at the place of the 1.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, 0, 0, "!");
    QCoreApplication::sendEvent(QApplication::focusWidget(), &override);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Exclam, Qt::ControlModifier | Qt::ShiftModifier, 10, 0, 0, "!");
    QCoreApplication::sendEvent(QApplication::focusWidget(), &press);
    QCoreApplication::processEvents();
    EXPECT_TRUE(desktop->model().homeActive()) << "the window's first tab is Home";
    EXPECT_EQ(screen->currentIndex(), 0);
}

#endif

} // namespace local_terminal_shell_keys_test

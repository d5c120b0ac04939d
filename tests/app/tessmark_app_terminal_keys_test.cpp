#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/utils/store_registry.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "main.h"
#include "platform/preferences.h"
#include "presentation/providers/theme_provider.h"
#include "presentation/screens/shell/command_palette_dialog.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/desktop_sidebar.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/tab_switcher_dialog.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace tessmark_app_terminal_keys_test {

namespace {

// A tool screen that is nothing but a terminal, as a terminal tool hosts one.
class TerminalTool : public QWidget {
public:
    TerminalTool() : emulator(new TerminalEmulator(80, 24, this)), selection(new TerminalSelectionController(this)) {
        view = new TerminalView(emulator, selection, this);
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(view);
        connect(emulator, &TerminalEmulator::outputReady, this, [this](const QByteArray &b) { sent += b; });
    }
    TerminalEmulator *emulator;
    TerminalSelectionController *selection;
    TerminalView *view = nullptr;
    QByteArray sent;
};

class TerminalKeysTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        Preferences::instance().setBool(QStringLiteral("onboarding_done_v1"), true);
        ToolScreens::add(QStringLiteral("rest"), [this](const ToolScreenContext &) -> QWidget * {
            tool = new TerminalTool;
            return tool;
        });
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
    }
    void TearDown() override {
        window.reset();
        ToolScreens::remove(QStringLiteral("rest"));
    }
    // Shows the terminal tool and gives its view the focus.
    void focusTerminal() {
        desktop->navigate(Nav::kRest);
        QCoreApplication::processEvents();
        ASSERT_TRUE(tool);
        tool->view->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tool->view; }, 3000));
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    void press(int key, Qt::KeyboardModifiers mods) { QTest::keyClick(focused(), Qt::Key(key), mods); }
    template <typename Dialog> Dialog *shown() {
        QCoreApplication::processEvents();
        for (auto *d : window->findChildren<Dialog *>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Closes the palette or the switcher, whichever is open.
    void closeFinders() {
        if (auto *p = shown<CommandPaletteDialog>()) p->close();
        if (auto *s = shown<TabSwitcherDialog>()) s->close();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QMainWindow> window;
    DesktopHome *desktop = nullptr;
    TerminalTool *tool = nullptr;
};

} // namespace

TEST_F(TerminalKeysTest, CtrlChordsReachTheProgramAndCtrlShiftReachesTheApplication) {
    desktop->navigate(56);
    focusTerminal();
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

    // Ctrl chords are the program's: readline keys and the tab keys alike open nothing.
    for (const int key : {int(Qt::Key_K), int(Qt::Key_P), int(Qt::Key_E), int(Qt::Key_Tab), int(Qt::Key_1)}) press(key, ctrl);
    EXPECT_EQ(tool->sent, QByteArray("\x0b\x10\x05\x1b[9;5u1"));
    EXPECT_FALSE(desktop->isPaletteOpen());
    EXPECT_FALSE(desktop->isSwitcherOpen());
    EXPECT_EQ(desktop->model().selectedIndex(), Nav::kRest);
    EXPECT_FALSE(desktop->model().homeActive());

    // Ctrl+Shift reaches the application's own keys, and the program hears nothing of them.
    tool->sent.clear();
    for (const int key : {int(Qt::Key_K), int(Qt::Key_P)}) {
        press(key, ctrlShift);
        EXPECT_TRUE(desktop->isPaletteOpen()) << key;
        closeFinders();
        focusTerminal();
    }
    press(Qt::Key_E, ctrlShift);
    EXPECT_TRUE(desktop->isSwitcherOpen());
    closeFinders();
    focusTerminal();
    EXPECT_EQ(tool->sent, QByteArray());

    // Ctrl+Shift+Tab cycles forward: from the last tab to Home.
    press(Qt::Key_Backtab, ctrlShift);
    EXPECT_TRUE(desktop->model().homeActive());
    focusTerminal();

    // Ctrl+Shift+2 as X11 reports it on a US layout: the key "@" at the place of the 2.
    // Delivered as the window delivers keys: the shortcut question first (no shortcut has this
    // key), then the press.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_At, ctrlShift, 11, 0, 0, "@");
    QCoreApplication::sendEvent(focused(), &override);
    QKeyEvent keyPress(QEvent::KeyPress, Qt::Key_At, ctrlShift, 11, 0, 0, "@");
    QCoreApplication::sendEvent(focused(), &keyPress);
    QCoreApplication::processEvents();
    EXPECT_EQ(desktop->model().selectedIndex(), 56); // the second tab: Home is the first
    EXPECT_EQ(tool->sent, QByteArray());
}

TEST_F(TerminalKeysTest, WithTheFocusElsewhereTheShellsCtrlKeysWorkAsBefore) {
    desktop->navigate(56);
    focusTerminal();
    desktop->sidebar()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return focused() != tool->view; }, 3000));

    press(Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(desktop->isSwitcherOpen());
    closeFinders();
    desktop->sidebar()->setFocus();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(desktop->isPaletteOpen());
    closeFinders();
    desktop->sidebar()->setFocus();
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_TRUE(desktop->model().homeActive());
    EXPECT_EQ(tool->sent, QByteArray());
}

TEST_F(TerminalKeysTest, TheHostScreensOwnChordsStayTheScreens) {
    focusTerminal();
    // A screen that binds Ctrl+F (find) and Ctrl+1 (its own tab 1) with Ctrl.
    int finds = 0, firstTabs = 0;
    auto *find = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_F), tool, [&] { ++finds; });
    auto *first = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_1), tool, [&] { ++firstTabs; });
    find->setContext(Qt::WidgetWithChildrenShortcut);
    first->setContext(Qt::WidgetWithChildrenShortcut);
    tool->view->setHostKeys({QKeyCombination(Qt::ControlModifier, Qt::Key_F), QKeyCombination(Qt::ControlModifier, Qt::Key_1)});

    press(Qt::Key_F, Qt::ControlModifier);
    press(Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(finds, 1);
    EXPECT_EQ(firstTabs, 1);
    EXPECT_EQ(desktop->model().selectedIndex(), Nav::kRest); // not the shell's tab jump
    EXPECT_EQ(tool->sent, QByteArray());
    press(Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(tool->sent, QByteArray("\x07"));

    // With WF_TERMINAL_SHOTS=<folder>, a picture of the terminal in its tab, to look at.
    if (const QString folder = qEnvironmentVariable("WF_TERMINAL_SHOTS"); !folder.isEmpty()) {
        tool->emulator->write("\x1b[1;32muser@box\x1b[0m:\x1b[1;34m~\x1b[0m$ ls --color\r\n\x1b[1;34mdocs\x1b[0m  notes.md  "
                              "\xe4\xb8\xad\xe6\x96\x87.txt  \xf0\x9f\x98\x80.png\r\n"
                              "\x1b[31mred \x1b[32mgreen \x1b[33myellow \x1b[34mblue \x1b[35mmagenta \x1b[36mcyan\x1b[0m "
                              "\x1b[38;5;208m256\x1b[0m \x1b[38;2;255;105;180mRGB\x1b[0m \x1b[7mreverse\x1b[0m\r\n"
                              "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x90\r\n"
                              "\xe2\x94\x82 ok \xe2\x94\x82\r\n"
                              "\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x98\r\n"
                              "\x1b[1;32muser@box\x1b[0m:\x1b[1;34m~\x1b[0m$ ");
        const int top = tool->emulator->scrollbackCount();
        tool->selection->setSelection({{0, top + 1}, {8, top + 1}});
        auto &theme = StoreRegistry::current()->get<ThemeProvider>();
        for (const bool dark : {false, true}) {
            theme.setDark(dark);
            QTest::qWait(100);
            window->grab().save(folder + (dark ? "/terminal-in-shell-dark.png" : "/terminal-in-shell-light.png"));
        }
        theme.setDark(false);
    }
}

} // namespace tessmark_app_terminal_keys_test

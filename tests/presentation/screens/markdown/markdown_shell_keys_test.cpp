#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "main.h"
#include "platform/preferences.h"
#include "presentation/providers/app_values.h"
#include "presentation/screens/markdown/markdown_viewer_screen.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/desktop_sidebar.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/screens/shell/shell_keys.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "support/await.h"
#include "support/test_env.h"

namespace markdown_shell_keys_test {

using testawait::spinUntil;

class MarkdownShellKeysTest : public testenv::KeyFilesTest {
protected:
    void TearDown() override {
        if (screen) screen->discardUnsavedChanges();
        window.reset();
        KeyFilesTest::TearDown();
    }
    std::unique_ptr<QMainWindow> window;
    MarkdownViewerScreen *screen = nullptr;
};

// In the real desktop shell: with the editor focused Ctrl+K and Ctrl+2 are the editor's, and
// the palette and the tab jump take Shift; with the focus elsewhere Ctrl+K opens the palette.
TEST_F(MarkdownShellKeysTest, TheEditorsCtrlChordsWinWhileItHasTheFocus) {
    Preferences::instance().setBool("onboarding_done_v1", true);
    window = std::make_unique<QMainWindow>();
    appMain({"--view=markdown"}, window.get());
    window->resize(1280, 860);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    ASSERT_TRUE(spinUntil([&] { return (screen = window->findChild<MarkdownViewerScreen *>()) && screen->isVisible(); }, 15000));
    auto *home = window->findChild<HomeScreen *>();
    ASSERT_TRUE(home && home->desktop());
    DesktopHome *desk = home->desktop();
    QPlainTextEdit *area = screen->editor()->textArea();
    screen->controller()->setText("word");
    area->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == area; }, 3000));
    QTextCursor c = area->textCursor();
    c.setPosition(0);
    c.setPosition(4, QTextCursor::KeepAnchor);
    area->setTextCursor(c);
    const int palette = commandPaletteNotifier().value();
    const int selected = desk->model().selectedIndex();
    QWindow *w = window->windowHandle();

    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(screen->controller()->text(), "[word](https://)");
    EXPECT_EQ(commandPaletteNotifier().value(), palette) << "Ctrl+K is the editor's";
    QTest::keyClick(w, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(screen->controller()->text(), "## [word](https://)");
    EXPECT_EQ(desk->model().selectedIndex(), selected) << "Ctrl+2 is the editor's";

    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(commandPaletteNotifier().value(), palette + 1) << "Ctrl+Shift+K opens the palette";
    QTest::keyClick(w, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen->controller()->text(), "## [word](https://)");
    // The shell reads it as its tab jump (one tab is open here, so nothing moves).
    const QKeyEvent jump(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("@"));
    const ShellKeys::Decision d = ShellKeys::classifyInTerminal(*screen, jump);
    EXPECT_EQ(d.action, ShellKeys::Action::jump);
    EXPECT_EQ(d.jumpTo, 2);

    desk->sidebar()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != area; }, 3000));
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(commandPaletteNotifier().value(), palette + 2);
}

} // namespace markdown_shell_keys_test

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/utils/store_registry.h"
#include "main.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/app_values.h"
#include "presentation/screens/remote_desktop/rd_viewer_support.h"
#include "presentation/screens/remote_desktop/remote_desktop_screen.h"
#include "presentation/screens/shell/desktop_home.h"
#include "presentation/screens/shell/desktop_sidebar.h"
#include "presentation/screens/shell/home_screen.h"
#include "presentation/widgets/route_stack.h"
#include "support/test_env.h"

namespace remote_desktop_shell_keys_test {

namespace {

using namespace rdviewer;
using testawait::spinUntil;

class RemoteDesktopShellKeysTest : public testenv::KeyFilesTest {
protected:
    void TearDown() override {
        window.reset();
        KeyFilesTest::TearDown();
    }
    std::unique_ptr<QMainWindow> window;
};

// In a tab of the real desktop shell: while the viewer has the focus its Ctrl chords go to the
// remote desktop and open nothing; Ctrl+Shift+K still opens the palette; elsewhere the shell's
// Ctrl keys work as before.
TEST_F(RemoteDesktopShellKeysTest, CtrlChordsBelongToTheFocusedViewer) {
    Preferences::instance().setBool("onboarding_done_v1", true);
    window = std::make_unique<QMainWindow>();
    appMain({"--view=remote_desktop"}, window.get());
    window->resize(1280, 860);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 5000));
    RemoteDesktopScreen *screen = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (screen = window->findChild<RemoteDesktopScreen *>()) && screen->isVisible(); }, 15000));
    auto *home = window->findChild<HomeScreen *>();
    ASSERT_TRUE(home && home->desktop());
    DesktopHome *desk = home->desktop();

    rfbfake::FakeRfbServer fake(rfbwire::connected(4, 3));
    auto &store = stores<RemoteDesktopProvider>();
    const auto p = RemoteDesktopProfile::create({.alias = "desk", .host = "127.0.0.1", .port = int(fake.serverPort())});
    ASSERT_TRUE(async::waitFor(store.addProfile(p), 5000));
    screen->_connect(p);
    VncViewerScreen *viewer = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (viewer = qobject_cast<VncViewerScreen *>(screen->pages()->top())) != nullptr; }, 10000));
    VncDesktopView *view = viewer->desktopView();
    view->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == view; }, 3000));
    spinUntil([] { return false; }, 100);
    const qsizetype mark = fake.received.size();
    const int palette = commandPaletteNotifier().value();
    const int selected = desk->model().selectedIndex();

    QWindow *w = window->windowHandle();
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(spinUntil([&] { return only(parse(fake.received.mid(mark)), 'k').size() >= 12; }, 3000));
    const QList<Sent> keys = only(parse(fake.received.mid(mark)), 'k');
    EXPECT_EQ(keys, (QList<Sent>{key(true, 65507), key(true, 107), key(false, 107), key(false, 65507), key(true, 65507), key(true, 101),
                                 key(false, 101), key(false, 65507), key(true, 65507), key(true, 49), key(false, 49), key(false, 65507)}));
    EXPECT_EQ(commandPaletteNotifier().value(), palette) << "Ctrl+K is the remote desktop's";
    EXPECT_FALSE(desk->isSwitcherOpen()) << "Ctrl+E is the remote desktop's";
    EXPECT_EQ(desk->model().selectedIndex(), selected) << "Ctrl+1 is the remote desktop's";

    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(commandPaletteNotifier().value(), palette + 1) << "Ctrl+Shift+K opens the palette";

    // The focus elsewhere: the shell's keys as before.
    desk->sidebar()->setFocus();
    ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() != view; }, 3000));
    QTest::keyClick(w, Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(commandPaletteNotifier().value(), palette + 2);
    QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(desk->isSwitcherOpen());
}

} // namespace

} // namespace remote_desktop_shell_keys_test

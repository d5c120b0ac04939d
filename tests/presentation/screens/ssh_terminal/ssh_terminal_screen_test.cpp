#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/ssh_terminal/ssh_pane_widget.h"
#include "presentation/screens/ssh_terminal/ssh_tab_strip.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/dialogs.h"
#include "support/qt_printers.h"
#include "support/stub_session.h"
#include "support/stub_ssh_tab.h"

namespace ssh_terminal_screen_test {

namespace {

bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A profile whose terminal attempt fails at once, before any network traffic.
ConnectionProfile offline(const QString &id) {
    ConnectionProfile p(id, id, "SSH Only", "box.lan", 22, "u", "");
    p.useSsh = true;
    return p;
}

QList<int> ids(const QList<std::shared_ptr<SshTerminalSession>> &list) {
    QList<int> out;
    for (const auto &s : list) out << s->index();
    return out;
}

class SshTerminalScreenTest : public ::testing::Test {
protected:
    SessionPool pool{[](const QString &) { return std::make_shared<StubSession>(); }};
    ActiveSessionProvider registry{&pool};
    // Saved layouts outlive the screens for the whole run: each test has a profile of its own.
    ConnectionProfile profile = offline(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    int closes = 0;

    void SetUp() override {
        // Tabs the screen opens stay in the connecting state the stub gives them: connected.
        registry.setSshSessionFactory([](int index, const ConnectionProfile &p) {
            return std::make_shared<StubSshTab>(p, true, index);
        });
    }
    std::unique_ptr<SSHTerminalScreen> open() {
        auto s = std::make_unique<SSHTerminalScreen>(profile, [] {}, [this] { ++closes; }, &registry);
        s->resize(900, 600);
        s->show();
        return s;
    }
    // Opens with `n` tabs (the first from the start, the rest by the new-tab button).
    std::unique_ptr<SSHTerminalScreen> openWithTabs(int n) {
        auto s = open();
        EXPECT_TRUE(spinUntil([&] { return s->sessions().size() == 1; }));
        for (int i = 1; i < n; ++i) {
            s->addTab();
            EXPECT_TRUE(spinUntil([&] { return s->tabSessions().size() == i + 1 && s->currentTab() == i; }));
        }
        return s;
    }
    StubSshTab *stub(const std::shared_ptr<SshTerminalSession> &s) { return static_cast<StubSshTab *>(s.get()); }
};

TEST_F(SshTerminalScreenTest, StartsOneTabOrDiscardsSessionsThatAllFailed) {
    {
        auto s = open();
        ASSERT_TRUE(spinUntil([&] { return s->sessions().size() == 1; }));
        ASSERT_FALSE(registry.recentSsh().isEmpty());
        EXPECT_EQ(registry.recentSsh().first().id, profile.id);
    }
    // Every session failed: all go, one new tab opens and the saved layout is not read.
    auto failed = registry.getSshTabs(profile.id)->first();
    stub(failed)->connected = false;
    stub(failed)->setState(false, "Exception: refused");
    const int failedId = failed->index();
    auto s = open();
    ASSERT_TRUE(spinUntil([&] { return s->sessions().size() == 1 && s->sessions().first()->index() != failedId; }));
    EXPECT_TRUE(s->layout().layouts.isEmpty());
    EXPECT_EQ(s->tabSessions().size(), 1);
}

TEST_F(SshTerminalScreenTest, SplitsPlaceThePaneAfterTheAttemptAndSurviveReopening) {
    auto s = openWithTabs(1);
    const int main = s->sessions().first()->index();
    s->splitPane(main, SshDir::right);
    ASSERT_TRUE(spinUntil([&] { return s->layout().splitOnly.size() == 1; }));
    const int first = s->sessions().last()->index();
    s->splitPane(first, SshDir::bottom);
    ASSERT_TRUE(spinUntil([&] { return s->layout().splitOnly.size() == 2; }));
    const int second = s->sessions().last()->index();
    EXPECT_EQ(SshTree::describe(SshTree::treeOf(s->layout().layouts, main)),
              QString("h(%1,v(%2,%3))").arg(main).arg(first).arg(second));
    EXPECT_EQ(s->tabSessions().size(), 1); // split panes are no tabs
    for (int id : {main, first, second}) {
        ASSERT_NE(s->paneOf(id), nullptr) << id;
        EXPECT_TRUE(s->paneOf(id)->isVisible()) << id;
    }

    // Leaving keeps the sessions and the layout; the next screen shows them again.
    s.reset();
    EXPECT_EQ(registry.getSshTabs(profile.id)->size(), 3);
    auto again = open();
    EXPECT_EQ(SshTree::describe(SshTree::treeOf(again->layout().layouts, main)),
              QString("h(%1,v(%2,%3))").arg(main).arg(first).arg(second));
    EXPECT_TRUE(again->paneOf(second)->isVisible());

    // Closing the main pane: the first leaf takes the tab, at its own place in the registry.
    again->closePane(main);
    EXPECT_EQ(ids(again->tabSessions()), (QList<int>{first}));
    EXPECT_EQ(SshTree::describe(SshTree::treeOf(again->layout().layouts, first)), QString("v(%1,%2)").arg(first).arg(second));
    EXPECT_EQ(again->tabSessions().first()->label(), QString("Tab %1").arg(first + 1));
}

TEST_F(SshTerminalScreenTest, CtrlDigitsSelectTabsAndFindKeysToggleTheBar) {
    auto s = openWithTabs(3);
    ASSERT_EQ(s->currentTab(), 2);
    TerminalView *view = s->paneOf(s->tabSessions()[2]->index())->terminalView();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get(), 5000));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_5, Qt::ControlModifier); // only three tabs
    EXPECT_EQ(s->currentTab(), 2);
    QTest::keyClick(view, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(s->currentTab(), 1);
    // The view keeps these chords from the shell and the home shell: its host binds them.
    QKeyEvent ctrl2(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier, "2");
    EXPECT_TRUE(view->keepsKey(ctrl2));
    EXPECT_TRUE(s->keepsKey(ctrl2));
    // Ctrl+Shift+digit is the home shell's tab jump: not the terminal's.
    QKeyEvent shift2(QEvent::KeyPress, Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, "@", false, 0);
    EXPECT_FALSE(s->keepsKey(shift2));

    for (auto mods : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)}) {
        QWidget *focus = s->paneOf(s->tabSessions()[1]->index())->terminalView();
        focus->setFocus();
        EXPECT_FALSE(s->isFindOpen());
        QTest::keyClick(focus, Qt::Key_F, mods);
        EXPECT_TRUE(s->isFindOpen());
        s->toggleFind();
    }
}

// The keys the header and the tabs show are the ones the screen binds: pressing the chord a
// tab's text names, in a focused terminal, brings that tab forward.
TEST_F(SshTerminalScreenTest, TheTabKeysShownAreTheKeysThatWork) {
    auto s = openWithTabs(3);
    const QString header = s->findChild<QLabel *>("sshHeaderHint")->text();
    EXPECT_TRUE(header.endsWith("Ctrl+1–Ctrl+9")) << header.toStdString();
    EXPECT_FALSE(header.contains(u'⌘'));
    auto *bar = s->findChild<QTabBar *>();
    ASSERT_TRUE(bar);
    ASSERT_EQ(bar->count(), 3);
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s.get(), 5000));
    for (int tab : {0, 2, 1}) {
        const QString text = bar->tabText(tab);
        SCOPED_TRACE(text.toStdString());
        const QString chord = text.section(QStringLiteral("   "), -1);
        EXPECT_EQ(chord, QString("Ctrl+%1").arg(tab + 1));
        const QKeySequence keys = QKeySequence::fromString(chord);
        ASSERT_EQ(keys.count(), 1);
        TerminalView *view = s->paneOf(s->tabSessions()[s->currentTab()]->index())->terminalView();
        view->setFocus();
        QTest::keyClick(view, keys[0].key(), keys[0].keyboardModifiers());
        EXPECT_EQ(s->currentTab(), tab);
    }
}

TEST_F(SshTerminalScreenTest, ReorderKeepsTheShownSessionAndLabelsAreNeverReused) {
    auto s = openWithTabs(3);
    const QList<int> before = ids(s->tabSessions());
    s->selectTab(1);
    const int shown = before[1];
    s->reorderTab(before[0], before[2]); // the first to the end, while the second is shown
    EXPECT_EQ(ids(s->tabSessions()), (QList<int>{before[1], before[2], before[0]}));
    EXPECT_EQ(s->tabSessions()[s->currentTab()]->index(), shown);

    // Closing a tab and adding one draws a new number.
    s->closeWholeTab(before[1]);
    s->addTab();
    ASSERT_TRUE(spinUntil([&] { return s->tabSessions().size() == 3; }));
    const int added = s->tabSessions().last()->index();
    EXPECT_GT(added, before[2]);
    EXPECT_EQ(s->tabSessions().last()->label(), QString("Tab %1").arg(added + 1));
}

// A tab becomes a drag source only after a 200 ms hold; a quick press and move is no drag.
TEST_F(SshTerminalScreenTest, TabsArmForDraggingOnlyAfterTheHold) {
    auto s = openWithTabs(2);
    auto *strip = s->findChild<SshTabStrip *>();
    ASSERT_NE(strip, nullptr);
    const QPoint first = strip->tabRect(0).center();
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, first);
    QTest::qWait(60);
    EXPECT_FALSE(strip->isArmed());
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, first);
    QTest::qWait(SshTabStrip::kHoldMs + 60);
    EXPECT_FALSE(strip->isArmed()) << "a released press never arms";

    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, strip->tabRect(1).center());
    EXPECT_TRUE(spinUntil([&] { return strip->isArmed(); }, 2000));
    EXPECT_EQ(strip->currentIndex(), 1); // the press still selects
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, strip->tabRect(1).center());
    EXPECT_FALSE(strip->isArmed());
}

// Dropping a dragged tab on another reorders the sessions; a drop on itself or of foreign
// data changes nothing.
TEST_F(SshTerminalScreenTest, DroppingATabOnAnotherReordersTheSessions) {
    auto s = openWithTabs(3);
    auto *strip = s->findChild<SshTabStrip *>();
    ASSERT_NE(strip, nullptr);
    const QList<int> before = ids(s->tabSessions());
    auto drop = [&](const QByteArray &format, const QByteArray &from, int onto) {
        QMimeData mime;
        mime.setData(QString::fromLatin1(format), from);
        const QPoint at = strip->tabRect(onto).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &enter);
        QDropEvent dropped(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &dropped);
        QCoreApplication::processEvents();
        return dropped.isAccepted();
    };
    EXPECT_FALSE(drop("application/x-wrenfold-ssh-tab", "1", 1));
    EXPECT_FALSE(drop("text/plain", "0", 2));
    EXPECT_FALSE(drop("application/x-wrenfold-ssh-tab", "7", 2));
    EXPECT_EQ(ids(s->tabSessions()), before);
    EXPECT_TRUE(drop("application/x-wrenfold-ssh-tab", "0", 2));
    ASSERT_TRUE(spinUntil([&] { return ids(s->tabSessions()) != before; }));
    EXPECT_EQ(ids(s->tabSessions()), (QList<int>{before[1], before[2], before[0]}));
}

TEST_F(SshTerminalScreenTest, DisconnectAllAsksAndLeavesThroughOnClose) {
    auto s = openWithTabs(2);
    s->confirmDisconnect();
    ASSERT_TRUE(testdialogs::answer("sshDisconnectDialog", "dialogCancel"));
    QCoreApplication::processEvents();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(registry.getSshTabs(profile.id)->size(), 2);

    s->confirmDisconnect();
    ASSERT_TRUE(testdialogs::answer("sshDisconnectDialog", "dialogConfirm"));
    ASSERT_TRUE(spinUntil([&] { return closes == 1; }));
    EXPECT_FALSE(registry.hasSshSession(profile.id));
    s.reset();
    // The layout went with the sessions: a new screen starts afresh.
    auto next = open();
    EXPECT_TRUE(next->layout().layouts.isEmpty());
}

TEST_F(SshTerminalScreenTest, ClosingTheLastPaneLeavesAndForgetsTheLayout) {
    auto s = openWithTabs(1);
    const int main = s->sessions().first()->index();
    s->splitPane(main, SshDir::bottom);
    ASSERT_TRUE(spinUntil([&] { return s->sessions().size() == 2; }));
    s->closePane(s->sessions().last()->index());
    EXPECT_EQ(closes, 0);
    s->closePane(main);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(registry.hasSshSession(profile.id));
}

TEST_F(SshTerminalScreenTest, BroadcastGoesToConnectedShellsOnly) {
    auto s = openWithTabs(1);
    // Three more shells of this profile, one of them down; one shell of another profile.
    auto up1 = std::make_shared<StubSshTab>(profile, true, 101);
    auto up2 = std::make_shared<StubSshTab>(profile, true, 102);
    auto down = std::make_shared<StubSshTab>(profile, false, 103);
    auto other = std::make_shared<StubSshTab>(offline("host-b"), true, 104);
    for (const auto &t : {up1, up2, down}) registry.addSshSession(profile.id, t);
    registry.addSshSession("host-b", other);
    auto first = stub(s->sessions().first());
    first->written.clear();

    s->toggleBroadcast();
    EXPECT_EQ(s->sendBroadcast("  uptime "), 3);
    EXPECT_EQ(FloatingMessage::current(s.get()), "Sent to 3 sessions");
    for (StubSshTab *t : {first, up1.get(), up2.get()}) EXPECT_EQ(t->written, "  uptime \n");
    EXPECT_TRUE(down->written.isEmpty());
    EXPECT_TRUE(other->written.isEmpty());
    EXPECT_EQ(s->sendBroadcast("   "), 0);

    s->setBroadcastAll(true);
    EXPECT_EQ(s->sendBroadcast("id"), 4);
    EXPECT_EQ(other->written, "id\n");
}

TEST_F(SshTerminalScreenTest, FindSelectsTheNewestMatchAndWraps) {
    auto s = openWithTabs(1);
    auto session = s->sessions().first();
    QByteArray text;
    for (int i = 0; i < 60; ++i) text += (i % 20 == 0 ? QByteArray("Needle ") : QByteArray("hay ")) + QByteArray::number(i) + "\r\n";
    session->terminal()->write(text);
    s->toggleFind();
    EXPECT_EQ(s->matchCounter(), "No matches");
    s->runSearch("needle");
    ASSERT_EQ(s->matches().size(), 3);
    EXPECT_EQ(s->matchCounter(), "3/3");
    const int newest = s->matches().last();
    EXPECT_EQ(session->terminalController()->selection()->start.row, newest);
    s->gotoMatch(+1);
    EXPECT_EQ(s->matchIndex(), 0); // wraps to the oldest
    EXPECT_EQ(s->paneOf(session->index())->terminalView()->topLine(), std::max(0, s->matches()[0] - 2));
    s->gotoMatch(-1);
    EXPECT_EQ(s->matchCounter(), "3/3");
    // Closing clears the selection and the counter; reopening keeps the query.
    s->toggleFind();
    EXPECT_FALSE(session->terminalController()->hasSelection());
    s->toggleFind();
    EXPECT_EQ(s->matchCounter(), "No matches");
    EXPECT_EQ(s->findChild<QLineEdit *>("sshFindField")->text(), "needle");
}

// The look of a split tab with a connected pane, a pane whose attempt failed and the find bar,
// light and dark at the two widths the screen is shown at (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST_F(SshTerminalScreenTest, TheSplitPanesAndTheFindBarAsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true})
        for (const int width : {1280, 860}) {
            AppTheme::apply(dark);
            auto s = openWithTabs(1);
            s->resize(width, 640);
            auto session = s->sessions().first();
            session->terminal()->write("\x1b" "c"); // the same session each round: a full reset
            QByteArray text;
            for (int i = 0; i < 12; ++i) text += "deploy@box:~$ tail app.log | grep " + QByteArray(i % 4 == 0 ? "error " : "ok ") + QByteArray::number(i) + "\r\n";
            session->terminal()->write(text);
            s->splitPane(session->index(), SshDir::right);
            ASSERT_TRUE(spinUntil([&] { return s->layout().splitOnly.size() == 1; }));
            auto second = s->sessions().last();
            stub(session)->setState(false, {}); // the screen's own attempt on the offline profile failed
            stub(second)->connected = false;
            stub(second)->setState(false, "Exception: Connection refused (box.lan:22)");
            s->paneOf(session->index())->refresh();
            s->paneOf(second->index())->refresh();
            s->toggleFind();
            s->runSearch("error");
            QTest::qWait(100);
            s->paneOf(session->index())->terminalView()->setFocus();
            QTest::qWait(300);
            QDir().mkpath(QFileInfo(qEnvironmentVariable("WF_SCREENSHOT")).absolutePath());
            s->grab().save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", QString("-%1-%2.png").arg(width).arg(dark ? "dark" : "light")));
            s->closePane(second->index());
        }
    AppTheme::apply(false);
}

} // namespace

} // namespace ssh_terminal_screen_test

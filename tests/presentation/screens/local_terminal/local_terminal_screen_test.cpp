// The local terminal screen offscreen: its two modes, the tab and pane operations, the close
// questions, the keys, the pop-out and the job watch's marks, with fake pseudo-terminals where
// only the bytes matter and real shells where the shell's answer does.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/services/local_terminal/job_watch.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "platform/pseudo_terminal.h"
#include "platform/window_launcher.h"
#include "presentation/widgets/terminal/local_monitor_header.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_palette.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/test_env.h"
#include "../../../domain/services/local_terminal/local_terminal_fakes.h"

namespace local_terminal_screen_test {

using namespace lterm;
using Intent = LocalTerminalScreen::Intent;

namespace {

QString screenText(Pty *p) { return p && p->terminal() ? TerminalCopyUtil::terminalScreenText(*p->terminal()) : QString(); }

ltermtest::FakePty *fakeOf(Pty *p) { return p ? dynamic_cast<ltermtest::FakePty *>(p->pty()) : nullptr; }

// Clicks a button of the close question once it shows ("" dismisses it).
void answerConfirm(const QString &button, QString *text = nullptr) {
    QTimer::singleShot(0, [=] {
        OverlayPanel *dialog = activeConfirm();
        if (!dialog || !dialog->isVisible()) return answerConfirm(button, text);
        if (text) *text = dialog->findChild<QLabel *>("confirmText")->text();
        if (button.isEmpty())
            dialog->close();
        else
            dialog->findChild<QPushButton *>(button)->click();
    });
}

class LocalTerminalScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        ASSERT_TRUE(home.isValid());
        fakeLog = std::make_shared<ltermtest::FakePtyLog>();
    }
    void TearDown() override {
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
        WindowLauncher::setStarter(nullptr);
    }
    LocalShellContext fakeShell() const { return ltermtest::fakeContext(fakeLog); }
    LocalShellContext realShell(const QString &shell = QStringLiteral("/bin/sh")) const {
        LocalShellContext c = LocalShellContext::system();
        c.environment.insert("HOME", home.path());
        c.environment.insert("SHELL", shell);
        c.environment.insert("ENV", QString()); // no rc file: a plain prompt
        return c;
    }
    // A screen alone in a shown, active window.
    LocalTerminalScreen *open(LocalTerminalScreen::Options options) {
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new LocalTerminalScreen(std::move(options), window.get());
        layout->addWidget(screen);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
        QCoreApplication::processEvents();
        return screen;
    }
    LocalTerminalScreen::Options fake(bool embedded = false, std::optional<QString> folder = std::nullopt) const {
        LocalTerminalScreen::Options o;
        o.embedded = embedded;
        o.home = folder;
        o.shell = fakeShell();
        return o;
    }
    // Focuses the pane's view and waits until it has the focus.
    bool focus(LocalTerminalScreen *screen, const QString &paneId) {
        PaneView *v = screen->paneView(paneId);
        if (!v) return false;
        v->terminalView()->setFocus();
        return QTest::qWaitFor([&] { return QApplication::focusWidget() == v->terminalView(); }, 3000);
    }
    // Splits and waits for the new pane (the split reads the shell's folder first).
    static bool split(LocalTerminalScreen *screen, const QString &paneId, Dir dir) {
        const int before = screen->currentTab()->paneCount();
        screen->splitPane(paneId, dir);
        return QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == before + 1; }, 3000);
    }
    static QStringList names(const LocalTerminalScreen *screen) {
        QStringList out;
        for (const auto &t : screen->tabs()) out << t->name;
        return out;
    }

    QTemporaryDir home;
    std::shared_ptr<ltermtest::FakePtyLog> fakeLog;
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(LocalTerminalScreenTest, TheStandAloneScreenLeftAndReopenedShowsTheSameShellsAndAnEmbeddedOneStartsFresh) {
    LocalTerminalScreen::Options o;
    o.shell = realShell();
    LocalTerminalScreen *first = open(o);
    ASSERT_EQ(names(first), QStringList{"Terminal 1"});
    Pty *shell = first->currentTab()->pane("t0");
    ASSERT_TRUE(shell && shell->isAlive());
    shell->writeLine("echo kept-$((40+2))");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(shell).contains("kept-42"); }, 8000));
    first->addTab();
    const Tab *tab1 = first->tabs()[0].get();
    const Tab *tab2 = first->tabs()[1].get();
    window.reset(); // the tool is left

    LocalTerminalScreen *again = open(o);
    ASSERT_EQ(again->tabs().size(), 2u);
    EXPECT_EQ(again->tabs()[0].get(), tab1);
    EXPECT_EQ(again->tabs()[1].get(), tab2);
    EXPECT_EQ(again->currentIndex(), 0) << "it opens on the first tab";
    EXPECT_TRUE(screenText(shell).contains("kept-42"));
    EXPECT_TRUE(again->paneView("t0")) << "the kept shell is drawn again";
    shell->writeLine("echo still-$((1+1))");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(shell).contains("still-2"); }, 8000)) << "the shell kept running";
    window.reset();

    // Embedded in a new folder: its own "Terminal 1" there; the global tabs are not its.
    QTemporaryDir folder;
    LocalTerminalScreen *embedded = open(fake(true, folder.path()));
    ASSERT_EQ(names(embedded), QStringList{"Terminal 1"});
    EXPECT_EQ(embedded->currentTab()->workingDirectory, folder.path());
    ASSERT_FALSE(fakeLog->launches.isEmpty());
    EXPECT_EQ(fakeLog->launches.last().workingDirectory, folder.path());
    EXPECT_EQ(globalTabs().size(), 2u);
    embedded->addTab();
    EXPECT_EQ(embedded->currentTab()->workingDirectory, folder.path()) << "every tab it makes starts in its folder";
    window.reset();
    EXPECT_EQ(fakeLog->ended.size(), 2) << "an embedded screen ends its shells";
}

TEST_F(LocalTerminalScreenTest, TabNamesCountTheTabsAndCanRepeat) {
    LocalTerminalScreen *screen = open(fake());
    screen->addTab();
    EXPECT_EQ(names(screen), (QStringList{"Terminal 1", "Terminal 2"}));
    EXPECT_EQ(screen->currentIndex(), 1) << "the new tab is selected";
    screen->closeTab(0); // one pane, no layout: no question
    EXPECT_EQ(names(screen), QStringList{"Terminal 2"});
    screen->addTab();
    EXPECT_EQ(names(screen), (QStringList{"Terminal 2", "Terminal 2"}));
    // Stale indexes are ignored.
    screen->closeTab(7);
    screen->selectTab(-1);
    EXPECT_EQ(screen->tabs().size(), 2u);
}

TEST_F(LocalTerminalScreenTest, CloseQuestionsNameThePanesAndOnlyCloseAsksAway) {
    const QString two = QStringLiteral("Tab \"Terminal 1\" punya 2 panel terminal aktif. Menutupnya akan menghentikan semua "
                                       "terminal & command yang sedang berjalan.");
    const QString one = QStringLiteral("Tab \"Terminal 1\" akan ditutup dan terminalnya dihentikan.");
    struct Case {
        const char *name;
        bool split;
        bool layout;
        QString answer; // "" dismisses, "none" expects no question
        QString text;
        bool closed;
    } cases[] = {
        {"one pane without a layout", false, false, "none", "", true},
        {"two panes, close", true, false, "confirmOk", two, true},
        {"two panes, cancel", true, false, "confirmCancel", two, false},
        {"two panes, dismissed", true, false, "", two, false},
        {"one pane from a layout", false, true, "confirmOk", one, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fakeLog->ended.clear();
        LocalTerminalScreen *screen = open(fake());
        screen->addTab();
        screen->selectTab(0);
        Tab *tab = screen->tabs()[0].get();
        if (c.split) {
            ASSERT_TRUE(split(screen, "t0", Dir::right));
        }
        if (c.layout) tab->layoutId = QStringLiteral("L1");
        const int panes = tab->paneCount();
        QString shown;
        if (c.answer != "none") answerConfirm(c.answer, &shown);
        screen->closeTab(0);
        if (c.answer != "none") {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty(); }, 3000));
        }
        QTest::qWait(20);
        EXPECT_EQ(shown, c.text);
        EXPECT_EQ(screen->tabs().size(), c.closed ? 1u : 2u);
        EXPECT_EQ(fakeLog->ended.size(), c.closed ? panes : 0) << "closing ends the tab's shells";
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
    }

    // Closing the only tab puts a fresh "Terminal 1" with a new shell in its place.
    LocalTerminalScreen *screen = open(fake());
    const Tab *old = screen->currentTab();
    const qint64 oldPid = screen->currentTab()->pane("t0")->pty()->processId();
    screen->closeTab(0);
    ASSERT_EQ(names(screen), QStringList{"Terminal 1"});
    EXPECT_NE(screen->currentTab(), old);
    EXPECT_NE(screen->currentTab()->pane("t0")->pty()->processId(), oldPid);
}

TEST_F(LocalTerminalScreenTest, ClosingTheActivePaneFocusesTheFirstNeighbourRightLeftBottomTop) {
    struct Case {
        const char *name;
        QList<QPair<QString, Dir>> splits; // pane split, direction
        QString active;
        QString expected;
    } cases[] = {
        {"t0 | t1, focus in t1: no right, so left", {{"t0", Dir::right}}, "t1", "t0"},
        {"t0 | t1, focus in t0: right", {{"t0", Dir::right}}, "t0", "t1"},
        {"t0 over t1, focus in t1: top", {{"t0", Dir::bottom}}, "t1", "t0"},
        {"t0 | (t1 over t2), focus in t2: left", {{"t0", Dir::right}, {"t1", Dir::bottom}}, "t2", "t0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalTerminalScreen *screen = open(fake());
        for (const auto &[id, dir] : c.splits) ASSERT_TRUE(split(screen, id, dir));
        ASSERT_TRUE(focus(screen, c.active));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_FALSE(screen->currentTab()->pane(c.active));
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen->activePty() && screen->activePty()->focusNode()->hasFocus(); }, 3000));
        EXPECT_EQ(screen->activePty()->id(), c.expected);
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
    }
}

TEST_F(LocalTerminalScreenTest, AReorderMovesTheDraggedTabAndKeepsTheSelectedOne) {
    struct Move {
        const char *name;
        int from, to;
        QStringList order;
    } moves[] = {
        {"the first onto the last", 0, 2, {"B", "C", "A"}},
        {"the last onto the first", 2, 0, {"C", "A", "B"}},
        {"onto itself", 1, 1, {"A", "B", "C"}},
        {"from a stale index", 5, 0, {"A", "B", "C"}},
        {"onto a stale index", 0, -1, {"A", "B", "C"}},
    };
    for (const Move &m : moves) {
        SCOPED_TRACE(m.name);
        LocalTerminalScreen *screen = open(fake());
        screen->addTab();
        screen->addTab();
        const QStringList letters{"A", "B", "C"};
        for (int i = 0; i < 3; ++i) const_cast<Tab *>(screen->tabs()[size_t(i)].get())->name = letters[i];
        screen->selectTab(1);
        screen->reorderTab(m.from, m.to);
        EXPECT_EQ(names(screen), m.order);
        EXPECT_EQ(screen->currentTab()->name, "B") << "B stays selected";
        EXPECT_EQ(screen->tabs().size(), 3u);
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
    }
}

TEST_F(LocalTerminalScreenTest, ASplitOpensWhereTheShellIsNow) {
    QTemporaryDir work;
    const QString folder = QDir(work.path()).absolutePath();
    LocalTerminalScreen::Options o;
    o.shell = realShell();
    LocalTerminalScreen *screen = open(o);
    Pty *first = screen->currentTab()->pane("t0");
    first->writeLine("cd '" + folder + "' && echo moved-$((2*3))");
    ASSERT_TRUE(QTest::qWaitFor([&] { return screenText(first).contains("moved-6"); }, 8000));
    screen->splitActivePane(Dir::right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 2; }, 5000));
    Pty *second = screen->currentTab()->pane("t1");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->cwd(), folder);
    second->writeLine("echo \"at:$(pwd)\"");
    EXPECT_TRUE(QTest::qWaitFor([&] { return screenText(second).contains("at:" + folder); }, 8000)) << screenText(second).toStdString();
    EXPECT_EQ(screen->lastSplitDir(), Dir::right);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->activePty() == second && second->focusNode()->hasFocus(); }, 3000))
        << "the new pane takes the focus";
}

TEST_F(LocalTerminalScreenTest, APaneWhoseShellCannotStartShowsWhyAndLeavesTheScreenUsable) {
    LocalTerminalScreen::Options o = fake();
    o.shell.start = [](const PtyLaunch &) -> std::unique_ptr<PseudoTerminal> { throw PtyStartError("no ptys left", "forkpty"); };
    LocalTerminalScreen *screen = open(o);
    Pty *dead = screen->currentTab()->pane("t0");
    ASSERT_TRUE(dead);
    EXPECT_FALSE(dead->isAlive());
    EXPECT_TRUE(screenText(dead).contains("Failed to start PTY")) << screenText(dead).toStdString();
    screen->splitActivePane(Dir::bottom);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->paneCount() == 2; }, 3000));
    screen->addTab();
    EXPECT_EQ(screen->tabs().size(), 2u);
}

TEST_F(LocalTerminalScreenTest, ZoomShowsTheActivePaneAloneAndOnlyInATabWithMorePanes) {
    LocalTerminalScreen *screen = open(fake());
    screen->toggleZoom();
    EXPECT_FALSE(screen->zoomedPaneId()) << "a one-pane tab does not zoom";
    ASSERT_TRUE(split(screen, "t0", Dir::right));
    ASSERT_TRUE(focus(screen, "t1"));
    screen->toggleZoom();
    EXPECT_EQ(screen->zoomedPaneId(), "t1");
    EXPECT_EQ(screen->paneViews().size(), 1);
    EXPECT_TRUE(screen->paneView("t1"));
    screen->toggleZoom();
    EXPECT_FALSE(screen->zoomedPaneId());
    EXPECT_EQ(screen->paneViews().size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return screen->currentTab()->pane("t1")->focusNode()->hasFocus(); }, 3000));
}

TEST_F(LocalTerminalScreenTest, PaneDragsMoveOnlyOnADropAndReleasingElsewhereChangesNothing) {
    LocalTerminalScreen *screen = open(fake());
    ASSERT_TRUE(split(screen, "t0", Dir::right));
    const QStringList before = leafIds(screen->currentTab()->root);

    // Released outside any zone.
    screen->setDragPane("t0");
    EXPECT_TRUE(screen->paneView("t1")->dropZones()->isVisible());
    EXPECT_FALSE(screen->paneView("t0")->dropZones()->isVisible()) << "the dragged pane shows its placeholder";
    screen->setDragPane(std::nullopt);
    EXPECT_EQ(leafIds(screen->currentTab()->root), before);
    EXPECT_FALSE(screen->dragPaneId());
    EXPECT_FALSE(screen->paneView("t1")->dropZones()->isVisible());

    // t1 dropped on the top zone of t0: the two now stacked, t1 above.
    screen->setDragPane("t1");
    screen->onDrop("t0", Dir::top);
    screen->setDragPane(std::nullopt);
    EXPECT_EQ(leafIds(screen->currentTab()->root), (QStringList{"t1", "t0"}));
    const Split *split = screen->currentTab()->root->asSplit();
    ASSERT_TRUE(split);
    EXPECT_EQ(split->axis, Axis::vertical);
    EXPECT_FALSE(screen->dragPaneId());
    EXPECT_EQ(screen->paneViews().size(), 2) << "the moved tree is drawn after the drag";
}

#if !defined(Q_OS_MACOS)
TEST_F(LocalTerminalScreenTest, InAFocusedPaneTheTableTakesItsKeysAndEveryOtherCtrlChordReachesTheShell) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        std::optional<Intent> intent;
        int arg;
        QByteArray shell; // what the shell hears
    } cases[] = {
        {"Ctrl+1 selects tab 1", Qt::Key_1, ctrl, Intent::tab, 0, ""},
        {"Ctrl+9 selects tab 9", Qt::Key_9, ctrl, Intent::tab, 8, ""},
        {"Ctrl+Shift+S saves", Qt::Key_S, ctrl | shift, Intent::save, 0, ""},
        {"Ctrl+Shift+F finds", Qt::Key_F, ctrl | shift, Intent::find, 0, ""},
        {"Ctrl+Shift+N opens a tab", Qt::Key_N, ctrl | shift, Intent::newTab, 0, ""},
        {"Ctrl+Shift+T splits through the picker", Qt::Key_T, ctrl | shift, Intent::splitPick, 0, ""},
        {"Ctrl+Alt+D splits right", Qt::Key_D, ctrl | alt, Intent::splitDir, int(Dir::right), ""},
        {"Ctrl+Shift+Alt+D splits down", Qt::Key_D, ctrl | shift | alt, Intent::splitDir, int(Dir::bottom), ""},
        {"Ctrl+Alt+Up", Qt::Key_Up, ctrl | alt, Intent::focusPane, int(Dir::top), ""},
        {"Ctrl+Alt+Down", Qt::Key_Down, ctrl | alt, Intent::focusPane, int(Dir::bottom), ""},
        {"Ctrl+Alt+Left", Qt::Key_Left, ctrl | alt, Intent::focusPane, int(Dir::left), ""},
        {"Ctrl+Alt+Right", Qt::Key_Right, ctrl | alt, Intent::focusPane, int(Dir::right), ""},
        {"Ctrl+= larger", Qt::Key_Equal, ctrl, Intent::font, 1, ""},
        {"Ctrl+- smaller", Qt::Key_Minus, ctrl, Intent::font, -1, ""},
        {"Ctrl+0 resets", Qt::Key_0, ctrl, Intent::font, 0, ""},
        {"Ctrl+Shift+P the screen's palette", Qt::Key_P, ctrl | shift, Intent::palette, 0, ""},
        {"Ctrl+Shift+Enter zooms", Qt::Key_Return, ctrl | shift, Intent::zoomPane, 0, ""},
        {"Ctrl+Shift+W closes the pane", Qt::Key_W, ctrl | shift, Intent::closePane, 0, ""},
        {"Ctrl+Shift+Alt+W closes the tab", Qt::Key_W, ctrl | shift | alt, Intent::closeTab, 0, ""},
        {"Ctrl+S is the shell's", Qt::Key_S, ctrl, std::nullopt, 0, "\x13"},
        {"Ctrl+F is the shell's", Qt::Key_F, ctrl, std::nullopt, 0, "\x06"},
        {"Ctrl+T is the shell's", Qt::Key_T, ctrl, std::nullopt, 0, "\x14"},
        {"Ctrl+W is the shell's", Qt::Key_W, ctrl, std::nullopt, 0, "\x17"},
        {"Ctrl+E is the shell's", Qt::Key_E, ctrl, std::nullopt, 0, "\x05"},
        {"Ctrl+K is the shell's", Qt::Key_K, ctrl, std::nullopt, 0, "\x0b"},
        {"Ctrl+P is the shell's", Qt::Key_P, ctrl, std::nullopt, 0, "\x10"},
        {"Ctrl+D is the shell's", Qt::Key_D, ctrl, std::nullopt, 0, "\x04"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LocalTerminalScreen *screen = open(fake());
        QSignalSpy spy(screen, &LocalTerminalScreen::intentTriggered);
        ASSERT_TRUE(focus(screen, "t0"));
        // Held by a guard: the closing keys take the pane (and its terminal) away.
        const QPointer<Pty> pane = screen->currentTab()->pane("t0");
        ASSERT_TRUE(fakeOf(pane));
        fakeOf(pane)->written.clear();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
        QCoreApplication::processEvents();
        if (c.intent) {
            ASSERT_EQ(spy.size(), 1);
            EXPECT_EQ(spy[0][0].value<Intent>(), *c.intent);
            EXPECT_EQ(spy[0][1].toInt(), c.arg);
        } else {
            EXPECT_EQ(spy.size(), 0);
        }
        if (pane)
            EXPECT_EQ(fakeOf(pane)->written, c.shell);
        else
            EXPECT_TRUE(c.intent) << "only a closing key may take the pane away";
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
    }
}
#endif

#if !defined(Q_OS_MACOS)
// Every chord a hint, tooltip or menu entry of the screen shows, pressed in a focused pane, does
// what the hint says (and no hint shows the macOS Command sign).
TEST_F(LocalTerminalScreenTest, EveryKeyAHintShowsIsTheKeyThatDoesIt) {
    struct Chord {
        const char *text;
        Intent intent;
        int arg;
    };
    struct Case {
        const char *where;
        std::function<QString(LocalTerminalScreen *)> shown;
        QList<Chord> chords;
    };
    const auto tip = [](const char *name) {
        return [name](LocalTerminalScreen *s) { return s->findChild<QPushButton *>(name)->toolTip(); };
    };
    const auto menuEntry = [](const char *value) {
        return [value](LocalTerminalScreen *s) {
            std::unique_ptr<QMenu> menu(s->moreMenu());
            for (QAction *a : menu->actions())
                if (a->data().toString() == QLatin1String(value)) return a->text();
            return QString();
        };
    };
    const auto paletteEntry = [](int row) {
        return [row](LocalTerminalScreen *s) { return s->paletteEntries().value(row).label; };
    };
    const Case cases[] = {
        {"app bar hint", [](LocalTerminalScreen *s) { return s->findChild<ElidedLabel *>("ltermAppBarHint")->fullText(); },
         {{"Ctrl+Shift+N", Intent::newTab, 0}, {"Ctrl+Shift+T", Intent::splitPick, 0}, {"Ctrl+Shift+P", Intent::palette, 0},
          {"Ctrl+Shift+W", Intent::closePane, 0}, {"Ctrl+Shift+S", Intent::save, 0}}},
        {"new tab button", tip("ltermNewTab"), {{"Ctrl+Shift+N", Intent::newTab, 0}}},
        {"split button", tip("ltermSplitButton"), {{"Ctrl+Shift+T", Intent::splitPick, 0}}},
        {"save button", tip("ltermSaveLayout"), {{"Ctrl+Shift+S", Intent::save, 0}}},
        {"font menu entry", menuEntry("font"), {{"Ctrl+=", Intent::font, 1}, {"Ctrl+-", Intent::font, -1}}},
        {"palette menu entry", menuEntry("palette"), {{"Ctrl+Shift+P", Intent::palette, 0}}},
        {"zoom menu entry", menuEntry("zoom"), {{"Ctrl+Shift+Enter", Intent::zoomPane, 0}}},
        {"palette: new tab", paletteEntry(0), {{"Ctrl+Shift+N", Intent::newTab, 0}}},
        {"palette: right", paletteEntry(2), {{"Ctrl+Alt+D", Intent::splitDir, int(Dir::right)}}},
        {"palette: bottom", paletteEntry(3), {{"Ctrl+Shift+Alt+D", Intent::splitDir, int(Dir::bottom)}}},
        {"palette: close", paletteEntry(5), {{"Ctrl+Shift+W", Intent::closePane, 0}}},
        {"palette: find", paletteEntry(6), {{"Ctrl+Shift+F", Intent::find, 0}}},
    };
    const QRegularExpression chordPattern(QStringLiteral("(?:Ctrl|Shift|Alt)(?:\\+(?:Shift|Alt))*\\+(?:Enter|[A-Z0-9=-])"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        LocalTerminalScreen *screen = open(fake());
        const QString shown = c.shown(screen);
        EXPECT_FALSE(shown.contains(u'⌘')) << shown.toStdString();
        QStringList found;
        for (auto it = chordPattern.globalMatch(shown); it.hasNext();) found << it.next().captured();
        QStringList listed;
        for (const Chord &k : c.chords) listed << k.text;
        EXPECT_EQ(found, listed) << shown.toStdString();
        for (const Chord &k : c.chords) {
            SCOPED_TRACE(k.text);
            if (!screen) screen = open(fake());
            ASSERT_TRUE(focus(screen, "t0"));
            QSignalSpy spy(screen, &LocalTerminalScreen::intentTriggered);
            const QKeySequence keys = QKeySequence::fromString(QString::fromLatin1(k.text).replace("Enter", "Return"));
            ASSERT_EQ(keys.count(), 1);
            QTest::keyClick(QApplication::focusWidget(), keys[0].key(), keys[0].keyboardModifiers());
            QCoreApplication::processEvents();
            ASSERT_EQ(spy.size(), 1);
            EXPECT_EQ(spy[0][0].value<Intent>(), k.intent);
            EXPECT_EQ(spy[0][1].toInt(), k.arg);
            // A closing key takes the pane with it: start again.
            window.reset();
            for (const auto &t : globalTabs()) t->dispose();
            globalTabs().clear();
            screen = nullptr;
        }
    }
}
#endif

TEST_F(LocalTerminalScreenTest, TheKeysDoNothingWhileAnotherToolIsShown) {
    window = std::make_unique<QWidget>();
    window->resize(900, 600);
    auto *layout = new QVBoxLayout(window.get());
    auto *stack = new QStackedWidget(window.get());
    layout->addWidget(stack);
    auto *screen = new LocalTerminalScreen(fake(), stack);
    auto *other = new QPushButton(QStringLiteral("other tool"), stack);
    stack->addWidget(screen);
    stack->addWidget(other);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
    EXPECT_TRUE(screen->shortcutsLive());

    stack->setCurrentWidget(other);
    other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->shortcutsLive());
    QKeyEvent ctrlShiftN(QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(screen->keepsKey(ctrlShiftN));
    QTest::keyClick(other, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(other, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(screen->tabs().size(), 1u);
    EXPECT_EQ(screen->currentTab()->paneCount(), 1);

    stack->setCurrentWidget(screen);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->shortcutsLive());
    ASSERT_TRUE(focus(screen, "t0"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(screen->tabs().size(), 2u);
}

TEST_F(LocalTerminalScreenTest, PopOutAsksForALocalTerminalWindowAndSaysWhenItFailed) {
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok ? "started" : "failed");
        QStringList arguments;
        WindowLauncher::setStarter([&](const WindowLauncher::StartRequest &r) {
            arguments = r.arguments;
            return ok;
        });
        LocalTerminalScreen *screen = open(fake());
        screen->popOut();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !arguments.isEmpty(); }, 5000));
        EXPECT_TRUE(arguments.contains("--view=local_terminal")) << arguments.join(' ').toStdString();
        QTest::qWait(50);
        EXPECT_EQ(FloatingMessage::current(screen), ok ? QString() : tr_("lterm_popout_failed"));
        window.reset();
    }
}

TEST_F(LocalTerminalScreenTest, ASplitWithoutPanesToSplitSaysSo) {
    LocalTerminalScreen *screen = open(fake());
    // A layout restore that has not filled its tab yet: nothing to split.
    globalTabs().push_back(Tab::empty(QStringLiteral("restored"), std::nullopt, fakeShell()));
    screen->selectTab(1);
    screen->splitActivePane(Dir::right);
    EXPECT_EQ(FloatingMessage::current(screen), tr_("lterm_split_no_pane"));
}

TEST_F(LocalTerminalScreenTest, ALongJobShowsTheToastAndTheDotOfItsTab) {
    LocalTerminalScreen::Options o;
    o.shell = realShell();
    o.pollMs = 100;
    o.longJobMs = 1000; // stands for the 20 s of a real run
    LocalTerminalScreen *screen = open(o);
    screen->addTab(); // the job's tab is not the selected one
    Tab *jobTab = screen->tabs()[0].get();
    jobTab->pane("t0")->writeLine("sleep 2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return FloatingMessage::current(screen).startsWith("✅"); }, 10000));
    EXPECT_TRUE(FloatingMessage::current(screen).contains("sleep")) << FloatingMessage::current(screen).toStdString();
    EXPECT_TRUE(jobTab->jobDone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->tabHeader(0) && screen->tabHeader(0)->findChild<QWidget *>("ltermTabJobDot"); }, 3000));
    EXPECT_FALSE(screen->tabHeader(1)->findChild<QWidget *>("ltermTabJobDot"));
    screen->selectTab(0);
    EXPECT_FALSE(jobTab->jobDone) << "selecting the tab clears its mark";
    QCoreApplication::processEvents();
    EXPECT_FALSE(screen->tabHeader(0)->findChild<QWidget *>("ltermTabJobDot"));
}

TEST_F(LocalTerminalScreenTest, TheMonitorHeaderShowsAboveThePanesUntilHidden) {
    LocalTerminalScreen *screen = open(fake());
    EXPECT_FALSE(screen->findChild<LocalMonitorHeader *>());
    screen->toggleMonitor();
    ASSERT_TRUE(screen->findChild<LocalMonitorHeader *>());
    EXPECT_TRUE(screen->findChild<LocalMonitorHeader *>()->isVisible());
    screen->toggleMonitor();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(screen->findChild<LocalMonitorHeader *>());
}

} // namespace local_terminal_screen_test

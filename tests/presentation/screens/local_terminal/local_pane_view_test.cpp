// The local terminal's pane view on panes with fake pseudo-terminals: what a pane types into its
// shell (dropped paths, wheel steps, pastes), its header, its drop zones, the divider and the
// accent colours.
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "domain/models/connection_profile.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "platform/pseudo_terminal.h"
#include "presentation/widgets/ownership_badge.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/test_env.h"
#include "../../../domain/services/local_terminal/local_terminal_fakes.h"

namespace local_pane_view_test {

using namespace lterm;

namespace {

class PaneViewTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        log = std::make_shared<ltermtest::FakePtyLog>();
    }
    std::unique_ptr<Pty> pane(const QString &label = QStringLiteral("A")) {
        return std::make_unique<Pty>(QStringLiteral("t0"), label, std::nullopt, ltermtest::fakeContext(log));
    }
    static QByteArray &written(Pty &p) { return dynamic_cast<ltermtest::FakePty *>(p.pty())->written; }
    std::shared_ptr<ltermtest::FakePtyLog> log;
};

} // namespace

TEST_F(PaneViewTest, ShellEscapeQuotesAllButThePlainCharacters) {
    const struct {
        QString in, out;
    } cases[] = {
        {"", "''"},
        {"/tmp/a.txt", "/tmp/a.txt"},
        {"a-Z_0.9/@%+:=,-", "a-Z_0.9/@%+:=,-"},
        {"/tmp/my file.txt", "'/tmp/my file.txt'"},
        {"it's.txt", "'it'\\''s.txt'"},
        {"~/notes", "'~/notes'"},
        {"$HOME", "'$HOME'"},
        {"café", "'café'"},
        {"a;rm -rf x", "'a;rm -rf x'"},
        {"`id`", "'`id`'"},
        {"''", "''\\'''\\'''"},
    };
    for (const auto &c : cases) EXPECT_EQ(shellEscape(c.in), c.out) << c.in.toStdString();
}

TEST_F(PaneViewTest, DroppedFilesAreTypedQuotedWithoutALineEnd) {
    const struct {
        const char *name;
        QStringList paths;
        QByteArray typed;
    } cases[] = {
        {"two files", {"/tmp/a.txt", "/tmp/my file.txt"}, " /tmp/a.txt '/tmp/my file.txt' "},
        {"a quote", {"/tmp/it's.txt"}, " '/tmp/it'\\''s.txt' "},
        {"an empty path", {""}, " '' "},
        {"tilde, dollar, non-ASCII", {"~/x", "/tmp/$y", "/tmp/ünï"}, " '~/x' '/tmp/$y' '/tmp/ünï' "},
        {"no paths", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = pane();
        PaneView view(p.get(), {});
        written(*p).clear();
        view.onFilesDropped(c.paths);
        EXPECT_EQ(QString::fromUtf8(written(*p)), QString::fromUtf8(c.typed));
    }

    // Through a real drop of desktop files on the body.
    auto p = pane();
    PaneView view(p.get(), {});
    view.resize(400, 300);
    written(*p).clear();
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/a b.txt")});
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.body(), &enter);
    EXPECT_TRUE(view.fileDragOver());
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.body(), &drop);
    EXPECT_FALSE(view.fileDragOver());
    EXPECT_EQ(written(*p), " '/tmp/a b.txt' ");

    // A pane whose shell never started ignores drops; an SSH pane takes none.
    auto context = ltermtest::fakeContext(log);
    context.start = [](const PtyLaunch &) -> std::unique_ptr<PseudoTerminal> { throw PtyStartError("no ptys", "forkpty"); };
    Pty dead(QStringLiteral("t1"), QStringLiteral("B"), std::nullopt, context);
    PaneView deadView(&dead, {});
    deadView.onFilesDropped({"/tmp/a.txt"}); // nothing to write to, and no crash
    EXPECT_FALSE(dead.isAlive());
    auto ssh = Pty::ssh(QStringLiteral("t2"), QStringLiteral("C"), ConnectionProfile("p", "Box", "SSH Only", "h", 22, "u", ""), std::nullopt);
    PaneView sshView(ssh.get(), {});
    EXPECT_FALSE(sshView.body()->acceptDrops());
    EXPECT_TRUE(view.body()->acceptDrops());
}

TEST_F(PaneViewTest, TheWheelGoesToFullScreenProgramsOneLineAtATime) {
    struct Case {
        const char *name;
        QByteArray modes; // after entering the alternate screen; "main" stays on the main screen
        QList<qreal> moves;
        QByteArray typed;
        qreal rest;
    };
    const qreal line = 13 * 1.2;
    const Case cases[] = {
        {"main screen: nothing, the rest dropped", "main", {-3 * line}, "", 0},
        {"alternate without mouse: three Arrow Up", "", {-3 * line}, "\x1b[A\x1b[A\x1b[A", 0},
        {"SGR tracking: three reports at the middle of 80 x 24", "\x1b[?1000h\x1b[?1006h", {-3 * line},
         "\x1b[<64;41;13M\x1b[<64;41;13M\x1b[<64;41;13M", 0},
        {"SGR tracking, down", "\x1b[?1000h\x1b[?1006h", {line}, "\x1b[<65;41;13M", 0},
        {"a partial notch waits, the next completes it", "", {5, line - 5}, "\x1b[B", 0},
        {"a partial notch alone sends nothing", "", {5}, "", 5},
        {"the opposite direction cancels first", "", {10, -10}, "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = pane();
        p->terminal()->resize(80, 24);
        PaneView view(p.get(), {});
        if (c.modes != "main") {
            p->terminal()->write("\x1b[?1049h" + c.modes);
            ASSERT_TRUE(p->terminal()->isAltScreen());
        }
        written(*p).clear();
        for (qreal dy : c.moves) view.forwardWheel(dy);
        EXPECT_EQ(written(*p), c.typed);
        EXPECT_NEAR(view.wheelAccum(), c.rest, 1e-9);
    }
}

TEST_F(PaneViewTest, TheContextMenuCopiesPastesAndCopiesTheScreen) {
    auto p = pane();
    p->terminal()->resize(80, 24);
    p->terminal()->write("hello world");
    PaneView view(p.get(), {});
    view.resize(500, 300);
    view.show();
    auto action = [](QMenu *menu, const char *name) { return menu->findChild<QAction *>(name); };

    // No selection: Copy is off.
    QMenu *menu = view.terminalContextMenu();
    ASSERT_TRUE(action(menu, "menuCopy"));
    EXPECT_FALSE(action(menu, "menuCopy")->isEnabled());
    EXPECT_TRUE(action(menu, "menuPaste")->isEnabled());
    EXPECT_TRUE(action(menu, "menuCopyScreen")->isEnabled());
    delete menu;

    // A selection: Copy copies it and clears it.
    p->controller()->setSelection(TerminalRange{{0, 0}, {5, 0}});
    menu = view.terminalContextMenu();
    EXPECT_TRUE(action(menu, "menuCopy")->isEnabled());
    action(menu, "menuCopy")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), "hello");
    EXPECT_FALSE(p->controller()->hasSelection());
    delete menu;

    // Copy screen.
    QGuiApplication::clipboard()->clear();
    menu = view.terminalContextMenu();
    action(menu, "menuCopyScreen")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("hello world"));
    delete menu;

    // Paste types the clipboard into the shell; an empty clipboard types nothing.
    for (const QString &clip : {QStringLiteral("ls -la"), QString()}) {
        QGuiApplication::clipboard()->setText(clip);
        written(*p).clear();
        menu = view.terminalContextMenu();
        action(menu, "menuPaste")->trigger();
        EXPECT_EQ(QString::fromUtf8(written(*p)), clip);
        delete menu;
    }
}

TEST_F(PaneViewTest, TheHeaderShowsZoomAndCloseOnlyWithMorePanes) {
    for (const bool many : {false, true}) {
        SCOPED_TRACE(many ? "two panes" : "one pane");
        auto p = pane();
        PaneViewOptions o;
        o.canClose = many;
        o.canZoom = many;
        int zooms = 0, closes = 0;
        QList<Dir> splits;
        o.onZoom = [&] { ++zooms; };
        o.onClose = [&] { ++closes; };
        o.onSplit = [&](Dir d) { splits << d; };
        PaneView view(p.get(), o);
        EXPECT_EQ(view.header()->findChild<QPushButton *>("ltermPaneZoom") != nullptr, many);
        EXPECT_EQ(view.header()->findChild<QPushButton *>("ltermPaneClose") != nullptr, many);
        EXPECT_EQ(view.header()->findChild<QPushButton *>("ltermPaneZoom") ? view.header()->findChild<QPushButton *>("ltermPaneZoom")->toolTip()
                                                                           : tr_("lterm_zoom"),
                  tr_("lterm_zoom"));
        view.header()->findChild<QPushButton *>("ltermPaneSplitLr")->click();
        view.header()->findChild<QPushButton *>("ltermPaneSplitTb")->click();
        EXPECT_EQ(splits, (QList<Dir>{Dir::right, Dir::bottom}));
        if (many) {
            view.header()->findChild<QPushButton *>("ltermPaneZoom")->click();
            view.header()->findChild<QPushButton *>("ltermPaneClose")->click();
            EXPECT_EQ(zooms, 1);
            EXPECT_EQ(closes, 1);
        }
        // A local pane's SSH menu splits into SSH or turns the pane into one.
        EXPECT_TRUE(view.header()->findChild<QWidget *>("ltermPaneSshMenu"));
    }

    // An SSH pane of a team profile: the lock, the host label and the SSH menu.
    ConnectionProfile profile("p", "Box", "SSH Only", "example.net", 2222, "deploy", "");
    profile.orgId = QStringLiteral("org-1");
    auto ssh = Pty::ssh(QStringLiteral("t1"), QStringLiteral("B"), profile, std::nullopt);
    PaneViewOptions zoomed;
    zoomed.canZoom = true;
    zoomed.zoomed = true;
    PaneView view(ssh.get(), zoomed);
    EXPECT_TRUE(view.header()->findChild<ManagedLock *>());
    EXPECT_TRUE(view.header()->findChild<QWidget *>("ltermPaneSshMenu"));
    EXPECT_EQ(view.header()->findChild<QPushButton *>("ltermPaneZoom")->toolTip(), tr_("lterm_unzoom"));
}

TEST_F(PaneViewTest, DropZonesGiveTheCornersToLeftAndRightAndIgnoreTheMiddle) {
    const QSize size(400, 300);
    const struct {
        QPoint at;
        std::optional<Dir> zone;
    } cases[] = {
        {{200, 10}, Dir::top},     {{200, 290}, Dir::bottom}, {{10, 150}, Dir::left},   {{390, 150}, Dir::right},
        {{10, 10}, Dir::left},     {{390, 10}, Dir::right},   {{10, 290}, Dir::left},   {{390, 290}, Dir::right},
        {{200, 150}, std::nullopt}, {{-1, 10}, std::nullopt}, {{400, 150}, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(PaneView::zoneAt(size, c.at), c.zone) << c.at.x() << "," << c.at.y();

    // A dragged pane over the zones: the hover follows, a drop reports its side, the middle nothing.
    auto p = pane();
    QList<Dir> drops;
    PaneViewOptions o;
    o.dragActive = true;
    o.onDrop = [&](Dir d) { drops << d; };
    PaneView view(p.get(), o);
    view.resize(size);
    view.show();
    ASSERT_TRUE(view.dropZones()->isVisible());
    QMimeData dragged;
    dragged.setData(PaneView::kDragMime, "t9");
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZones(), &enter);
    EXPECT_EQ(view.hoverDir(), Dir::left);
    QDragMoveEvent move(QPoint(200, 150), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZones(), &move);
    EXPECT_EQ(view.hoverDir(), std::nullopt);
    QDropEvent middle(QPointF(200, 150), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZones(), &middle);
    EXPECT_TRUE(drops.isEmpty());
    // A new drag (the one above ended with its drop), over the bottom right corner.
    QDragEnterEvent again(QPoint(390, 200), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZones(), &again);
    EXPECT_EQ(view.hoverDir(), Dir::right);
    QDragMoveEvent toCorner(QPoint(390, 290), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZones(), &toCorner);
    EXPECT_EQ(view.hoverDir(), Dir::right);
    QDropEvent corner(QPointF(390, 290), Qt::MoveAction, &dragged, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.dropZones(), &corner);
    EXPECT_EQ(drops, QList<Dir>{Dir::right});
    EXPECT_EQ(view.hoverDir(), std::nullopt);
    EXPECT_EQ(PaneView::dropLabel(Dir::left), tr_("lterm_drop_left"));

    // The dragged pane itself shows no zones.
    view.setDragState(true, true);
    EXPECT_FALSE(view.dropZones()->isVisible());
}

TEST_F(PaneViewTest, TheDividerClampsAndWritesTheRatioAtEveryMove) {
    Tab tab(QStringLiteral("T"), std::nullopt, ltermtest::fakeContext(log));
    tab.split(QStringLiteral("t0"), Dir::right);
    RenderContext rc;
    rc.tab = &tab;
    std::unique_ptr<QWidget> view(renderNode(rc, tab.root, nullptr));
    auto *split = qobject_cast<ResizableSplit *>(view.get());
    ASSERT_TRUE(split);
    split->resize(405, 200);
    split->show();
    const struct {
        qreal at;
        double ratio;
    } moves[] = {{-300, 0.1}, {20, 0.1}, {101.25, 0.25}, {202.5, 0.5}, {300, 300 / 405.0}, {5000, 0.9}};
    for (const auto &m : moves) {
        split->dragDividerTo(m.at);
        EXPECT_NEAR(split->ratio(), m.ratio, 1e-9) << m.at;
        EXPECT_NEAR(tab.root->asSplit()->ratio, m.ratio, 1e-9) << "written to the node";
    }
    // With the mouse on the divider.
    QWidget *divider = split->divider();
    const QPoint start = divider->rect().center();
    QTest::mousePress(divider, Qt::LeftButton, Qt::NoModifier, start);
    QMouseEvent drag(QEvent::MouseMove, QPointF(divider->mapFrom(split, QPoint(81, 100))), divider->mapToGlobal(QPointF(0, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(divider, &drag);
    EXPECT_NEAR(tab.root->asSplit()->ratio, 81 / 405.0, 1e-9);
    QTest::mouseRelease(divider, Qt::LeftButton);
    // A missing pane renders an empty area.
    auto gone = std::make_shared<Leaf>(QStringLiteral("t99"));
    std::unique_ptr<QWidget> empty(renderNode(rc, gone, nullptr));
    EXPECT_FALSE(qobject_cast<PaneView *>(empty.get()));
    std::unique_ptr<QWidget> none(renderNode(rc, nullptr, nullptr));
    EXPECT_TRUE(none);
    tab.dispose();
}

TEST_F(PaneViewTest, AccentsFollowTheLabelsFirstCharacter) {
    const struct {
        QString label;
        QRgb colour;
    } cases[] = {
        {"A", 0xFF3B82F6}, {"B", 0xFF10B981}, {"C", 0xFFF59E0B}, {"D", 0xFF8B5CF6}, {"E", 0xFFEF4444},
        {"F", 0xFF06B6D4}, {"G", 0xFF3B82F6}, {"Z", 0xFF10B981}, {"27", 0xFF8B5CF6}, {"1", 0xFFF59E0B},
    };
    for (const auto &c : cases) EXPECT_EQ(labelAccent(c.label).rgba(), c.colour) << c.label.toStdString();
    auto ssh = Pty::ssh(QStringLiteral("t0"), QStringLiteral("A"), ConnectionProfile("p", "Box", "SSH Only", "h", 22, "u", ""), std::nullopt);
    EXPECT_EQ(paneAccent(*ssh).rgba(), 0xFF10B981u);
}

} // namespace local_pane_view_test

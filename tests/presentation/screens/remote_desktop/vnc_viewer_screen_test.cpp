#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/remote_desktop/rd_viewer_support.h"
#include "support/test_env.h"

namespace vnc_viewer_screen_test {

namespace {

using namespace rdviewer;
using testawait::spinUntil;

class VncViewerTest : public testenv::KeyFilesTest {
protected:
    void TearDown() override {
        VncViewerScreen::setToolbarDelayForTesting(4000);
        KeyFilesTest::TearDown();
    }
};

TEST_F(VncViewerTest, PointerGesturesSendTheirMasksAtTheMappedPosition) {
    // A 4 x 3 desktop fills 800 x 600 exactly: one server pixel is 200 view pixels.
    struct Case {
        const char *name;
        std::function<void(LiveViewer &)> act;
        QList<Sent> expected;
    } cases[] = {
        {"primary press and release",
         [](LiveViewer &v) {
             v.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
             v.mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
         },
         {pointer(1, 0, 0), pointer(0, 0, 0)}},
        {"secondary press and release",
         [](LiveViewer &v) {
             v.mouse(QEvent::MouseButtonPress, {790, 590}, Qt::RightButton, Qt::RightButton);
             v.mouse(QEvent::MouseButtonRelease, {790, 590}, Qt::RightButton, Qt::NoButton);
         },
         {pointer(4, 3, 2), pointer(0, 3, 2)}},
        {"middle press and release",
         [](LiveViewer &v) {
             v.mouse(QEvent::MouseButtonPress, {410, 10}, Qt::MiddleButton, Qt::MiddleButton);
             v.mouse(QEvent::MouseButtonRelease, {410, 10}, Qt::MiddleButton, Qt::NoButton);
         },
         {pointer(2, 2, 0), pointer(0, 2, 0)}},
        {"a drag keeps mask 1 at every move",
         [](LiveViewer &v) {
             v.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
             v.mouse(QEvent::MouseMove, {210, 10}, Qt::NoButton, Qt::LeftButton);
             v.mouse(QEvent::MouseMove, {410, 210}, Qt::NoButton, Qt::LeftButton);
             v.mouse(QEvent::MouseButtonRelease, {410, 210}, Qt::LeftButton, Qt::NoButton);
         },
         {pointer(1, 0, 0), pointer(1, 1, 0), pointer(1, 2, 1), pointer(0, 2, 1)}},
        {"a second button during a gesture changes nothing",
         [](LiveViewer &v) {
             v.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
             v.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
             v.mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton, Qt::LeftButton);
             v.mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
         },
         {pointer(1, 0, 0), pointer(0, 0, 0)}},
        {"wheel up is 8 then 0 at the pointer", [](LiveViewer &v) { v.wheel({610, 410}, 120); }, {pointer(8, 3, 2), pointer(0, 3, 2)}},
        {"wheel down is 16 then 0, without the held mask",
         [](LiveViewer &v) {
             v.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
             v.wheel({10, 10}, -120);
             v.mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
         },
         {pointer(1, 0, 0), pointer(16, 0, 0), pointer(0, 0, 0), pointer(0, 0, 0)}},
        {"a move with no button sends nothing", [](LiveViewer &v) { v.mouse(QEvent::MouseMove, {300, 300}, Qt::NoButton, Qt::NoButton); }, {}},
    };
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    ASSERT_TRUE(v.frame(4, 3, 10, 20, 30));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        v.settle();
        c.act(v);
        EXPECT_EQ(v.since('p', int(c.expected.size())), c.expected);
        EXPECT_EQ(v.viewer->buttonMask(), 0);
    }
}

TEST_F(VncViewerTest, UpperCaseATravelsWithShiftAsItsOwnKey) {
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE(v.keyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_TRUE(v.keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, "A"));
    EXPECT_TRUE(v.keyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::ShiftModifier, "A"));
    EXPECT_TRUE(v.keyEvent(QEvent::KeyRelease, Qt::Key_Shift));
    // An automatic repeat counts as a press.
    EXPECT_TRUE(v.keyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true));
    EXPECT_EQ(v.since('k', 5), (QList<Sent>{key(true, 65505), key(true, 97), key(false, 97), key(false, 65505), key(true, 98)}));
}

TEST_F(VncViewerTest, KeysMapByTheTableAndUnknownKeysPassOn) {
    const struct {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        quint32 keysym;
    } cases[] = {
        {"Return", Qt::Key_Return, {}, 65293},         {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 65421},
        {"Escape", Qt::Key_Escape, {}, 65307},         {"Tab", Qt::Key_Tab, {}, 65289},
        {"Backspace", Qt::Key_Backspace, {}, 65288},   {"Delete", Qt::Key_Delete, {}, 65535},
        {"Home", Qt::Key_Home, {}, 65360},             {"End", Qt::Key_End, {}, 65367},
        {"Page Up", Qt::Key_PageUp, {}, 65365},        {"Page Down", Qt::Key_PageDown, {}, 65366},
        {"Left", Qt::Key_Left, {}, 65361},             {"Up", Qt::Key_Up, {}, 65362},
        {"Right", Qt::Key_Right, {}, 65363},           {"Down", Qt::Key_Down, {}, 65364},
        {"Insert", Qt::Key_Insert, {}, 65379},         {"F1", Qt::Key_F1, {}, 65470},
        {"F12", Qt::Key_F12, {}, 65481},               {"Shift", Qt::Key_Shift, {}, 65505},
        {"Control", Qt::Key_Control, {}, 65507},       {"Alt", Qt::Key_Alt, {}, 65513},
        {"Meta is Super_L", Qt::Key_Meta, {}, 65515},  {"Caps Lock", Qt::Key_CapsLock, {}, 65509},
        {"Num Lock", Qt::Key_NumLock, {}, 65407},      {"Scroll Lock", Qt::Key_ScrollLock, {}, 65300},
        {"Print", Qt::Key_Print, {}, 65377},           {"Space", Qt::Key_Space, {}, 32},
        {"a letter in lower case", Qt::Key_Q, Qt::ShiftModifier, 113}, {"a digit", Qt::Key_7, {}, 55},
        {"tilde", Qt::Key_AsciiTilde, {}, 126},        {"F13 is not sent", Qt::Key_F13, {}, 0},
        {"a key above 126", Qt::Key_Eacute, {}, 0},
    };
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VncViewerScreen::_toX11Keysym(QKeyEvent(QEvent::KeyPress, c.key, c.mods)), c.keysym);
        v.settle();
        const bool taken = v.keyEvent(QEvent::KeyPress, c.key, c.mods);
        EXPECT_EQ(taken, c.keysym != 0) << "a key that is not sent is left to other handlers";
        const QList<Sent> sent = v.since('k', c.keysym ? 1 : 0);
        EXPECT_EQ(sent, c.keysym ? QList<Sent>{key(true, int(c.keysym))} : QList<Sent>{});
    }
}

TEST_F(VncViewerTest, PositionsMapThroughTheLetterboxAndTheZoom) {
    struct Case {
        const char *name;
        QSize frame;
        int zoomTaps;
        QPointF at;
        QPoint server;
    } cases[] = {
        // 400 x 100 in 800 x 600: drawn 800 x 200 from y 200.
        {"wide frame, middle", {400, 100}, 0, {400, 300}, {200, 50}},
        {"wide frame, the band above clamps to 0", {400, 100}, 0, {10, 20}, {5, 0}},
        {"wide frame, the band below clamps to height - 1", {400, 100}, 0, {799, 599}, {399, 99}},
        // 100 x 400: drawn 150 x 600 from x 325.
        {"tall frame, the band left clamps to 0", {100, 400}, 0, {100, 300}, {0, 200}},
        {"tall frame, the band right clamps to width - 1", {100, 400}, 0, {700, 0}, {99, 0}},
        // 4 x 3 fills the view: 200 view pixels per server pixel, halves away from zero.
        {"half rounds up", {4, 3}, 0, {100, 0}, {1, 0}},
        {"one and a half rounds up", {4, 3}, 0, {300, 500}, {2, 3 - 1}},
        // Two taps of 2x: scale 1.44, the content grows about its top left corner.
        {"zoomed 1.44", {400, 100}, 2, {400, 300}, {139, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LiveViewer v(c.frame.width(), c.frame.height());
        ASSERT_TRUE(v.ok());
        EXPECT_EQ(v.viewer->_screenToServer(c.at), QPoint(0, 0)) << "no frame image yet";
        ASSERT_TRUE(v.frame(c.frame.width(), c.frame.height(), 1, 2, 3));
        auto *zoom = v.viewer->findChild<QPushButton *>("vncZoom");
        for (int i = 0; i < c.zoomTaps; ++i) zoom->click();
        EXPECT_EQ(v.viewer->_screenToServer(c.at), c.server);
        if (c.zoomTaps == 2) {
            EXPECT_NEAR(v.viewer->viewTransform().m11(), 1.44, 1e-9);
            EXPECT_GT(v.view()->width(), 800) << "a zoomed view pans with the scroll bars";
            v.viewer->findChild<QPushButton *>("vncFit")->click();
            EXPECT_TRUE(v.viewer->viewTransform().isIdentity());
        }
    }
}

TEST_F(VncViewerTest, ZoomStaysWithinItsBounds) {
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    auto *zoom = v.viewer->findChild<QPushButton *>("vncZoom");
    for (int i = 0; i < 20; ++i) zoom->click();
    EXPECT_DOUBLE_EQ(v.viewer->viewTransform().m11(), VncViewerScreen::kMaxScale);
}

TEST_F(VncViewerTest, OpeningOnAConnectedClientAppliesItsStateAndTheToolbarHides) {
    VncViewerScreen::setToolbarDelayForTesting(300);
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    EXPECT_TRUE(v.viewer->connected());
    EXPECT_EQ(v.viewer->statusText(), tr_("vncview_connected"));
    EXPECT_EQ(v.viewer->frameSize(), QSize(4, 3));
    EXPECT_EQ(v.viewer->findChild<QLabel *>("vncSubtitle")->text(), QString("127.0.0.1:%1 — 4x3").arg(v.profile.port));
    EXPECT_EQ(v.viewer->findChild<QLabel *>("vncPill")->text(), "● LIVE");
    EXPECT_EQ(v.viewer->focusWidget(), v.view()) << "the desktop view takes the keys";
    ASSERT_TRUE(spinUntil([&] { return !v.viewer->toolbarVisible(); }, 3000)) << "hidden after the delay";
    v.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    v.mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(v.viewer->toolbarVisible()) << "a tap shows it again";
    EXPECT_TRUE(spinUntil([&] { return !v.viewer->toolbarVisible(); }, 3000));
}

TEST_F(VncViewerTest, FramesReplaceTheShownImageAndPaintOnlyWhenNew) {
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    ASSERT_TRUE(v.frame(4, 3, 200, 0, 0));
    ASSERT_TRUE(v.frame(4, 3, 0, 200, 0)) << "each update shows in turn";
    QCoreApplication::processEvents();
    const int paints = v.view()->paintCount();
    v.view()->setImage(v.view()->image());
    QCoreApplication::processEvents();
    EXPECT_EQ(v.view()->paintCount(), paints) << "the same image asks for no repaint";
    const QImage shot = v.view()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(400, 300), QColor(0, 200, 0));
}

TEST_F(VncViewerTest, AnErrorShowsThePanelWhoseButtonHidesOnlyThePanel) {
    // Message type 200 is none the client knows: the receive loop fails.
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    v.fake->send(QByteArray(1, char(200)));
    ASSERT_TRUE(spinUntil([&] { return v.viewer->errorText().has_value(); }, 5000));
    const QString message = *v.viewer->errorText();
    EXPECT_TRUE(message.startsWith("Receive error: ")) << message.toStdString();
    EXPECT_EQ(v.viewer->statusText(), "Error: " + message);
    auto *panel = v.viewer->findChild<QWidget *>("vncErrorPanel");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(v.viewer->findChild<QLabel *>("vncErrorText")->text(), message);
    EXPECT_FALSE(v.viewer->connected());
    EXPECT_EQ(v.viewer->findChild<QLabel *>("vncPill")->text(), "OFFLINE");
    v.viewer->findChild<QPushButton *>("vncErrorClose")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(v.viewer->statusText(), "Error: " + message) << "the status line stays";
    EXPECT_TRUE(v.store.sessions().contains(v.profile.id)) << "the session is not touched";
}

TEST_F(VncViewerTest, ViewOnlySendsNothingAndRefreshAsksForTheWholeScreen) {
    LiveViewer v(4, 3, true);
    ASSERT_TRUE(v.ok());
    ASSERT_TRUE(v.frame(4, 3, 1, 1, 1));
    v.settle();
    v.mouse(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
    v.mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton, Qt::NoButton);
    v.wheel({10, 10}, 120);
    EXPECT_FALSE(v.keyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    v.viewer->findChild<QPushButton *>("vncRefresh")->click();
    const QList<Sent> requests = v.since('u', 1);
    EXPECT_EQ(requests, QList<Sent>{(Sent{'u', 0, 0, 0})}) << "one request with incremental 0";
    EXPECT_TRUE(only(parse(v.tail(v.mark)), 'p').isEmpty());
    EXPECT_TRUE(only(parse(v.tail(v.mark)), 'k').isEmpty());
}

TEST_F(VncViewerTest, AClosedSessionShowsItsReasonAndReconnectsTheSameProfile) {
    LiveViewer v(4, 3);
    ASSERT_TRUE(v.ok());
    ASSERT_TRUE(v.frame(4, 3, 9, 9, 9));
    v.fake->peer->disconnectFromHost();
    ASSERT_TRUE(spinUntil([&] { return !v.viewer->connected(); }, 5000));
    EXPECT_EQ(v.viewer->statusText(), tr_("vncview_disconnected") + ": Koneksi ditutup oleh server");
    EXPECT_EQ(v.viewer->errorText(), std::optional<QString>("Koneksi ditutup oleh server"));
    auto *reconnect = v.viewer->findChild<QPushButton *>("vncReconnect");
    ASSERT_TRUE(reconnect->isVisible());
    EXPECT_EQ(reconnect->text(), tr_("vncview_reconnect"));
    EXPECT_EQ(AppStrings::of("vncview_reconnect", "id"), "Sambungkan ulang");
    shot(v.viewer.get(), "viewer-ended");
    QTcpSocket *first = v.fake->peer;
    reconnect->click();
    ASSERT_TRUE(spinUntil([&] { return v.viewer->connected(); }, 10000));
    EXPECT_NE(v.fake->peer, first) << "a new connection";
    EXPECT_EQ(v.viewer->client(), v.store.sessions().value(v.profile.id)->client.get());
    EXPECT_FALSE(reconnect->isVisible());
    EXPECT_FALSE(v.viewer->findChild<QWidget *>("vncErrorPanel")->isVisible());
    // The close button closes the session and asks to leave.
    bool closed = false;
    QObject::connect(v.viewer.get(), &VncViewerScreen::closed, [&] { closed = true; });
    v.viewer->findChild<QPushButton *>("vncClose")->click();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(v.store.sessions().contains(v.profile.id));
}

} // namespace

} // namespace vnc_viewer_screen_test

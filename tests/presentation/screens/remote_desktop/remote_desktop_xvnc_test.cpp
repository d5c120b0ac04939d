#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/screens/remote_desktop/rd_profile_list_body.h"
#include "presentation/screens/remote_desktop/rd_viewer_support.h"
#include "presentation/screens/remote_desktop/remote_desktop_profile_dialog.h"
#include "presentation/screens/remote_desktop/remote_desktop_screen.h"
#include "presentation/screens/remote_desktop/vnc_viewer_screen.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "presentation/widgets/route_stack.h"
#include "domain/services/rfb/xvnc_display.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/await.h"
#include "support/test_env.h"

namespace remote_desktop_xvnc_test {

namespace {

using testawait::await;
using testawait::spinUntil;

const auto onXvnc = xvncdisplay::onDisplay;

class RemoteDesktopXvncTest : public testenv::KeyFilesTest {
protected:
    void TearDown() override {
        AppTheme::apply(false);
        KeyFilesTest::TearDown();
    }
    static void shot(QWidget *w, const QString &name) { rdviewer::shot(w, name); }
};

// The whole road in one window: add a profile for Xvnc through the dialog, check its port,
// connect, see the desktop, click and type into it, close. In both themes.
TEST_F(RemoteDesktopXvncTest, AProfileIsAddedCheckedConnectedUsedAndClosed) {
    WF_REQUIRE_SERVER(xvnc, "xvnc_screen");
    for (const char *tool : {"xsetroot", "xdotool", "xev"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is missing";
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        AppTheme::apply(dark);
        onXvnc(xvnc.extra, "xsetroot", {"-solid", dark ? "#225588" : "#336699"});
        Preferences::instance().remove(RemoteDesktopProvider::kStoreKey);
        RemoteDesktopProvider store;
        await(store.init(), 5000);
        RemoteDesktopScreen screen(store);
        screen.resize(1280, 860);
        screen.show();
        QTest::qWait(50);
        shot(&screen, "empty");

        screen.findChild<QPushButton *>("rdAddProfile")->click();
        RemoteDesktopProfileDialog *d = screen.dialog();
        ASSERT_TRUE(d);
        d->findChild<QLineEdit *>("rdpAlias")->setText("Xvnc desk");
        d->findChild<QLineEdit *>("rdpHost")->setText(xvnc.host);
        d->findChild<QLineEdit *>("rdpPort")->setText(QString::number(xvnc.port));
        shot(&screen, "dialog");
        d->findChild<QPushButton *>("rdpSave")->click();
        ASSERT_TRUE(spinUntil([&] { return store.profiles().size() == 1 && screen.selectedId(); }, 5000));
        const RemoteDesktopProfile p = store.profiles()[0];

        auto *panel = screen.findChild<QWidget *>("rdDetailPanel");
        ASSERT_TRUE(panel);
        panel->findChild<QPushButton *>("rdCheckPort")->click();
        ASSERT_TRUE(spinUntil([&] { return store.getPortStatus(p.host, p.port) == std::optional<bool>(true); }, 5000));
        shot(&screen, "detail");

        screen.findChild<QWidget *>("rdDetailPanel")->findChild<QPushButton *>("rdAction")->click();
        ASSERT_TRUE(spinUntil([&] { return qobject_cast<VncViewerScreen *>(screen.pages()->top()) != nullptr; }, 20000));
        auto *viewer = qobject_cast<VncViewerScreen *>(screen.pages()->top());
        VncDesktopView *view = viewer->desktopView();
        // The first update after opening carries the whole screen: the root colour is painted.
        const QColor root = dark ? QColor(0x22, 0x55, 0x88) : QColor(0x33, 0x66, 0x99);
        viewer->findChild<QPushButton *>("vncRefresh")->click();
        ASSERT_TRUE(spinUntil([&] { return !view->image().isNull() && view->isVisible(); }, 10000));
        ASSERT_TRUE(spinUntil([&] { return view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2) == root; }, 10000));
        shot(&screen, "viewer");
        // A new root colour reaches the painted frame.
        onXvnc(xvnc.extra, "xsetroot", {"-solid", "#aa3311"});
        EXPECT_TRUE(spinUntil(
            [&] { return view->grab().toImage().pixelColor(view->width() / 2, view->height() / 2) == QColor(0xAA, 0x33, 0x11); },
            10000));

        // A click moves Xvnc's pointer to the mapped spot (320 x 200 fitted into the view).
        const QRectF drawn = VncViewerScreen::fitRect(QSizeF(view->baseSize()), QSizeF(320, 200));
        const QPointF at(drawn.left() + drawn.width() * 123.0 / 320, drawn.top() + drawn.height() * 45.0 / 200);
        const QPoint server = viewer->_screenToServer(at);
        QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
        EXPECT_TRUE(spinUntil(
            [&] {
                return onXvnc(xvnc.extra, "xdotool", {"getmouselocation"})
                    .startsWith(QStringLiteral("x:%1 y:%2 ").arg(server.x()).arg(server.y()));
            },
            10000))
            << server.x() << "," << server.y();

        // Typed keys reach a window on the desktop (focus follows the pointer there).
        auto xev = std::make_unique<xvncdisplay::XevWindow>();
        ASSERT_TRUE(xev->start(xvnc.extra));
        const QByteArray &seen = xev->seen;
        ASSERT_TRUE(spinUntil([&] { return seen.contains("KeymapNotify"); }, 10000));
        const QRectF drawnNow = VncViewerScreen::fitRect(QSizeF(view->baseSize()), QSizeF(320, 200));
        QTest::mouseClick(view, Qt::LeftButton, {}, (drawnNow.topLeft() + QPointF(drawnNow.width() * 100 / 320, drawnNow.height() * 100 / 200)).toPoint());
        bool typed = false;
        for (int attempt = 0; attempt < 20 && !typed; ++attempt) {
            QTest::keyClick(view, Qt::Key_Q);
            typed = spinUntil([&] { return seen.contains("keysym 0x71, q"); }, 500);
        }
        EXPECT_TRUE(typed) << seen.right(400).toStdString();
        xev.reset();

        viewer->findChild<QPushButton *>("vncClose")->click();
        ASSERT_TRUE(spinUntil([&] { return screen.pages()->depth() == 1; }, 3000));
        EXPECT_FALSE(store.sessions().contains(p.id));
        EXPECT_TRUE(store.profiles()[0].lastConnectedAt.has_value());
        screen.resize(700, 860);
        QTest::qWait(50);
        shot(&screen, "narrow");
        store.dispose();
    }
}


// The same road through the harness's sshd: the SSH fields typed into the dialog (the key, which
// the dialog does not take, added to the stored profile), the desktop seen and clicked.
class RemoteDesktopTunnelRoadTest : public sshtest::SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        useAsApplicationDefaults();
        ASSERT_TRUE(prefs.isValid());
        Preferences::setInstanceFile(prefs.filePath("prefs.ini"));
    }
    QTemporaryDir prefs;
};

TEST_F(RemoteDesktopTunnelRoadTest, ATunnelledProfileConnectsAndTheDesktopTakesAClick) {
    WF_REQUIRE_SERVER(xvnc, "xvnc_screen");
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "xdotool is missing";
    RemoteDesktopProvider store;
    await(store.init(), 5000);
    RemoteDesktopScreen screen(store);
    screen.resize(1280, 860);
    screen.show();
    screen._showProfileDialog(std::nullopt);
    RemoteDesktopProfileDialog *d = screen.dialog();
    ASSERT_TRUE(d);
    d->findChild<QLineEdit *>("rdpAlias")->setText("Through SSH");
    d->findChild<QLineEdit *>("rdpHost")->setText("127.0.0.1");
    d->findChild<QLineEdit *>("rdpPort")->setText(QString::number(xvnc.port));
    d->findChild<ToggleSwitch *>("rdpUseSsh")->click();
    d->findChild<QLineEdit *>("rdpSshHost")->setText(server.host);
    d->findChild<QLineEdit *>("rdpSshPort")->setText(QString::number(server.port));
    d->findChild<QLineEdit *>("rdpSshUser")->setText(server.user);
    d->findChild<QLineEdit *>("rdpSshPass")->setText(server.password);
    d->findChild<QPushButton *>("rdpSave")->click();
    ASSERT_TRUE(spinUntil([&] { return store.profiles().size() == 1; }, 5000));
    RemoteDesktopProfile p = store.profiles()[0];
    EXPECT_TRUE(p.useSshTunnel);
    if (server.password.isEmpty()) {
        QFile key(server.extra);
        ASSERT_TRUE(key.open(QIODevice::ReadOnly));
        p.sshPrivateKey = QString::fromUtf8(key.readAll());
        await(store.updateProfile(p), 5000);
    }
    screen._connect(store.profiles()[0]);
    ASSERT_TRUE(spinUntil([&] { return qobject_cast<VncViewerScreen *>(screen.pages()->top()) != nullptr; }, 60000))
        << store.sessions().value(p.id)->error.value_or("").toStdString();
    auto *viewer = qobject_cast<VncViewerScreen *>(screen.pages()->top());
    EXPECT_TRUE(viewer->findChild<QLabel *>("vncSubtitle")->text().contains(" · SSH"));
    VncDesktopView *view = viewer->desktopView();
    ASSERT_TRUE(spinUntil([&] { return !view->image().isNull() && view->isVisible(); }, 15000));
    const QRectF drawn = VncViewerScreen::fitRect(QSizeF(view->baseSize()), QSizeF(320, 200));
    const QPointF at(drawn.left() + drawn.width() * 77.0 / 320, drawn.top() + drawn.height() * 66.0 / 200);
    const QPoint target = viewer->_screenToServer(at);
    QTest::mouseClick(view, Qt::LeftButton, {}, at.toPoint());
    EXPECT_TRUE(spinUntil(
        [&] {
            return onXvnc(xvnc.extra, "xdotool", {"getmouselocation"}).startsWith(QStringLiteral("x:%1 y:%2 ").arg(target.x()).arg(target.y()));
        },
        10000));
    viewer->findChild<QPushButton *>("vncClose")->click();
    ASSERT_TRUE(spinUntil([&] { return screen.pages()->depth() == 1; }, 3000));
    store.dispose();
}

} // namespace

} // namespace remote_desktop_xvnc_test

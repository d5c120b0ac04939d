#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "rfb_fake_server.h"
#include "xvnc_display.h"
#include "support/test_env.h"

namespace rfb_client_xvnc_test {

namespace {

using namespace rfbfake;

using xvncdisplay::onDisplay;

TEST(RfbClientXvnc, HandshakesWithNoneAndVncAuthentication) {
    WF_REQUIRE_SERVER(open, "xvnc");
    WF_REQUIRE_SERVER(locked, "xvnc_auth");
    const QString unsupported =
        "Connection failed: Exception: Security type tidak didukung. Server menawarkan tipe: [1]. Aktifkan \"VNC viewers may "
        "control screen with password\" di macOS Sharing.";
    struct Case {
        const char *name;
        int port;
        std::optional<QString> password;
        QString errorPrefix; // empty: connects
    } cases[] = {
        {"None, no password", open.port, std::nullopt, {}},
        {"None, empty password", open.port, QString(), {}},
        {"VNC authentication", locked.port, locked.password, {}},
        {"the first 8 of 10 characters", locked.port, locked.password + "xy", {}},
        {"wrong password", locked.port, QStringLiteral("not-this"), "Connection failed: Exception: Password VNC salah: "},
        {"password with only None", open.port, QStringLiteral("pw"), unsupported},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ClientRun run(c.port, c.password);
        ASSERT_TRUE(run.finished);
        if (c.errorPrefix.isEmpty()) {
            EXPECT_EQ(run.client->state(), RfbState::connected) << run.error().toStdString();
            EXPECT_EQ(run.client->width(), 320);
            EXPECT_EQ(run.client->height(), 200);
            EXPECT_FALSE(run.client->desktopName().isEmpty());
            EXPECT_EQ(run.client->versionMinor(), 8);
        } else {
            EXPECT_EQ(run.client->state(), RfbState::error);
            EXPECT_TRUE(run.error().startsWith(c.errorPrefix)) << run.error().toStdString();
            if (c.errorPrefix == unsupported) EXPECT_EQ(run.error(), unsupported);
            else EXPECT_GT(run.error().size(), c.errorPrefix.size()) << "TigerVNC's reason follows";
        }
    }
}

TEST(RfbClientXvnc, TheRootColourArrivesInEveryPixelAndInputReachesTheDisplay) {
    WF_REQUIRE_SERVER(xvnc, "xvnc");
    for (const char *tool : {"xsetroot", "xdotool", "xev"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is missing";
    onDisplay(xvnc.extra, "xsetroot", {"-solid", "#336699"});
    ClientRun run(xvnc.port, std::nullopt);
    ASSERT_EQ(run.client->state(), RfbState::connected) << run.error().toStdString();
    ASSERT_TRUE(spinUntil([&] { return !run.frames.isEmpty(); }, 10000));
    const QByteArray &pixels = run.frames[0].pixels;
    ASSERT_EQ(pixels.size(), 320 * 200 * 4);
    qsizetype wrong = 0;
    for (qsizetype i = 0; i < pixels.size(); i += 4)
        if (pixels.mid(i, 4) != QByteArray("\x33\x66\x99\xFF", 4)) ++wrong;
    EXPECT_EQ(wrong, 0) << "first pixel " << pixels.left(4).toHex().toStdString();

    // Pointer: the server's pointer moves where we say.
    run.client->sendPointerEvent(123, 45, 0);
    EXPECT_TRUE(spinUntil(
        [&] { return onDisplay(xvnc.extra, "xdotool", {"getmouselocation"}).startsWith("x:123 y:45 "); }, 10000));

    // Keys: an xev window under the pointer (no window manager: focus follows the pointer).
    auto xev = std::make_unique<xvncdisplay::XevWindow>();
    ASSERT_TRUE(xev->start(xvnc.extra));
    const QByteArray &seen = xev->seen;
    ASSERT_TRUE(spinUntil([&] { return seen.contains("KeymapNotify"); }, 10000)) << "the window maps and has the focus";
    run.client->sendPointerEvent(100, 100, 0);
    bool typed = false;
    for (int attempt = 0; attempt < 20 && !typed; ++attempt) {
        run.client->sendKeyEvent(0x71, true); // "q"
        run.client->sendKeyEvent(0x71, false);
        typed = spinUntil([&] { return seen.contains("keysym 0x71, q"); }, 500);
    }
    EXPECT_TRUE(typed) << seen.right(400).toStdString();
    xev.reset();
}

TEST(RfbClientXvnc, DisconnectEndsTheLoopWithoutAnErrorAndAServerCloseIsTold) {
    WF_REQUIRE_SERVER(xvnc, "xvnc_drop"); // a server of its own: the drop reaches every viewer
    {
        ClientRun run(xvnc.port, std::nullopt);
        ASSERT_EQ(run.client->state(), RfbState::connected);
        (void)run.client->disconnect();
        EXPECT_EQ(run.client->state(), RfbState::disconnected);
        for (const auto &s : run.states) EXPECT_NE(s.state, RfbState::error);
    }
    {
        ClientRun run(xvnc.port, std::nullopt);
        ASSERT_EQ(run.client->state(), RfbState::connected);
        // TigerVNC's own control client drops every viewer.
        onDisplay(xvnc.extra, "vncconfig", {"-disconnect"});
        ASSERT_TRUE(spinUntil([&] { return run.client->state() != RfbState::connected; }, 10000));
        EXPECT_EQ(run.client->state(), RfbState::disconnected);
        EXPECT_EQ(run.states.last().message.value_or(QString()), "Koneksi ditutup oleh server");
    }
}

TEST(RfbClientX11vnc, OlderProtocolVersionsConnect) {
    for (const char *name : {"x11vnc_33", "x11vnc_37"}) {
        SCOPED_TRACE(name);
        const auto server = testenv::server(name);
        if (!server) {
            if (testenv::onCi()) FAIL() << "test server " << name << " is not running";
            GTEST_SKIP() << "test server " << name << " is not running";
        }
        const QStringList extra = server->extra.split(' ');
        const int minor = QString::fromLatin1(name).endsWith("33") ? 3 : 7;
        struct Case {
            const char *how;
            int port;
            std::optional<QString> password;
            QString error;
        } cases[] = {
            {"None", server->port, std::nullopt, {}},
            {"VNC authentication", extra.value(1).toInt(), server->password, {}},
            {"wrong password", extra.value(1).toInt(), QStringLiteral("nope"), "Connection failed: Exception: Password VNC salah (kode: 1)"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.how);
            ClientRun run(c.port, c.password);
            ASSERT_TRUE(run.finished);
            EXPECT_EQ(run.client->versionMinor(), minor);
            if (c.error.isEmpty()) {
                EXPECT_EQ(run.client->state(), RfbState::connected) << run.error().toStdString();
                EXPECT_TRUE(spinUntil([&] { return !run.frames.isEmpty(); }, 10000));
            } else {
                EXPECT_EQ(run.error(), c.error);
            }
        }
    }
}

} // namespace

} // namespace rfb_client_xvnc_test

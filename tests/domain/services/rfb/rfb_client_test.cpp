#include <gtest/gtest.h>

#include "rfb_fake_server.h"
#include "rfb_wire.h"

namespace rfb_client_test {

namespace {

using namespace rfbwire;
using namespace rfbfake;

const QString kClosedText = QStringLiteral(
    "macOS menutup koneksi.\nKemungkinan: dialog persetujuan layar belum disetujui.\nSolusi: matikan \"Anyone may request "
    "permission\" di Screen Sharing.");

TEST(RfbClientFake, EveryConnectFailureHasItsExactText) {
    const QByteArray challenge(16, 'c');
    const QByteArray authFailed = greeting() + QByteArray("\x01\x02", 2) + challenge + u32(1);
    const QByteArray reason1023(1023, 'r');
    struct Case {
        const char *name;
        QByteArray script;
        std::optional<QString> password;
        QString error;
    } cases[] = {
        {"not RFB", "HTTP/1.1 400\n", std::nullopt, "Connection failed: Exception: Bukan server VNC yang valid (response: HTTP/1.1 400)"},
        {"zero types with a reason", greeting() + QByteArray(1, '\0') + u32(9) + "too many!", std::nullopt,
         "Connection failed: Exception: Server menolak: too many!"},
        {"reason length 0", authFailed + u32(0), QStringLiteral("pw"), "Connection failed: Exception: Password VNC salah (kode: 1)"},
        {"reason length 1024", authFailed + u32(1024) + QByteArray(1024, 'r'), QStringLiteral("pw"),
         "Connection failed: Exception: Password VNC salah (kode: 1)"},
        {"reason length 1023", authFailed + u32(1023) + reason1023, QStringLiteral("pw"),
         "Connection failed: Exception: Password VNC salah: " + QString::fromLatin1(reason1023)},
        {"only None with a password", greeting() + QByteArray("\x01\x01", 2), QStringLiteral("pw"),
         "Connection failed: Exception: Security type tidak didukung. Server menawarkan tipe: [1]. Aktifkan \"VNC viewers may control "
         "screen with password\" di macOS Sharing."},
        {"None refused", greeting() + QByteArray("\x01\x01", 2) + u32(1), std::nullopt, "Connection failed: Exception: Auth gagal (None)"},
        {"width 0", noneHandshake() + serverInit(0, 600), std::nullopt,
         "Connection failed: Exception: ServerInit: dimensi tidak valid (0x600). Server mengirim data yang tidak terduga setelah auth."},
        {"height 8193", noneHandshake() + serverInit(800, 8193), std::nullopt,
         "Connection failed: Exception: ServerInit: dimensi tidak valid (800x8193). Server mengirim data yang tidak terduga setelah auth."},
        {"name of 513 bytes", noneHandshake() + serverInit(8, 8, QByteArray(513, 'n')), std::nullopt,
         "Connection failed: Exception: ServerInit: nama server tidak valid (513 bytes). Data korup."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRfbServer server(c.script);
        ClientRun run(server.serverPort(), c.password);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.client->state(), RfbState::error);
        EXPECT_EQ(run.error(), c.error);
        ASSERT_FALSE(run.states.isEmpty());
        EXPECT_EQ(run.states.last().message.value_or(QString()), c.error);
        EXPECT_EQ(run.client->socket(), nullptr);
    }
}

TEST(RfbClientFake, ReadLimitsNameTheStepAndTheBytes) {
    struct Case {
        const char *name;
        QByteArray script;
        QString error;
    } cases[] = {
        {"silent server", QByteArray(), "Connection failed: TimeoutException after 0:00:00.300000: Tidak ada data dari server VNC (menunggu 12 byte selama 0.3s)"},
        {"ServerInit cut short", noneHandshake() + QByteArray(10, '\0'),
         "Connection failed: TimeoutException after 0:00:00.300000: [ServerInit] Tidak ada data dari server VNC (menunggu 24 byte selama 0.3s)"},
        {"name cut short", noneHandshake() + serverInit(8, 8, QByteArray()).left(20) + u32(5) + "ab",
         "Connection failed: TimeoutException after 0:00:00.300000: [Server Name] Tidak ada data dari server VNC (menunggu 5 byte selama 0.3s)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeRfbServer server(c.script);
        ClientRun run(server.serverPort(), std::nullopt, {.readMs = 300});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.error(), c.error);
    }
}

TEST(RfbClientFake, LimitsOfServerInitAreAcceptedAtTheirEdge) {
    FakeRfbServer server(noneHandshake() + serverInit(8192, 8192, QByteArray(512, 'n')));
    ClientRun run(server.serverPort(), QString());
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.client->state(), RfbState::connected) << run.error().toStdString();
    EXPECT_EQ(run.client->width(), 8192);
    EXPECT_EQ(run.client->framebuffer().size(), qsizetype(8192) * 8192 * 4);
    EXPECT_EQ(run.client->desktopName(), QString(512, 'n'));
    // The client asked for the whole screen after its pixel format and encodings.
    EXPECT_TRUE(spinUntil([&] { return server.received.size() >= 12 + 1 + 1 + 20 + 12 + 10; }, 5000));
    EXPECT_EQ(server.received.right(10).toHex(), "03000000000020002000");
}

TEST(RfbClientFake, TheReceiveLoopEndsOnAnUnknownTypeButNotOnSilence) {
    FakeRfbServer server(connected(4, 3) + QByteArray(1, '\x02') + updateHeader(1) + rect(0, 0, 1, 1, 0) + rawPixels(1, 1, 1, 2, 3));
    ClientRun run(server.serverPort(), std::nullopt, {.readMs = 200});
    ASSERT_EQ(run.client->state(), RfbState::connected);
    ASSERT_TRUE(spinUntil([&] { return !run.frames.isEmpty(); }, 5000));
    EXPECT_EQ(run.frames[0].pixels.left(4).toHex(), "010203ff");
    // Silent for well beyond the read limit: the wait for a message type has none.
    spinUntil([] { return false; }, 800);
    EXPECT_EQ(run.client->state(), RfbState::connected);
    server.send(QByteArray(1, '\x07'));
    ASSERT_TRUE(spinUntil([&] { return run.client->state() == RfbState::error; }, 5000));
    EXPECT_EQ(run.error(), "Receive error: Exception: Pesan tidak dikenal: 7");
}

TEST(RfbClientFake, AFrameHandedOutStaysAsItWasWhenTheNextArrives) {
    FakeRfbServer server(connected(2, 1) + updateHeader(1) + rect(0, 0, 2, 1, 0) + rawPixels(2, 1, 9, 9, 9));
    ClientRun run(server.serverPort(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return run.frames.size() == 1; }, 5000));
    server.send(updateHeader(1) + rect(0, 0, 2, 1, 0) + rawPixels(2, 1, 7, 7, 7));
    ASSERT_TRUE(spinUntil([&] { return run.frames.size() == 2; }, 5000));
    EXPECT_EQ(run.frames[0].pixels.left(4).toHex(), "090909ff");
    EXPECT_EQ(run.frames[1].pixels.left(4).toHex(), "070707ff");
}

TEST(RfbClientFake, ClosesAreToldApartFromFailures) {
    {
        SCOPED_TRACE("server closes during the handshake");
        FakeRfbServer server(greeting(), true);
        ClientRun run(server.serverPort(), std::nullopt);
        ASSERT_TRUE(run.finished);
        ASSERT_GE(run.states.size(), 2);
        EXPECT_EQ(run.states[run.states.size() - 2].state, RfbState::disconnected);
        EXPECT_EQ(run.states[run.states.size() - 2].message.value_or(QString()), "Koneksi ditutup oleh server");
        EXPECT_EQ(run.error(), "Connection failed: Exception: " + kClosedText);
    }
    {
        SCOPED_TRACE("server closes once connected");
        FakeRfbServer server(connected());
        ClientRun run(server.serverPort(), std::nullopt);
        ASSERT_EQ(run.client->state(), RfbState::connected);
        server.peer->disconnectFromHost();
        ASSERT_TRUE(spinUntil([&] { return run.client->state() == RfbState::disconnected; }, 5000));
        EXPECT_EQ(run.states.last().message.value_or(QString()), "Koneksi ditutup oleh server");
        EXPECT_FALSE(run.client->errorMessage().has_value());
    }
    {
        SCOPED_TRACE("disconnect during the loop");
        FakeRfbServer server(connected());
        ClientRun run(server.serverPort(), std::nullopt);
        ASSERT_EQ(run.client->state(), RfbState::connected);
        const qsizetype before = run.states.size();
        (void)run.client->disconnect();
        ASSERT_EQ(run.states.size(), before + 1);
        EXPECT_EQ(run.states.last().state, RfbState::disconnected);
        EXPECT_FALSE(run.states.last().message.has_value());
        run.client->sendKeyEvent(0x61, true); // nothing to send to
        EXPECT_FALSE(run.client->errorMessage().has_value());
    }
}

} // namespace

} // namespace rfb_client_test

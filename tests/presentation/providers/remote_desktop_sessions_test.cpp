#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "domain/services/rfb/rfb_fake_server.h"
#include "domain/services/rfb/rfb_wire.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "platform/preferences.h"
#include "presentation/providers/remote_desktop_provider.h"
#include "support/await.h"
#include "support/test_env.h"

namespace remote_desktop_sessions_test {

namespace {

using testawait::await;
using namespace sshtest;

RemoteDesktopProfile profileFor(int port, const std::optional<QString> &password) {
    return RemoteDesktopProfile::create({.alias = "vnc", .host = "127.0.0.1", .password = password, .port = port});
}

TEST(RemoteDesktopRecord, TheEntrysOwnSshFieldsMakeTheLogin) {
    auto p = RemoteDesktopProfile::create({.alias = "a", .host = "vnc.example", .sshPort = 2200, .useSshTunnel = true});
    SshConnectParams r = RemoteDesktopProvider::sshRecord(p);
    EXPECT_EQ(r.host, "vnc.example");
    EXPECT_EQ(r.port, 2200);
    EXPECT_EQ(r.username, "root");
    EXPECT_EQ(r.password, "");
    EXPECT_EQ(r.passwordUse, SshPasswordUse::always);
    EXPECT_EQ(r.keyDecoding, SshKeyDecoding::pemTextOnly);
    EXPECT_EQ(r.connectTimeoutSeconds, 15);
    EXPECT_TRUE(r.privateKey.isEmpty());
    p.sshHost = "jump.example";
    p.sshUsername = "me";
    p.sshPassword = "pw";
    p.sshPrivateKey = "-----BEGIN OPENSSH PRIVATE KEY-----";
    r = RemoteDesktopProvider::sshRecord(p);
    EXPECT_EQ(r.host, "jump.example");
    EXPECT_EQ(r.username, "me");
    EXPECT_EQ(r.password, "pw");
    EXPECT_EQ(r.privateKey, "-----BEGIN OPENSSH PRIVATE KEY-----");
}

class RemoteDesktopDirectTest : public testenv::KeyFilesTest {
protected:
    std::shared_ptr<ActiveRdSession> connectNow(RemoteDesktopProvider &store, const RemoteDesktopProfile &p) {
        return await(store.connect(p), 60000);
    }
};

TEST_F(RemoteDesktopDirectTest, ConnectsDirectlyAndRecordsTheTime) {
    WF_REQUIRE_SERVER(xvnc, "xvnc_auth");
    RemoteDesktopProvider store;
    await(store.init(), 5000);
    const auto p = profileFor(xvnc.port, xvnc.password);
    await(store.addProfile(p), 5000);
    const auto session = connectNow(store, p);
    EXPECT_EQ(session->status, RdConnectionStatus::connected) << session->error.value_or("").toStdString();
    EXPECT_EQ(session->client->state(), RfbState::connected);
    await(store.whenSaved(), 5000);
    ASSERT_EQ(store.profiles().size(), 1);
    EXPECT_TRUE(store.profiles()[0].lastConnectedAt.has_value());

    // A second connect of the same profile closes the first session.
    const auto again = connectNow(store, p);
    EXPECT_EQ(session->client->state(), RfbState::disconnected);
    EXPECT_TRUE(session->closed);
    EXPECT_EQ(store.sessions().value(p.id), again);
    EXPECT_EQ(again->status, RdConnectionStatus::connected);

    store.dispose();
    EXPECT_EQ(again->client->state(), RfbState::disconnected);
    EXPECT_TRUE(store.sessions().isEmpty());
}

TEST_F(RemoteDesktopDirectTest, AnUnrevealableSecretConnectsWithoutIt) {
    WF_REQUIRE_SERVER(xvnc, "xvnc");
    Preferences::instance().setStringList(
        RemoteDesktopProvider::kStoreKey,
        {QString(R"({"id":"rdp_x","alias":"X","host":"127.0.0.1","port":%1,"password":"encv1:AAAAAAAAAAAAAAAA.AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA","createdAt":"2026-01-02T03:04:05.000"})")
             .arg(xvnc.port)});
    RemoteDesktopProvider store;
    await(store.init(), 5000);
    ASSERT_EQ(store.profiles().size(), 1);
    const auto session = connectNow(store, store.profiles()[0]);
    EXPECT_EQ(session->status, RdConnectionStatus::connected) << session->error.value_or("").toStdString();
    await(store.whenSaved(), 5000);
    EXPECT_TRUE(Preferences::instance().getStringList(RemoteDesktopProvider::kStoreKey)->value(0).contains(
        "encv1:AAAAAAAAAAAAAAAA.AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"));
}

TEST_F(RemoteDesktopDirectTest, LimitsEndTheAttemptWithTheirTexts) {
    using namespace rfbwire;
    rfbfake::FakeRfbServer stalls(greeting()); // the greeting, then nothing
    QTcpServer silentSsh;                       // accepts and never says a word
    ASSERT_TRUE(silentSsh.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> sshPeers;
    QObject::connect(&silentSsh, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silentSsh.nextPendingConnection()) sshPeers << s;
    });
    RemoteDesktopProvider store;
    store.setLimits({.sshAuthMs = 400, .handshakeMs = 400, .rfb = {.readMs = 60000}});
    struct Case {
        const char *name;
        RemoteDesktopProfile profile;
        QString error;
    } cases[] = {
        {"handshake", profileFor(stalls.serverPort(), std::nullopt),
         "TimeoutException after 0:00:00.400000: Koneksi VNC hang selama 35 detik."},
        {"ssh authentication",
         RemoteDesktopProfile::create({.alias = "t", .host = "127.0.0.1", .sshPort = silentSsh.serverPort(), .useSshTunnel = true}),
         "TimeoutException after 0:00:00.400000: SSH authentication timeout (15s).\nPeriksa username, password, atau SSH key."},
        {"nothing listens", profileFor(closedPort(), std::nullopt), "Connection refused"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto session = connectNow(store, c.profile);
        EXPECT_EQ(session->status, RdConnectionStatus::failed);
        EXPECT_EQ(session->error.value_or(QString()), c.error);
    }
    // The SSH client that never reached authentication was closed by its attempt: at the
    // latest when the SSH layer's own 15 s wait for the server's greeting gives up (libssh
    // cannot be interrupted inside it), never left open.
    EXPECT_TRUE(spinUntil([&] {
        for (QTcpSocket *s : sshPeers)
            if (s->state() == QAbstractSocket::ConnectedState) return false;
        return !sshPeers.isEmpty();
    }, 25000));
}

TEST_F(RemoteDesktopDirectTest, PortProbesAreRecordedPerHostAndPort) {
    QTcpServer open;
    ASSERT_TRUE(open.listen(QHostAddress::LocalHost, 0));
    RemoteDesktopProvider store;
    QSignalSpy notified(&store, &Store::changed);
    EXPECT_FALSE(store.getPortStatus("127.0.0.1", open.serverPort()).has_value());
    EXPECT_TRUE(await(store.checkPort("127.0.0.1", open.serverPort()), 10000));
    const int closed = closedPort();
    EXPECT_FALSE(await(store.checkPort("127.0.0.1", closed), 10000));
    EXPECT_EQ(store.getPortStatus("127.0.0.1", open.serverPort()), std::optional<bool>(true));
    EXPECT_EQ(store.getPortStatus("127.0.0.1", closed), std::optional<bool>(false));
    EXPECT_EQ(notified.count(), 2);
    // Two profiles of one host and port share the one status.
    const auto a = profileFor(open.serverPort(), std::nullopt), b = profileFor(open.serverPort(), QString("x"));
    EXPECT_EQ(store.getPortStatus(a.host, a.port), store.getPortStatus(b.host, b.port));
}

// Through the harness sshd in front of Xvnc, with a private known-hosts store and a prompt
// that accepts (the one host-key rule of every SSH user).
class RemoteDesktopTunnelTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFailure()) return;
        auto vnc = testenv::server("xvnc_auth");
        if (!vnc) {
            if (testenv::onCi()) FAIL() << "test server xvnc_auth is not running";
            GTEST_SKIP() << "test server xvnc_auth is not running";
        }
        this->vnc = *vnc;
        useAsApplicationDefaults();
        ASSERT_TRUE(keys.isValid());
        Preferences::setInstanceFile(keys.filePath("prefs.ini"));
    }
    RemoteDesktopProfile tunnelled(const std::optional<QString> &vncPassword) const {
        auto p = RemoteDesktopProfile::create({.alias = "tunnel",
                                               .host = "127.0.0.1",
                                               .password = vncPassword,
                                               .port = vnc.port,
                                               .sshHost = server.host,
                                               .sshPort = server.port,
                                               .sshUsername = server.user,
                                               .useSshTunnel = true});
        if (!server.password.isEmpty()) p.sshPassword = server.password;
        else p.sshPrivateKey = keyText();
        return p;
    }
    QString keyText() const {
        QFile f(server.extra);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    std::shared_ptr<ActiveRdSession> connectNow(RemoteDesktopProvider &store, const RemoteDesktopProfile &p) {
        return await(store.connect(p), 60000);
    }
    testenv::Server vnc;
    QTemporaryDir keys;
};

TEST_F(RemoteDesktopTunnelTest, ConnectsWithPasswordOrKeyAndTellsAWrongVncPassword) {
    RemoteDesktopProvider store;
    struct Case {
        const char *name;
        bool withKey;
        std::optional<QString> vncPassword;
        QString errorPrefix;
    } cases[] = {
        {"ssh password", false, vnc.password, {}},
        {"PEM key", true, vnc.password, {}},
        {"wrong VNC password", true, QStringLiteral("not-this"), "Connection failed:  Password VNC salah: "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto p = tunnelled(c.vncPassword);
        if (c.withKey) {
            p.sshPassword.reset();
            p.sshPrivateKey = keyText();
        } else if (server.password.isEmpty()) {
            continue; // a harness without root logs in by key only
        }
        const auto session = connectNow(store, p);
        if (c.errorPrefix.isEmpty()) {
            EXPECT_EQ(session->status, RdConnectionStatus::connected) << session->error.value_or("").toStdString();
            ASSERT_NE(session->sshClient, nullptr);
            EXPECT_TRUE(session->sshClient->isConnected());
            EXPECT_TRUE(spinUntil([&] { return session->client->framebuffer().size() == 320 * 200 * 4; }, 5000));
        } else {
            EXPECT_EQ(session->status, RdConnectionStatus::failed);
            EXPECT_TRUE(session->error.value_or("").startsWith(c.errorPrefix)) << session->error.value_or("").toStdString();
        }
        store.disconnectSession(p.id);
    }
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(RemoteDesktopTunnelTest, AForeignLocalPeerIsRefusedAndOursConnects) {
    RemoteDesktopProvider store;
    store.setLimits({.loopbackDelayMs = 1500});
    const auto p = tunnelled(vnc.password);
    auto pending = store.connect(p);
    ASSERT_TRUE(spinUntil([&] { return store.sessions().value(p.id) && store.sessions().value(p.id)->tunnelPort() > 0; }, 30000));
    const auto session = store.sessions().value(p.id);
    ForwardPeer foreign(session->tunnelPort());
    EXPECT_TRUE(spinUntil([&] { return foreign.closed; }, 10000)) << "a foreign peer is closed at once";
    EXPECT_TRUE(foreign.received.isEmpty());
    const auto done = await(pending, 60000);
    EXPECT_EQ(done->status, RdConnectionStatus::connected) << done->error.value_or("").toStdString();
    EXPECT_EQ(done->refusedPeers(), 1);
    store.dispose();
    EXPECT_TRUE(serverSessionsBecome(0)) << "dispose closes the SSH connection";
}

TEST_F(RemoteDesktopTunnelTest, AKeyThatDoesNotImportOpensNoConnection) {
    RemoteDesktopProvider store;
    auto p = tunnelled(vnc.password);
    p.sshPassword.reset();
    p.sshPrivateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nnot a key\n-----END OPENSSH PRIVATE KEY-----\n";
    const auto session = connectNow(store, p);
    EXPECT_EQ(session->status, RdConnectionStatus::failed);
    EXPECT_FALSE(session->error.value_or("").isEmpty());
    EXPECT_EQ(session->sshClient, nullptr);
    EXPECT_EQ(serverSessions(), 0);
}

TEST_F(RemoteDesktopTunnelTest, TheTunnelEndingGivesTheSshReasonAndConnectStartsAgain) {
    RemoteDesktopProvider store;
    const auto p = tunnelled(vnc.password);
    const auto session = connectNow(store, p);
    ASSERT_EQ(session->status, RdConnectionStatus::connected) << session->error.value_or("").toStdString();
    // The shell's parent is the server's process for this connection: ending it ends the tunnel.
    (void)session->sshClient->exec(QStringLiteral("kill -9 $PPID"));
    ASSERT_TRUE(spinUntil([&] { return session->status == RdConnectionStatus::disconnected; }, 20000));
    const QString error = session->error.value_or("");
    EXPECT_FALSE(error.isEmpty());
    EXPECT_NE(error, "Koneksi ditutup oleh server") << "the SSH layer's text, since the tunnel ended first";
    const auto again = connectNow(store, p);
    EXPECT_EQ(again->status, RdConnectionStatus::connected) << again->error.value_or("").toStdString();
    store.dispose();
}

} // namespace

} // namespace remote_desktop_sessions_test

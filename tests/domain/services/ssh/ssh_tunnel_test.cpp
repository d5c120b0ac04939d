#include <QRandomGenerator>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "domain/models/connection_profile.h"
#include "domain/models/ssh_profile.h"

#include "domain/services/ssh/ssh_test_env.h"
#include "domain/services/ssh/ssh_tunnel.h"

namespace ssh_tunnel_test {

namespace {

using namespace sshtest;
using Stage = SshException::Stage;

class SshTunnelTest : public SshServerTest {
protected:
    int openTunnel(SshTunnel &tunnel, int targetPort) {
        auto f = tunnel.open(params(), "127.0.0.1", targetPort);
        if (!async::waitFor(f, 30000)) {
            ADD_FAILURE() << "open did not finish";
            return 0;
        }
        try {
            return f.result();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "open failed: " << e.what();
        }
        return 0;
    }
};

QByteArray randomBytes(int size) {
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(b.data()), size / 4);
    return b;
}

TEST_F(SshTunnelTest, ForwardsConcurrentConnectionsWithLargePayloads) {
    EchoServer echo;
    SshTunnel tunnel;
    const int port = openTunnel(tunnel, echo.serverPort());
    ASSERT_GT(port, 0);
    EXPECT_EQ(tunnel.localPort(), port);
    EXPECT_TRUE(tunnel.isOpen());

    constexpr int kPeers = 6;
    std::vector<std::unique_ptr<ForwardPeer>> peers;
    for (int i = 0; i < kPeers; ++i) peers.push_back(std::make_unique<ForwardPeer>(port, randomBytes(1 << 20)));
    const bool allBack = spinUntil(
        [&] {
            for (const auto &p : peers)
                if (p->received.size() < p->sent.size()) return false;
            return true;
        },
        60000);
    ASSERT_TRUE(allBack);
    for (int i = 0; i < kPeers; ++i) EXPECT_TRUE(peers[i]->received == peers[i]->sent) << "peer " << i;
    EXPECT_EQ(echo.accepted, kPeers); // one channel, one target connection per local connection
    EXPECT_EQ(tunnel.activeConnections(), kPeers);

    peers.clear(); // the local ends go away, their channels follow
    EXPECT_TRUE(spinUntil([&] { return tunnel.activeConnections() == 0; }, 10000));
    EXPECT_TRUE(tunnel.isOpen());
}

TEST_F(SshTunnelTest, SmallRequestsAndAnswersDoNotStall) {
    // Database protocols are chatty: many small round trips on several connections at once.
    EchoServer echo;
    SshTunnel tunnel;
    const int port = openTunnel(tunnel, echo.serverPort());
    ASSERT_GT(port, 0);
    constexpr int kPeers = 4, kRounds = 60;
    std::vector<std::unique_ptr<ForwardPeer>> peers;
    std::vector<int> rounds(kPeers, 0);
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<ForwardPeer>(port, "q"));
        ForwardPeer *p = peers.back().get();
        QObject::connect(&p->socket, &QTcpSocket::readyRead, &p->socket, [p, &rounds, i] {
            if (p->received.size() > rounds[i]) {
                rounds[i] = int(p->received.size());
                if (rounds[i] < kRounds) p->socket.write("q");
            }
        });
    }
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(spinUntil(
        [&] {
            for (int r : rounds)
                if (r < kRounds) return false;
            return true;
        },
        60000));
    EXPECT_LT(timer.elapsed(), 4000) << "round trips took " << timer.elapsed() << " ms";
}

TEST_F(SshTunnelTest, DeliversEverythingBeforeTheTargetCloses) {
    const QByteArray payload = randomBytes(2 << 20);
    SendAndCloseServer target(payload);
    SshTunnel tunnel;
    const int port = openTunnel(tunnel, target.serverPort());
    ASSERT_GT(port, 0);
    for (int round = 0; round < 3; ++round) {
        ForwardPeer peer(port);
        ASSERT_TRUE(spinUntil([&] { return peer.closed; }, 30000)) << "round " << round;
        EXPECT_EQ(peer.received.size(), payload.size());
        EXPECT_TRUE(peer.received == payload);
    }
}

TEST_F(SshTunnelTest, AnUnreachableTargetClosesOnlyThatConnection) {
    SshTunnel tunnel;
    const int port = openTunnel(tunnel, closedPort());
    ASSERT_GT(port, 0);
    ForwardPeer peer(port, "hello");
    EXPECT_TRUE(spinUntil([&] { return peer.closed; }, 20000));
    EXPECT_TRUE(peer.received.isEmpty());
    EXPECT_TRUE(spinUntil([&] { return tunnel.activeConnections() == 0; }, 5000));
    EXPECT_TRUE(tunnel.isOpen());
    EXPECT_TRUE(tunnel.client()->isConnected());
}

TEST_F(SshTunnelTest, ClosingTheTunnelClosesEveryConnectionAndTheClient) {
    EchoServer echo;
    SshTunnel tunnel;
    const int port = openTunnel(tunnel, echo.serverPort());
    ASSERT_GT(port, 0);
    std::vector<std::unique_ptr<ForwardPeer>> peers;
    for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<ForwardPeer>(port, "hi"));
    ASSERT_TRUE(spinUntil([&] { return tunnel.activeConnections() == 3; }, 20000));
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto &p : peers)
                if (p->received != "hi") return false;
            return true;
        },
        20000));

    ASSERT_TRUE(async::waitFor(tunnel.close(), 10000));
    EXPECT_TRUE(spinUntil(
        [&] {
            for (const auto &p : peers)
                if (!p->closed) return false;
            return true;
        },
        10000));
    EXPECT_FALSE(tunnel.isOpen());
    EXPECT_EQ(tunnel.localPort(), 0);
    EXPECT_FALSE(tunnel.client()->isConnected());

    ForwardPeer late(port, "anyone?");
    EXPECT_TRUE(spinUntil([&] { return late.socket.state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_TRUE(late.received.isEmpty());
}

TEST_F(SshTunnelTest, AFailedOrCancelledOpenLeavesNothingListening) {
    {
        SshConnectParams p = params();
        p.password = "wrong-password";
        p.privateKey.clear();
        SshTunnel tunnel;
        auto error = sshError(tunnel.open(p, "127.0.0.1", 9));
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->stage(), Stage::Authentication);
        EXPECT_EQ(tunnel.localPort(), 0);
        EXPECT_FALSE(tunnel.isOpen());
    }
    {
        EchoServer echo;
        SshTunnel tunnel;
        auto opening = tunnel.open(params(), "127.0.0.1", echo.serverPort());
        tunnel.close();
        EXPECT_TRUE(sshError(opening).has_value());
        EXPECT_EQ(tunnel.localPort(), 0);
        EXPECT_FALSE(tunnel.isOpen());
    }
}

TEST_F(SshTunnelTest, ATunnelOverASharedClientLeavesTheClientOpen) {
    auto client = connectedClient();
    ASSERT_NE(client, nullptr);
    EchoServer echo;
    SshTunnel first, second;
    auto f1 = first.open(client, "127.0.0.1", echo.serverPort());
    auto f2 = second.open(client, "127.0.0.1", echo.serverPort());
    ASSERT_TRUE(async::waitFor(f1, 20000) && async::waitFor(f2, 20000));
    const int port1 = f1.result(), port2 = f2.result();
    EXPECT_NE(port1, port2);

    ForwardPeer a(port1, "one"), b(port2, "two");
    ASSERT_TRUE(spinUntil([&] { return a.received == "one" && b.received == "two"; }, 20000));
    EXPECT_EQ(first.activeConnections(), 1);

    ASSERT_TRUE(async::waitFor(first.close(), 10000));
    EXPECT_TRUE(spinUntil([&] { return a.closed; }, 10000));
    EXPECT_FALSE(b.closed);
    EXPECT_TRUE(client->isConnected());
    b.socket.write("still");
    EXPECT_TRUE(spinUntil([&] { return b.received == "twostill"; }, 10000));
}

TEST_F(SshTunnelTest, OpensFromASavedProfile) {
    useAsApplicationDefaults();
    EchoServer echo;
    SshProfile host = SshProfile::create();
    host.host = server.host;
    host.port = server.port;
    host.username = server.user;
    host.password = server.password;
    SshTunnel tunnel;
    auto opened = tunnel.open(host.toConnectionProfile(), "127.0.0.1", echo.serverPort());
    ASSERT_TRUE(async::waitFor(opened, 30000));
    const int port = opened.result();
    EXPECT_EQ(SshTunnel::host(), "127.0.0.1");
    ForwardPeer peer(port, "via profile");
    EXPECT_TRUE(spinUntil([&] { return peer.received == "via profile"; }, 20000));

    host.password = "wrong-password";
    SshTunnel refused;
    auto error = sshError(refused.open(host.toConnectionProfile(), "127.0.0.1", echo.serverPort()));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->stage(), Stage::Authentication);
}

// The process may open no more files once the login is under way, so the listener cannot be
// made: the tunnel closes the client it opened instead of leaving it logged in.
TEST_F(SshTunnelTest, AListenerThatCannotOpenClosesTheTunnelsClient) {
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    auto lowestFreeFd = [] {
        int fd = 0;
        while (::fcntl(fd, F_GETFD) != -1) ++fd;
        return fd;
    };
    bool limited = false;
    prompt->setHandler([&](const HostKeyQuestion &) {
        // Asked after the key exchange; the connection's descriptors exist already.
        rlimit low = original;
        low.rlim_cur = rlim_t(lowestFreeFd());
        limited = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
        return async::ready(true);
    });
    SshTunnel tunnel;
    auto opened = tunnel.open(params(), "127.0.0.1", 9);
    const bool ended = async::waitFor(async::ended(opened), 30000);
    ::setrlimit(RLIMIT_NOFILE, &original);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(limited);
    EXPECT_TRUE(async::errorOf(opened) != nullptr);
    ASSERT_NE(tunnel.client(), nullptr);
    EXPECT_TRUE(spinUntil([&] { return !tunnel.client()->isConnected(); }, 10000));
}

} // namespace

} // namespace ssh_tunnel_test

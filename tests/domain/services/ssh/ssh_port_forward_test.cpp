#include <QElapsedTimer>
#include <memory>
#include <vector>

#include "domain/services/ssh/ssh_port_forward.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "support/await.h"

namespace ssh_port_forward_test {

namespace {

using namespace sshtest;
using testawait::await;

class SshPortForwardTest : public SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        client = connectedClient();
        ASSERT_NE(client, nullptr);
    }
    std::shared_ptr<SshPortForward> forward(int localPort, int targetPort) {
        return await(SshPortForward::open(client, localPort, "127.0.0.1", targetPort));
    }
    std::shared_ptr<SshClient> client;
};

TEST_F(SshPortForwardTest, ManyConcurrentConnectionsThroughOneForward) {
    EchoServer echo;
    auto f = forward(0, echo.serverPort());
    EXPECT_GT(f->actualPort(), 0);
    EXPECT_EQ(f->remoteHost(), "127.0.0.1");
    EXPECT_EQ(f->remotePort(), echo.serverPort());

    constexpr int kPeers = 40;
    std::vector<std::unique_ptr<ForwardPeer>> peers;
    for (int i = 0; i < kPeers; ++i)
        peers.push_back(std::make_unique<ForwardPeer>(f->actualPort(), QByteArray::number(i) + " ping"));
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const auto &p : peers)
                if (p->received != p->sent) return false;
            return true;
        },
        60000));
    EXPECT_EQ(echo.accepted, kPeers);
    EXPECT_EQ(f->activeConnections(), kPeers);

    // Ended connections leave the count at once, not at close.
    peers.resize(10);
    EXPECT_TRUE(spinUntil([&] { return f->activeConnections() == 10; }, 10000));
    peers.clear();
    EXPECT_TRUE(spinUntil([&] { return f->activeConnections() == 0; }, 10000));
}

TEST_F(SshPortForwardTest, AChosenPortInUseFailsAtOnceAndLeavesTheFirstForward) {
    EchoServer echo;
    auto first = forward(0, echo.serverPort());
    const int port = first->actualPort();
    auto again = forward(closedPort(), echo.serverPort()); // a free port asked for by number
    EXPECT_NE(again->actualPort(), port);

    QElapsedTimer clock;
    clock.start();
    const QString failure = testawait::failureOf(SshPortForward::open(client, port, "127.0.0.1", echo.serverPort()));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Gagal membuka listener 127.0.0.1:%1").arg(port))) << failure.toStdString();

    ForwardPeer peer(port, "still here");
    EXPECT_TRUE(spinUntil([&] { return peer.received == "still here"; }, 20000));
}

TEST_F(SshPortForwardTest, AnUnreachableTargetClosesEachConnectionAndKeepsListening) {
    auto f = forward(0, closedPort());
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ForwardPeer peer(f->actualPort(), "hello");
        ASSERT_TRUE(spinUntil([&] { return peer.closed; }, 20000));
        EXPECT_TRUE(peer.connected); // accepted first, then closed
        EXPECT_TRUE(peer.received.isEmpty());
    }
    EXPECT_TRUE(spinUntil([&] { return f->activeConnections() == 0; }, 5000));
    EXPECT_TRUE(client->isConnected());
}

TEST_F(SshPortForwardTest, ClosingEndsItsConnectionsButNotTheClient) {
    EchoServer echo;
    auto f = forward(0, echo.serverPort());
    ForwardPeer peer(f->actualPort(), "hi");
    ASSERT_TRUE(spinUntil([&] { return peer.received == "hi"; }, 20000));

    await(f->close());
    await(f->close()); // the second call does nothing
    EXPECT_TRUE(f->isClosed());
    EXPECT_TRUE(spinUntil([&] { return peer.closed; }, 10000));
    EXPECT_TRUE(client->isConnected());
    EXPECT_EQ(await(client->exec("echo ok")).stdOut, "ok\n");

    ForwardPeer late(f->actualPort(), "anyone?");
    EXPECT_TRUE(spinUntil([&] { return late.socket.state() == QAbstractSocket::UnconnectedState; }, 10000));
    EXPECT_TRUE(late.received.isEmpty());
}

} // namespace

} // namespace ssh_port_forward_test

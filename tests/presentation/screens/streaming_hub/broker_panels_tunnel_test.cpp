#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "domain/services/ssh/ssh_test_env.h"
#include "domain/services/ssh/ssh_tunnel.h"
#include "presentation/screens/streaming_hub/mqtt_panel.h"
#include "presentation/screens/streaming_hub/nats_panel.h"
#include "presentation/screens/streaming_hub/rabbit_panel.h"
#include "presentation/screens/streaming_hub/redis_streams_panel.h"
#include "support/await.h"

namespace broker_panels_tunnel_test {

namespace {

using namespace StreamingHub;
using testawait::await;

template <typename P> QString lastLine(const P &p) { return p.log().logs().value(p.log().logs().size() - 1); }

// The four panels through the harness sshd, as an "SSH Only" profile named "Harness".
class BrokersThroughSsh : public sshtest::SshServerTest {
protected:
    void SetUp() override {
        SshServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        useAsApplicationDefaults();
        ConnectionProfile p(QStringLiteral("harness"), QStringLiteral("Harness"), EngineNames::sshOnly, server.host, server.port, server.user,
                            server.password);
        if (server.password.isEmpty()) p.sshPrivateKey = server.extra;
        p.useSshKey = server.password.isEmpty();
        harness = p;
    }
    template <typename P> void through(P &panel) {
        panel.attach();
        panel.tunnelChoice().setSshProfile(*harness);
    }
    std::optional<ConnectionProfile> harness;
};

} // namespace

TEST_F(BrokersThroughSsh, MqttTlsIsCheckedAgainstTheTypedHostWhileTheClientDialsTheTunnel) {
    WF_REQUIRE_SERVER(tls, "MOSQUITTO_TLS");
    MqttPanelOptions o;
    o.extraCaFile = tls.extra;
    o.attempts = 1;
    MqttPanel p(o);
    through(p);
    p.hostCtrl()->setText(QStringLiteral("localhost"));
    p.portCtrl()->setText(QString::number(tls.port));
    p.setTls(true);
    await(p.connectNow(), 40000);
    ASSERT_TRUE(p.isConnected()) << lastLine(p).toStdString();
    ASSERT_NE(p.tunnelChoice().tunnel(), nullptr);
    const int local = p.tunnelChoice().tunnel()->localPort();
    EXPECT_EQ(p.lastEndpoint(), qMakePair(QStringLiteral("127.0.0.1"), local));
    EXPECT_EQ(lastLine(p), QStringLiteral("← connected ke localhost:") + QString::number(local));
    p.disconnectNow();
    EXPECT_EQ(p.tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(BrokersThroughSsh, NatsConnectLineCarriesTheSshSuffix) {
    WF_REQUIRE_SERVER(nats, "NATS");
    NatsPanel p;
    through(p);
    p.hostCtrl()->setText(nats.host);
    p.portCtrl()->setText(QString::number(nats.port));
    await(p.connectNow(), 40000);
    ASSERT_TRUE(p.isConnected()) << lastLine(p).toStdString();
    EXPECT_EQ(lastLine(p), QStringLiteral("← connected ke ") + nats.host + QLatin1Char(':') + QString::number(nats.port) + QStringLiteral(" (via SSH Harness)"));
    await(p.disconnectNow(), 20000);
    EXPECT_EQ(p.tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(BrokersThroughSsh, RabbitConnectLineCarriesTheSshSuffixAndDisconnectWaitsForTheTunnel) {
    WF_REQUIRE_SERVER(rabbit, "RABBITMQ");
    RabbitPanel p;
    through(p);
    p.hostCtrl()->setText(rabbit.host);
    p.portCtrl()->setText(QString::number(rabbit.port));
    p.passCtrl()->setText(rabbit.password);
    await(p.connectNow(), 40000);
    ASSERT_TRUE(p.isConnected()) << lastLine(p).toStdString();
    EXPECT_EQ(lastLine(p), QStringLiteral("← connected ke ") + rabbit.host + QLatin1Char(':') + QString::number(rabbit.port) +
                               QStringLiteral(" (vhost /) (via SSH Harness)"));
    await(p.disconnectNow(), 20000);
    EXPECT_EQ(lastLine(p), QStringLiteral("✖ disconnected"));
    EXPECT_EQ(p.tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(BrokersThroughSsh, RedisConnectLineCarriesTheSshSuffixAndDisposeClosesTheTunnel) {
    WF_REQUIRE_SERVER(redis, "REDIS_STREAMS");
    RedisStreamsPanel p;
    through(p);
    p.hostCtrl()->setText(redis.host);
    p.portCtrl()->setText(QString::number(redis.port));
    p.passCtrl()->setText(redis.password);
    await(p.connectNow(), 40000);
    ASSERT_TRUE(p.isConnected()) << lastLine(p).toStdString();
    EXPECT_EQ(lastLine(p), QStringLiteral("← connected ke ") + redis.host + QLatin1Char(':') + QString::number(redis.port) + QStringLiteral(" (via SSH Harness)"));
    p.dispose();
    EXPECT_EQ(p.tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

} // namespace broker_panels_tunnel_test

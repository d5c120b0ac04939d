#include <gtest/gtest.h>

#include <QLineEdit>
#include <memory>

#include "domain/services/ssh/ssh_tunnel.h"
#include "presentation/screens/streaming_hub/mqtt_panel.h"
#include "presentation/screens/streaming_hub/nats_panel.h"
#include "presentation/screens/streaming_hub/panel_checks.h"
#include "presentation/screens/streaming_hub/rabbit_panel.h"
#include "presentation/screens/streaming_hub/redis_streams_panel.h"
#include "presentation/screens/streaming_hub/ssh_harness.h"
#include "support/await.h"

namespace broker_panels_tunnel_test {

namespace {

using namespace StreamingHub;
using panelchecks::lastLine;
using testawait::await;

// The four panels through the harness sshd.
class BrokersThroughSsh : public sshharness::ThroughSshTest {
protected:
    template <typename P> void through(P &panel) {
        panel.attach();
        panel.tunnelChoice().setSshProfile(*harness);
    }
    // Connects `panel` to `server` through the tunnel: the connect line names the server as
    // typed, then `detail`, then the SSH suffix.
    template <typename P> void connectsThrough(P &panel, const testenv::Server &server, const QString &detail = {}) {
        through(panel);
        panelchecks::pointAt(panel, server);
        await(panel.connectNow(), 40000);
        ASSERT_TRUE(panel.isConnected()) << lastLine(panel).toStdString();
        EXPECT_EQ(lastLine(panel), QStringLiteral("← connected ke ") + server.host + QLatin1Char(':') +
                                       QString::number(server.port) + detail + QStringLiteral(" (via SSH Harness)"));
    }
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
    ASSERT_NO_FATAL_FAILURE(connectsThrough(p, nats));
    await(p.disconnectNow(), 20000);
    EXPECT_EQ(p.tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(BrokersThroughSsh, RabbitConnectLineCarriesTheSshSuffixAndDisconnectWaitsForTheTunnel) {
    WF_REQUIRE_SERVER(rabbit, "RABBITMQ");
    RabbitPanel p;
    p.passCtrl()->setText(rabbit.password);
    ASSERT_NO_FATAL_FAILURE(connectsThrough(p, rabbit, QStringLiteral(" (vhost /)")));
    await(p.disconnectNow(), 20000);
    EXPECT_EQ(lastLine(p), QStringLiteral("✖ disconnected"));
    EXPECT_EQ(p.tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(BrokersThroughSsh, RedisConnectLineCarriesTheSshSuffixAndDisposeClosesTheTunnel) {
    WF_REQUIRE_SERVER(redis, "REDIS_STREAMS");
    RedisStreamsPanel p;
    p.passCtrl()->setText(redis.password);
    ASSERT_NO_FATAL_FAILURE(connectsThrough(p, redis));
    p.dispose();
    EXPECT_EQ(p.tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

} // namespace broker_panels_tunnel_test

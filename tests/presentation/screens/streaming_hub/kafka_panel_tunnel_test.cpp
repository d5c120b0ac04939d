#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>
#include <memory>

#include "domain/services/ssh/ssh_tunnel.h"
#include "presentation/screens/streaming_hub/hub_fakes.h"
#include "presentation/screens/streaming_hub/kafka_panel.h"
#include "presentation/screens/streaming_hub/panel_checks.h"
#include "presentation/screens/streaming_hub/ssh_harness.h"
#include "support/await.h"
#include "support/loopback_peers.h"

namespace kafka_panel_tunnel_test {

namespace {

using namespace StreamingHub;
using namespace hubfakes;
using panelchecks::lastLine;
using testawait::await;

// The Kafka panel through the harness sshd, with a known-hosts store of the test's own that
// accepts the server's key.
class KafkaThroughSsh : public sshharness::ThroughSshTest {
protected:
    std::unique_ptr<KafkaPanel> panel(KafkaPanelOptions options = {}) {
        auto p = std::make_unique<KafkaPanel>(std::move(options));
        p->attach();
        p->tunnelChoice().setSshProfile(*harness);
        return p;
    }
};

TEST_F(KafkaThroughSsh, NativeConnectGoesThroughTheTunnelAndDisconnectClosesIt) {
    KafkaBrokerFake fake({answer(metadataBody({{1, "b1", 9092}}, 1, {{"orders", 2}}))});
    auto p = panel();
    p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    p->portCtrl()->setText(QString::number(fake.port()));
    await(p->connectNow(), 40000);
    ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    EXPECT_EQ(p->log().logs().first(), QStringLiteral("← Native OK — 1 broker, 1 topik (controller 1) (via SSH Harness)"));
    ASSERT_NE(p->tunnelChoice().tunnel(), nullptr);
    const int local = p->tunnelChoice().tunnel()->localPort();
    EXPECT_EQ(p->client()->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(p->client()->port(), local);
    EXPECT_NE(local, fake.port());
    EXPECT_EQ(p->client()->tlsPeerName(), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(p->tunnelChoice().enabled());

    await(p->disconnectNow(), 20000);
    EXPECT_EQ(p->tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
    EXPECT_TRUE(p->tunnelChoice().sshProfile().has_value()); // the choice stays for the next connect
}

TEST_F(KafkaThroughSsh, ATunnelThatEndsUnderTheConnectionLeavesThePanelDisconnected) {
    KafkaBrokerFake fake({answer(metadataBody({{1, "b1", 9092}}, 1, {})), answer(metadataBody({{1, "b1", 9092}}, 1, {}))});
    auto p = panel();
    p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    p->portCtrl()->setText(QString::number(fake.port()));
    await(p->connectNow(), 40000);
    ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    (void)p->tunnelChoice().tunnel()->close(); // the SSH side goes away
    ASSERT_TRUE(testawait::spinUntil([&] { return !p->isConnected(); }, 15000));
    EXPECT_EQ(lastLine(*p), QStringLiteral("✖ Koneksi ditutup broker."));
    EXPECT_EQ(p->tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(p->tunnelChoice().enabled());
    await(p->connectNow(), 40000); // Connect opens a new tunnel
    EXPECT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    await(p->disconnectNow(), 20000);
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(KafkaThroughSsh, AConnectThatFailsClosesTheTunnelItOpened) {
    auto p = panel(KafkaPanelOptions{{}, {}, KafkaLimits{3000, 3000}, {}});
    p->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    p->portCtrl()->setText(QString::number(testpeers::closedPort()));
    await(p->connectNow(), 40000);
    EXPECT_FALSE(p->isConnected());
    EXPECT_TRUE(lastLine(*p).startsWith(QStringLiteral("✖ "))) << lastLine(*p).toStdString();
    EXPECT_EQ(p->tunnelChoice().tunnel(), nullptr);
    EXPECT_TRUE(serverSessionsBecome(0));
}

TEST_F(KafkaThroughSsh, TlsThroughTheTunnelIsCheckedAgainstTheTypedHost) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    // The typed host is what the SSH server dials; the certificate names only it.
    const std::optional<KafkaTestTls> tls = makeKafkaTestTls(dir.path(), QStringLiteral("localhost"), &error);
    ASSERT_TRUE(tls) << error.toStdString();
    KafkaBrokerFake fake({answer(metadataBody({{1, "b1", 9092}}, 1, {}))}, tls->server);
    auto p = panel(KafkaPanelOptions{{}, {tls->ca}, {}, {}});
    p->hostCtrl()->setText(QStringLiteral("localhost"));
    p->portCtrl()->setText(QString::number(fake.port()));
    p->setTls(true);
    await(p->connectNow(), 40000);
    ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
    EXPECT_EQ(p->log().logs().first(), QStringLiteral("← Native OK — 1 broker, 0 topik (controller 1) [TLS] (via SSH Harness)"));
    EXPECT_EQ(p->client()->host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(p->client()->tlsPeerName(), QStringLiteral("localhost"));
    await(p->disconnectNow(), 20000);
}

TEST_F(KafkaThroughSsh, RestThroughTheTunnelRewritesTheConsumerAddressAndNamesTheProxy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const std::optional<KafkaTestTls> tls = makeKafkaTestTls(dir.path(), QStringLiteral("localhost"), &error);
    ASSERT_TRUE(tls) << error.toStdString();
    for (const bool https : {false, true}) {
        SCOPED_TRACE(https ? "https" : "http");
        RestProxyFake proxy(https ? std::optional<QSslConfiguration>(tls->server) : std::nullopt);
        proxy.baseUriAuthority = QStringLiteral("rest-proxy.internal:8082"); // an address only the proxy's side knows
        proxy.user = QStringLiteral("carol");
        proxy.password = QStringLiteral("pw");
        auto p = panel(KafkaPanelOptions{{}, {tls->ca}, {}, KafkaRestLimits{10000, 10000}});
        p->setRestMode(true);
        const QString typed = QStringLiteral("%1://localhost:%2").arg(https ? "https" : "http").arg(proxy.server->port());
        p->restUrlCtrl()->setText(typed + "/");
        p->userCtrl()->setText(QStringLiteral("carol"));
        p->passCtrl()->setText(QStringLiteral("pw"));
        await(p->connectNow(), 40000);
        ASSERT_TRUE(p->isConnected()) << lastLine(*p).toStdString();
        EXPECT_EQ(lastLine(*p), QStringLiteral("← REST Proxy OK — 2 topik (via SSH Harness)"));
        const int local = p->tunnelChoice().tunnel()->localPort();
        EXPECT_EQ(p->restBase(), QStringLiteral("%1://127.0.0.1:%2").arg(https ? "https" : "http").arg(local));

        await(p->consume(), 20000);
        EXPECT_EQ(lastLine(*p), QStringLiteral("← (poll: belum ada record baru)"));
        EXPECT_EQ(p->consumerBaseUri(),
                  QStringLiteral("%1://127.0.0.1:%2/consumers/wrenfold-consumer/instances/i1").arg(https ? "https" : "http").arg(local));
        await(p->refreshTopics(), 20000);
        EXPECT_EQ(lastLine(*p), QStringLiteral("← REST Proxy OK — 2 topik (via SSH Harness)"));
        EXPECT_EQ(p->tunnelChoice().tunnel()->localPort(), local); // a refresh keeps the tunnel

        await(p->disconnectNow(), 20000);
        ASSERT_TRUE(testawait::spinUntil([&] { return proxy.requestsTo("DELETE", "/consumers/").size() == 1; }, 15000));
        // Every request through the tunnel names the proxy as typed.
        for (const HttpExchange &e : proxy.requests()) {
            SCOPED_TRACE(e.method.toStdString() + " " + e.path.toStdString());
            EXPECT_EQ(e.header("Host"), QStringLiteral("localhost:%1").arg(proxy.server->port()).toUtf8());
            EXPECT_EQ(e.header("Authorization"), KafkaRest::basicAuth("carol", "pw"));
        }
        EXPECT_EQ(proxy.requestsTo("POST", "/consumers/wrenfold-consumer/instances/i1/subscription").size(), 1);
        EXPECT_TRUE(serverSessionsBecome(0));
    }
}

} // namespace

} // namespace kafka_panel_tunnel_test

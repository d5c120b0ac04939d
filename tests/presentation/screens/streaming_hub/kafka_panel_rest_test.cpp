#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/l10n/app_strings.h"
#include "domain/services/ssh/ssh_test_env.h"
#include "presentation/screens/streaming_hub/hub_fakes.h"
#include "presentation/screens/streaming_hub/kafka_panel.h"
#include "support/await.h"
#include "support/loopback_peers.h"

namespace kafka_panel_rest_test {

namespace {

using namespace StreamingHub;
using namespace hubfakes;
using testawait::await;
using testawait::spinUntil;

struct RestPanel {
    RestPanel(const QString &url, KafkaPanelOptions options = {}) : panel(std::move(options)) {
        panel.attach();
        panel.setRestMode(true);
        panel.restUrlCtrl()->setText(url);
    }
    void act(QFuture<void> f) { await(f, 20000); }
    QString lastLine() const { return panel.log().logs().value(panel.log().logs().size() - 1); }
    KafkaPanel panel;
};

TEST(KafkaRestPanel, ThePortFollowsTheSchemeUnlessTheUrlNamesOne) {
    const struct {
        QString url;
        int port;
    } cases[] = {
        {QStringLiteral("https://127.0.0.1"), 443},
        {QStringLiteral("http://127.0.0.1/"), 80},
        {QStringLiteral(" http://127.0.0.1:8082 "), 8082},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        RestPanel p(c.url, KafkaPanelOptions{{}, {}, {}, KafkaRestLimits{2000, 2000}});
        p.act(p.panel.connectNow());
        EXPECT_EQ(p.panel.lastEndpoint(), qMakePair(QStringLiteral("127.0.0.1"), c.port));
    }
}

TEST(KafkaRestPanel, ConnectNeedsTheProxysAuthAndRefreshConnectsAgain) {
    RestProxyFake proxy;
    proxy.user = QStringLiteral("alice");
    proxy.password = QStringLiteral(" pw");
    RestPanel p(proxy.url() + "/");
    p.act(p.panel.connectNow());
    EXPECT_EQ(p.lastLine(), QStringLiteral(R"(✖ REST 401: {"error_code":40101,"message":"Unauthorized"})"));
    EXPECT_FALSE(p.panel.isConnected());
    EXPECT_FALSE(proxy.requests().first().hasHeader("Authorization"));

    p.panel.userCtrl()->setText(QStringLiteral(" alice "));
    p.panel.passCtrl()->setText(QStringLiteral(" pw"));
    p.act(p.panel.connectNow());
    EXPECT_EQ(p.lastLine(), QStringLiteral("← REST Proxy OK — 2 topik"));
    ASSERT_TRUE(p.panel.isConnected());
    EXPECT_EQ(p.panel.topics().size(), 2);
    EXPECT_TRUE(p.panel.topics().first().partitions.isEmpty());
    EXPECT_EQ(p.panel.topicChips().first()->text(), QStringLiteral("orders"));
    EXPECT_TRUE(p.panel.produceSection()->isVisibleTo(&p.panel));

    proxy.topics << QStringLiteral("audit");
    p.act(p.panel.refreshTopics());
    EXPECT_EQ(p.lastLine(), QStringLiteral("← REST Proxy OK — 3 topik"));
    EXPECT_EQ(proxy.requestsTo("GET", "/topics").size(), 3);
}

TEST(KafkaRestPanel, AnAnswerWithoutTheExpectedJsonIsNamed) {
    RestProxyFake proxy;
    proxy.topicsAnswer = HttpAnswer{200, R"({"topics":["a"]})"};
    RestPanel p(proxy.url());
    p.act(p.panel.connectNow());
    EXPECT_EQ(p.lastLine(), QStringLiteral("✖ ") + tr_("stream_rest_no_topic_list"));
    EXPECT_FALSE(p.panel.isConnected());
}

TEST(KafkaRestPanel, ProduceSendsJsonValuesAsJsonAndOtherTextAsAString) {
    RestProxyFake proxy;
    RestPanel p(proxy.url());
    p.act(p.panel.connectNow());
    ASSERT_TRUE(p.panel.isConnected());
    const struct {
        const char *key;
        const char *value;
        QByteArray body;
    } cases[] = {
        {"", "not json", R"({"records":[{"value":"not json"}]})"},
        {" k1 ", "42", R"({"records":[{"key":"k1","value":42}]})"},
    };
    p.panel.topicCtrl()->setText(QStringLiteral(" orders "));
    p.panel.partitionCtrl()->setText(QStringLiteral("3")); // no part in REST mode
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        p.panel.keyCtrl()->setText(QString::fromUtf8(c.key));
        p.panel.valueCtrl()->setText(QString::fromUtf8(c.value));
        p.act(p.panel.produce());
        const HttpExchange sent = proxy.requestsTo("POST", "/topics/").last();
        EXPECT_EQ(sent.path, QStringLiteral("/topics/orders"));
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.header("Content-Type"), "application/vnd.kafka.json.v2+json");
        EXPECT_FALSE(sent.hasHeader("Authorization"));
    }
    EXPECT_EQ(p.panel.log().logs().mid(1), (QStringList{"→ produced ke orders — offset 41", "→ produced ke orders — offset 42"}));
}

TEST(KafkaRestPanel, TheConsumerIsMadeOnceAndDeletedWithItsAuth) {
    RestProxyFake proxy;
    proxy.user = QStringLiteral("bob");
    proxy.password = QStringLiteral("pw");
    auto owner = std::make_unique<RestPanel>(proxy.url());
    RestPanel &p = *owner;
    p.panel.userCtrl()->setText(QStringLiteral("bob"));
    p.panel.passCtrl()->setText(QStringLiteral("pw"));
    p.act(p.panel.connectNow());
    ASSERT_TRUE(p.panel.isConnected());
    EXPECT_TRUE(p.panel.groupCtrl()->isVisibleTo(&p.panel));

    p.panel.topicCtrl()->setText(QStringLiteral("orders"));
    p.panel.groupCtrl()->setText(QStringLiteral(" g1 "));
    p.act(p.panel.consume());
    proxy.records = Json::parse(R"([{"topic":"orders","key":null,"value":{"hello":"world"},"partition":0,"offset":7},
                                   {"topic":"orders","key":"k","value":"plain","partition":1,"offset":8}])");
    p.panel.topicCtrl()->setText(QStringLiteral("payments")); // takes effect only after a disconnect
    p.act(p.panel.consume());
    EXPECT_EQ(p.panel.log().logs().mid(1),
              (QStringList{"← subscribe orders (group g1)", "← (poll: belum ada record baru)", R"(← [0@7] {"hello":"world"})",
                           R"(← [1@8] "plain")"}));
    EXPECT_EQ(proxy.consumersCreated, 1);
    EXPECT_EQ(proxy.subscriptions, QStringList{"orders"});
    const HttpExchange created = proxy.requestsTo("POST", "/consumers/g1").first();
    EXPECT_EQ(created.path, QStringLiteral("/consumers/g1"));
    EXPECT_EQ(created.body, R"({"format":"json","auto.offset.reset":"earliest"})");
    EXPECT_EQ(created.header("Content-Type"), "application/vnd.kafka.v2+json");
    const QList<HttpExchange> polls = proxy.requestsTo("GET", "/consumers/g1/instances/i1/records");
    ASSERT_EQ(polls.size(), 2);
    EXPECT_EQ(polls.first().header("Accept"), "application/vnd.kafka.json.v2+json");
    EXPECT_EQ(polls.first().header("Authorization"), KafkaRest::basicAuth("bob", "pw"));

    // Disconnect deletes the instance, with the auth header, and a new one follows.
    p.act(p.panel.disconnectNow());
    EXPECT_EQ(p.lastLine(), QStringLiteral("✖ disconnected"));
    ASSERT_TRUE(spinUntil([&] { return proxy.requestsTo("DELETE", "/consumers/").size() == 1; }, 10000));
    const HttpExchange deleted = proxy.requestsTo("DELETE", "/consumers/").first();
    EXPECT_EQ(deleted.path, QStringLiteral("/consumers/g1/instances/i1"));
    EXPECT_EQ(deleted.header("Accept"), "application/vnd.kafka.v2+json");
    EXPECT_EQ(deleted.header("Authorization"), KafkaRest::basicAuth("bob", "pw"));
    EXPECT_EQ(p.panel.consumerBaseUri(), std::nullopt);

    // The panel going deletes the instance of the next session too.
    p.act(p.panel.connectNow());
    p.act(p.panel.consume());
    EXPECT_EQ(proxy.subscriptions, (QStringList{"orders", "payments"}));
    owner.reset();
    ASSERT_TRUE(spinUntil([&] { return proxy.requestsTo("DELETE", "/consumers/").size() == 2; }, 10000));
    const HttpExchange last = proxy.requestsTo("DELETE", "/consumers/").last();
    EXPECT_EQ(last.path, QStringLiteral("/consumers/g1/instances/i2"));
    EXPECT_EQ(last.header("Authorization"), KafkaRest::basicAuth("bob", "pw"));
}

TEST(KafkaRestPanel, HttpsIsVerifiedAgainstTheSystemRootsAndAddedOnes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const std::optional<LoopbackTls> tls = makeLoopbackTls(dir.path(), &error);
    ASSERT_TRUE(tls) << error.toStdString();
    RestProxyFake proxy(tls->server);
    ASSERT_TRUE(proxy.url().startsWith("https://"));
    {
        RestPanel untrusted(proxy.url());
        untrusted.act(untrusted.panel.connectNow());
        EXPECT_FALSE(untrusted.panel.isConnected());
        EXPECT_TRUE(untrusted.lastLine().startsWith(QStringLiteral("✖ "))) << untrusted.lastLine().toStdString();
    }
    RestPanel trusted(proxy.url(), KafkaPanelOptions{{}, {tls->certificate}, {}, {}});
    trusted.act(trusted.panel.connectNow());
    EXPECT_EQ(trusted.lastLine(), QStringLiteral("← REST Proxy OK — 2 topik"));
}

TEST(KafkaRestPanel, AProxyThatNeverAcceptsOrNeverAnswersFailsAtItsLimit) {
    sshtest::FullBacklogListener neverAccepts;
    LoopbackHttpServer neverAnswers([](const HttpExchange &) { return HttpAnswer{200, "[]", "application/json", true}; });
    const struct {
        const char *name;
        QString url;
        KafkaRestLimits limits;
        QString line;
    } cases[] = {
        {"never accepts", QStringLiteral("http://127.0.0.1:%1").arg(neverAccepts.port()), {600, 5000},
         QStringLiteral("✖ ") + tr_("stream_rest_connect_timeout")},
        {"never answers", neverAnswers.baseUrl(), {5000, 600}, QStringLiteral("✖ ") + tr_("stream_rest_idle_timeout")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        RestPanel p(c.url, KafkaPanelOptions{{}, {}, {}, c.limits});
        QElapsedTimer clock;
        clock.start();
        p.act(p.panel.connectNow());
        EXPECT_EQ(p.lastLine(), c.line);
        EXPECT_LT(clock.elapsed(), 8000);
    }
}

TEST(KafkaRestPanel, DisconnectCancelsAConnectUnderWayInEitherMode) {
    sshtest::FullBacklogListener neverAccepts;
    for (const bool rest : {false, true}) {
        SCOPED_TRACE(rest ? "REST" : "native");
        RestPanel p(QStringLiteral("http://127.0.0.1:%1").arg(neverAccepts.port()));
        p.panel.setRestMode(rest);
        p.panel.hostCtrl()->setText(QStringLiteral("127.0.0.1"));
        p.panel.portCtrl()->setText(QString::number(neverAccepts.port()));
        QElapsedTimer clock;
        clock.start();
        QFuture<void> connecting = p.panel.connectNow();
        ASSERT_TRUE(p.panel.isBusy());
        EXPECT_EQ(p.panel.connectButton()->text(), tr_("stream_connecting"));
        EXPECT_FALSE(p.panel.connectButton()->isEnabled());
        EXPECT_TRUE(p.panel.disconnectButton()->isVisibleTo(&p.panel));
        QTest::qWait(100);
        p.act(p.panel.disconnectNow());
        p.act(connecting);
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(p.panel.isConnected());
        EXPECT_FALSE(p.panel.isBusy());
        EXPECT_FALSE(p.panel.disconnectButton()->isVisibleTo(&p.panel));
        const QString cancelled = rest ? tr_("stream_rest_cancelled") : QStringLiteral("Koneksi ditutup broker.");
        EXPECT_TRUE(p.panel.log().logs().contains(QStringLiteral("✖ ") + cancelled)) << p.panel.log().logs().join('|').toStdString();
        EXPECT_TRUE(p.panel.log().logs().contains(QStringLiteral("✖ disconnected")));
    }
}

} // namespace

} // namespace kafka_panel_rest_test

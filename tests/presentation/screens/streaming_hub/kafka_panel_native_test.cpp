#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "domain/services/streaming/kafka_native/kafka_wire.h"
#include "presentation/screens/streaming_hub/hub_fakes.h"
#include "presentation/screens/streaming_hub/kafka_panel.h"
#include "support/await.h"
#include "support/loopback_peers.h"

namespace kafka_panel_native_test {

namespace {

using namespace StreamingHub;
using namespace hubfakes;
using testawait::await;
using testawait::spinUntil;

const QByteArray kTwoBrokers = metadataBody({{1, "b1.internal", 9092}, {2, "b2.internal", 9093}}, 2, {{"orders", 3}, {"payments", 1}});

struct NativePanel {
    explicit NativePanel(const KafkaBrokerFake &fake, KafkaPanelOptions options = {}) : panel(std::move(options)) {
        panel.attach();
        panel.hostCtrl()->setText(QStringLiteral("127.0.0.1"));
        panel.portCtrl()->setText(QString::number(fake.port()));
    }
    void connect() { await(panel.connectNow(), 15000); }
    QString lastLine() const { return panel.log().logs().value(panel.log().logs().size() - 1); }
    KafkaPanel panel;
};

// The fields of a Produce v3 request the panel decides: partition and the record's key and value.
struct ProducedRecord {
    qint32 partition;
    std::optional<QString> key;
    QString value;
};
ProducedRecord producedOf(const KafkaRequest &r) {
    KafkaWire::Dec d(r.body);
    (void)d.str();   // transactional id
    (void)d.int16(); // acks
    (void)d.int32(); // timeout
    (void)d.int32(); // topics
    (void)d.str();
    (void)d.int32(); // partitions
    const qint32 partition = d.int32();
    const QByteArray batch = r.body.mid(d.pos() + 4);
    const QList<KafkaRecord> records = KafkaWire::_parseRecordBatches(batch);
    return {partition, records.value(0).key, records.value(0).value};
}

TEST(KafkaNative, ConnectLogsTheClusterWithItsOptions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const std::optional<KafkaTestTls> tls = makeKafkaTestTls(dir.path(), QStringLiteral("localhost"), &error);
    ASSERT_TRUE(tls) << error.toStdString();
    struct Case {
        const char *name;
        bool tls;
        QString user, password;
        QList<qint16> apiKeys;
        QByteArray auth; // the SASL message, when sent
        QString first;
    } cases[] = {
        {"plain", false, "", "", {3}, {}, "← Native OK — 2 broker, 2 topik (controller 2)"},
        {"blank user is no user", false, "  ", "pw", {3}, {}, "← Native OK — 2 broker, 2 topik (controller 2)"},
        {"TLS", true, "", "", {3}, {}, "← Native OK — 2 broker, 2 topik (controller 2) [TLS]"},
        {"SASL, user trimmed, password as typed", false, " alice ", " pw", {17, 36, 3}, QByteArray("\0alice\0 pw", 10),
         "← Native OK — 2 broker, 2 topik (controller 2) [SASL/PLAIN]"},
        {"SASL with an empty password", true, "alice", "", {17, 36, 3}, QByteArray("\0alice\0", 7),
         "← Native OK — 2 broker, 2 topik (controller 2) [TLS] [SASL/PLAIN]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool sasl = c.apiKeys.size() > 1;
        QList<KafkaStep> script;
        if (sasl) script << answer(saslHandshakeOk()) << answer(saslAuthenticateOk());
        script << answer(kTwoBrokers);
        KafkaBrokerFake fake(script, c.tls ? std::optional<QSslConfiguration>(tls->server) : std::nullopt);
        NativePanel p(fake, KafkaPanelOptions{{}, {tls->ca}, {}, {}});
        // Through TLS the name checked is the typed host; the certificate names no address.
        if (c.tls) p.panel.hostCtrl()->setText(QStringLiteral("localhost"));
        p.panel.setTls(c.tls);
        p.panel.userCtrl()->setText(c.user);
        p.panel.passCtrl()->setText(c.password);
        p.connect();
        ASSERT_TRUE(p.panel.isConnected()) << p.lastLine().toStdString();
        EXPECT_EQ(p.panel.log().logs(), (QStringList{c.first, "  broker 1: b1.internal:9092", "  broker 2: b2.internal:9093"}));
        QList<qint16> keys;
        for (const KafkaRequest &r : fake.requests) keys << r.apiKey;
        EXPECT_EQ(keys, c.apiKeys);
        if (sasl) {
            EXPECT_EQ(fake.requests.at(1).body, kafkafake::i32(qint32(c.auth.size())) + c.auth);
        }
        EXPECT_FALSE(p.panel.tlsChip()->isEnabled());
        EXPECT_FALSE(p.panel.nativeSegment()->isEnabled());
    }
}

TEST(KafkaNative, PortAndPartitionFallBackWhenTheyAreNoNumbers) {
    {
        KafkaBrokerFake unused;
        NativePanel p(unused, KafkaPanelOptions{{}, {}, KafkaLimits{2000, 2000}, {}});
        p.panel.portCtrl()->setText(QStringLiteral("90x2"));
        p.panel.hostCtrl()->setText(QStringLiteral(" 127.0.0.1 "));
        p.connect();
        EXPECT_EQ(p.panel.lastEndpoint(), qMakePair(QStringLiteral("127.0.0.1"), 9092));
    }
    KafkaBrokerFake fake({answer(kTwoBrokers), answer(produceAnswer(17)), answer(produceAnswer(18))});
    NativePanel p(fake);
    p.connect();
    p.panel.topicCtrl()->setText(QStringLiteral(" orders "));
    for (const auto &[partition, key, line] :
         {std::tuple{"two", "", "→ produced ke orders[0] — base offset 17"}, std::tuple{" 2 ", " k1 ", "→ produced ke orders[2] — base offset 18"}}) {
        SCOPED_TRACE(line);
        p.panel.partitionCtrl()->setText(QString::fromUtf8(partition));
        p.panel.keyCtrl()->setText(QString::fromUtf8(key));
        p.panel.valueCtrl()->setText(QStringLiteral(" not json "));
        await(p.panel.produce(), 15000);
        EXPECT_EQ(p.lastLine(), QString::fromUtf8(line));
    }
    ASSERT_EQ(fake.requests.size(), 3);
    const ProducedRecord noKey = producedOf(fake.requests.at(1)), withKey = producedOf(fake.requests.at(2));
    EXPECT_EQ(noKey.partition, 0);
    EXPECT_EQ(noKey.key, std::nullopt);
    EXPECT_EQ(noKey.value, QStringLiteral(" not json "));
    EXPECT_EQ(withKey.partition, 2);
    EXPECT_EQ(withKey.key, QStringLiteral("k1"));
}

TEST(KafkaNative, RefreshAndConsumeFromTheEarliestOffset) {
    KafkaBrokerFake fake({answer(kTwoBrokers), answer(metadataBody({}, 1, manyTopics(3))), answer(listOffsetsAnswer(0)),
                          answer(fetchAnswer(0, 0)), answer(listOffsetsAnswer(5)), answer(fetchAnswer(5, 120))});
    NativePanel p(fake);
    p.connect();
    await(p.panel.refreshTopics(), 15000);
    EXPECT_EQ(p.lastLine(), QStringLiteral("← refresh: 3 topik"));
    EXPECT_EQ(p.panel.topics().size(), 3);

    await(p.panel.consume(), 15000);
    EXPECT_EQ(p.lastLine(), QStringLiteral("← (fetch dari earliest=0: kosong)"));

    const qsizetype before = p.panel.log().logs().size();
    await(p.panel.consume(), 15000);
    const QStringList shown = p.panel.log().logs().mid(before);
    ASSERT_EQ(shown.size(), 50);
    EXPECT_EQ(shown.at(0), QStringLiteral("← [0@5] v5"));
    EXPECT_EQ(shown.at(1), QStringLiteral("← [0@6] key=k6 v6"));
    EXPECT_EQ(shown.last(), QStringLiteral("← [0@54] key=k54 v54"));
    // The fetch starts at the earliest offset ListOffsets gave.
    KafkaWire::Dec fetch(fake.requests.last().body);
    EXPECT_EQ(fake.requests.last().apiKey, 1);
    fetch.skip(4 + 4 + 4 + 4 + 1 + 4);
    (void)fetch.str();
    fetch.skip(4 + 4);
    EXPECT_EQ(fetch.int64(), 5);
}

TEST(KafkaNative, ManyTopicsShowSixtyChipsWithTheirPartitions) {
    KafkaBrokerFake fake({answer(metadataBody({{1, "b", 9092}}, 1, manyTopics(75)))});
    NativePanel p(fake);
    p.connect();
    EXPECT_TRUE(p.panel.topicsLabel()->text().endsWith(QStringLiteral(" (75)")));
    EXPECT_TRUE(p.panel.topicsLabel()->text().startsWith(tr_("stream_topics_label")));
    QTest::qWait(10);
    const QList<QPushButton *> chips = p.panel.topicChips();
    ASSERT_EQ(chips.size(), 60);
    EXPECT_EQ(chips.first()->text(), QStringLiteral("t00 · 1p"));
    EXPECT_EQ(chips.last()->text(), QStringLiteral("t59 · 1p"));
    chips.at(7)->click();
    EXPECT_EQ(p.panel.topicCtrl()->text(), QStringLiteral("t07"));
}

TEST(KafkaNative, DisconnectDuringARequestLogsTheClientsError) {
    KafkaBrokerFake fake({answer(kTwoBrokers), silence()});
    NativePanel p(fake);
    p.connect();
    QFuture<void> waiting = p.panel.produce();
    ASSERT_TRUE(spinUntil([&] { return fake.requests.size() == 2; }, 5000));
    EXPECT_TRUE(p.panel.isBusy());
    EXPECT_FALSE(p.panel.produceButton()->isEnabled());
    EXPECT_TRUE(p.panel.disconnectButton()->isEnabled());
    await(p.panel.disconnectNow(), 15000);
    await(waiting, 15000);
    EXPECT_TRUE(p.panel.log().logs().contains(QStringLiteral("✖ Koneksi ditutup broker.")));
    EXPECT_TRUE(p.panel.log().logs().contains(QStringLiteral("✖ disconnected")));
    EXPECT_FALSE(p.panel.isConnected());
    EXPECT_FALSE(p.panel.isBusy());
    EXPECT_TRUE(p.panel.topics().isEmpty());
    EXPECT_TRUE(p.panel.nativeSegment()->isEnabled());
}

TEST(KafkaNative, ABrokerThatHangsUpLeavesThePanelReadyToConnectAgain) {
    KafkaBrokerFake fake({answer(kTwoBrokers), answer(kTwoBrokers)});
    NativePanel p(fake);
    p.connect();
    ASSERT_TRUE(p.panel.isConnected());
    fake.hangUpAll();
    ASSERT_TRUE(spinUntil([&] { return !p.panel.isConnected(); }, 5000));
    EXPECT_EQ(p.lastLine(), QStringLiteral("✖ Koneksi ditutup broker."));
    EXPECT_EQ(p.panel.client(), nullptr);
    EXPECT_TRUE(p.panel.connectButton()->isVisible() || !p.panel.isVisible());
    EXPECT_TRUE(p.panel.connectButton()->isEnabled());
    p.connect();
    EXPECT_TRUE(p.panel.isConnected());
    EXPECT_EQ(fake.connections, 2);
}

TEST(KafkaNative, AFailedConnectKeepsNoClientAndSaysWhy) {
    KafkaBrokerFake unused;
    NativePanel p(unused);
    p.panel.portCtrl()->setText(QString::number(testpeers::closedPort()));
    p.connect();
    EXPECT_FALSE(p.panel.isConnected());
    EXPECT_EQ(p.panel.client(), nullptr);
    EXPECT_TRUE(p.lastLine().startsWith(QStringLiteral("✖ "))) << p.lastLine().toStdString();
    EXPECT_GT(p.lastLine().size(), 2);
    EXPECT_FALSE(p.panel.isBusy());
    EXPECT_EQ(p.panel.connectButton()->text(), QStringLiteral("Connect"));
}

TEST(KafkaNative, AValueTypedAndNotProducedIsUnsavedWork) {
    KafkaBrokerFake fake({answer(kTwoBrokers), answer(produceAnswer(3))});
    NativePanel p(fake);
    EXPECT_FALSE(p.panel.hasUnsavedChanges());
    p.connect();
    p.panel.valueCtrl()->setText(QStringLiteral("draft"));
    EXPECT_TRUE(p.panel.hasUnsavedChanges());
    EXPECT_TRUE(await(p.panel.saveUnsavedChanges(), 15000));
    EXPECT_FALSE(p.panel.hasUnsavedChanges());
    EXPECT_EQ(producedOf(fake.requests.last()).value, QStringLiteral("draft"));
    p.panel.valueCtrl()->setText(QStringLiteral("another"));
    p.panel.discardUnsavedChanges();
    EXPECT_EQ(p.panel.valueCtrl()->text(), QStringLiteral("draft"));
}

} // namespace

} // namespace kafka_panel_native_test

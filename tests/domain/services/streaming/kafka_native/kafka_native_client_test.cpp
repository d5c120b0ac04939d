#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QSslError>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "core/l10n/app_strings.h"
#include "domain/services/streaming/kafka_native/kafka_native_client.h"
#include "support/await.h"
#include "support/kafka_broker_fake.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace kafka_native_client_test {

namespace {

using namespace kafkafake;
using testawait::await;
using testawait::failureOf;

const QString kNotConnected = QStringLiteral("Belum terkoneksi.");
const QString kTimeout = QStringLiteral("Timeout menunggu respons broker.");
const QString kClosed = QStringLiteral("Koneksi ditutup broker.");

QString text(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

// Metadata with no brokers and no topics, told apart by its controller id.
QByteArray metadataOf(qint32 controller) { return i32(0) + i32(controller) + i32(0); }

std::unique_ptr<KafkaNativeClient> clientOf(const KafkaBrokerFake &fake, KafkaLimits limits = {}) {
    auto client = std::make_unique<KafkaNativeClient>(QStringLiteral("127.0.0.1"), fake.port());
    client->setLimits(limits);
    return client;
}

// A client connected to the fake, without SASL.
std::unique_ptr<KafkaNativeClient> connectedTo(const KafkaBrokerFake &fake, KafkaLimits limits = {}) {
    auto client = clientOf(fake, limits);
    await(client->connect(), 10000);
    return client;
}

// One record of a magic-2 batch, written by hand.
struct TestRecord {
    qint64 offsetDelta = 0;
    std::optional<QByteArray> key;
    std::optional<QByteArray> value;
    QByteArray headers = QByteArray(1, '\0'); // header count 0
};

QByteArray zigzag(qint64 v) {
    quint64 u = (quint64(v) << 1) ^ quint64(v >> 63);
    QByteArray out;
    while (u > 127) {
        out.append(char((u & 0x7F) | 0x80));
        u >>= 7;
    }
    return out + char(u);
}

QByteArray recordBytes(const TestRecord &r) {
    QByteArray body = QByteArray(1, '\0') + zigzag(5) + zigzag(r.offsetDelta);
    body += r.key ? zigzag(r.key->size()) + *r.key : zigzag(-1);
    body += r.value ? zigzag(r.value->size()) + *r.value : zigzag(-1);
    body += r.headers;
    return zigzag(body.size()) + body;
}

QByteArray batchOf(qint64 base, const QList<TestRecord> &records, qint8 magic = 2, qint16 attributes = 0) {
    QByteArray rest = i32(-1) + i8(magic) + i32(0) + i16(attributes) + i32(0) + i64(0) + i64(0) + i64(-1) + i16(-1) + i32(-1) +
                      i32(qint32(records.size()));
    for (const TestRecord &r : records) rest += recordBytes(r);
    return i64(base) + i32(qint32(rest.size())) + rest;
}

// A Fetch v4 answer of one partition.
QByteArray fetchAnswer(const std::optional<QByteArray> &recordSet, qint16 error = 0, QList<qint64> aborted = {}) {
    QByteArray b = i32(0) + i32(1) + str("t") + i32(1) + i32(0) + i16(error) + i64(100) + i64(100);
    b += i32(qint32(aborted.size()));
    for (qint64 producer : aborted) b += i64(producer) + i64(0);
    b += recordSet ? i32(qint32(recordSet->size())) + *recordSet : i32(-1);
    return b;
}

QString recordsText(const QList<KafkaRecord> &records) {
    QStringList out;
    for (const KafkaRecord &r : records)
        out << QStringLiteral("%1:%2=%3").arg(r.offset).arg(r.key.value_or(QStringLiteral("<none>")), r.value);
    return out.join(QStringLiteral(" "));
}

TEST(KafkaClientBytes, NewClientSendsHeaderVersionOneAndCountsIds) {
    KafkaBrokerFake fake({answer(metadataOf(1)), answer(metadataOf(2))});
    auto client = connectedTo(fake);
    EXPECT_EQ(await(client->metadata()).controllerId, 1);
    EXPECT_EQ(await(client->metadata()).controllerId, 2);
    ASSERT_EQ(fake.requests.size(), 2);
    EXPECT_EQ(fake.received.left(26).toHex(),
              (i32(22) + i16(3) + i16(1) + i32(1) + i16(8) + QByteArray("wrenfold") + i32(-1)).toHex());
    for (int i = 0; i < 2; ++i) {
        const KafkaRequest &r = fake.requests.at(i);
        EXPECT_EQ(r.apiKey, 3);
        EXPECT_EQ(r.apiVersion, 1);
        EXPECT_EQ(r.correlationId, i + 1);
        EXPECT_EQ(r.clientId, QStringLiteral("wrenfold"));
        EXPECT_EQ(r.size, 22);
    }
}

TEST(KafkaClientBytes, SaslRequestsGoOutOnlyForAUser) {
    struct Case {
        const char *name;
        std::optional<QString> user;
        std::optional<QString> password;
        QList<qint16> apiKeys;
        QByteArray authBody;
    } cases[] = {
        {"no user", std::nullopt, QStringLiteral("pw"), {3}, {}},
        {"empty user", QString(), QStringLiteral("pw"), {3}, {}},
        {"user u without a password", QStringLiteral("u"), std::nullopt, {17, 36, 3}, i32(3) + QByteArray("\0u\0", 3)},
        {"user and password", QStringLiteral("ü"), QStringLiteral("pw"), {17, 36, 3}, i32(6) + QByteArray("\0\xc3\xbc\0pw", 6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool sasl = c.apiKeys.size() > 1;
        KafkaBrokerFake fake(sasl ? QList<KafkaStep>{answer(i16(0) + i32(1) + str("PLAIN")), answer(i16(0) + str(std::nullopt) + i64(0)),
                                                     answer(metadataOf(5))}
                                  : QList<KafkaStep>{answer(metadataOf(5))});
        KafkaNativeClient client(QStringLiteral("127.0.0.1"), fake.port(), false, c.user, c.password);
        ASSERT_EQ(failureOf(client.connect(), 10000), QString());
        EXPECT_EQ(await(client.metadata()).controllerId, 5);
        QList<qint16> keys;
        for (const KafkaRequest &r : fake.requests) keys << r.apiKey;
        EXPECT_EQ(keys, c.apiKeys);
        if (!sasl) continue;
        EXPECT_EQ(fake.requests.at(0).apiVersion, 1);
        EXPECT_EQ(fake.requests.at(0).body.toHex(), (i16(5) + QByteArray("PLAIN")).toHex());
        EXPECT_EQ(fake.requests.at(1).apiVersion, 1);
        EXPECT_EQ(fake.requests.at(1).body.toHex(), c.authBody.toHex());
    }
}

TEST(KafkaClientFraming, ResponsesReachTheirOwnRequests) {
    // Three reads of one frame: delivered once, whole.
    {
        KafkaBrokerFake fake;
        KafkaStep split = answer(i32(1) + i32(7) + str("h") + i32(9092) + str(std::nullopt) + i32(7) + i32(0));
        split.cuts = {3, 11};
        fake.append(split);
        fake.append(answer(metadataOf(8)));
        auto client = connectedTo(fake);
        const KafkaMetadata m = await(client->metadata());
        ASSERT_EQ(m.brokers.size(), 1);
        EXPECT_EQ(m.brokers.at(0).host, QStringLiteral("h"));
        EXPECT_EQ(m.controllerId, 7);
        EXPECT_EQ(await(client->metadata()).controllerId, 8);
    }
    // Two frames in one read: the second waits for the second request.
    {
        KafkaBrokerFake fake;
        KafkaStep both;
        both.frame = responseFrame(1, metadataOf(11)) + responseFrame(2, metadataOf(12));
        fake.append(both);
        fake.append(silence());
        auto client = connectedTo(fake);
        EXPECT_EQ(await(client->metadata()).controllerId, 11);
        EXPECT_EQ(await(client->metadata()).controllerId, 12);
    }
    // The late answer of a request that timed out is dropped, the next request gets its own.
    {
        KafkaBrokerFake fake;
        KafkaStep late = answer(metadataOf(21));
        late.delayMs = 700;
        KafkaStep own = answer(metadataOf(22));
        own.delayMs = 800; // goes out after the late one
        fake.append(late);
        fake.append(own);
        auto client = connectedTo(fake, KafkaLimits{2000, 250});
        EXPECT_EQ(failureOf(client->metadata()), kTimeout);
        client->setLimits(KafkaLimits{2000, 5000});
        EXPECT_EQ(await(client->metadata()).controllerId, 22);
    }
}

TEST(KafkaClientFraming, RefusedSizesAndEndsFailTheWaitingRequest) {
    const QString sizeText = text("stream_kafka_frame_size");
    struct Case {
        const char *name;
        KafkaStep step;
        QString error;
        QString next; // what the following request gets
    } cases[] = {
        {"negative size", KafkaStep{KafkaStep::answer, {}, i32(-1) + i32(1)}, sizeText, kNotConnected},
        {"size above 16 MiB", KafkaStep{KafkaStep::answer, {}, i32(16 * 1024 * 1024 + 1) + i32(1)}, sizeText, kNotConnected},
        {"broker hangs up", hangUp(), kClosed, QString()},
        {"frame without a correlation id", KafkaStep{KafkaStep::answer, {}, i32(2) + i16(0)}, text("stream_kafka_short_response"),
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KafkaBrokerFake fake({c.step, answer(metadataOf(3))});
        auto client = connectedTo(fake, KafkaLimits{2000, 1000});
        EXPECT_EQ(failureOf(client->metadata()), c.error);
        if (!c.next.isEmpty()) {
            EXPECT_EQ(failureOf(client->metadata()), c.next);
        }
    }
    // close while a request waits, and every request after it.
    KafkaBrokerFake fake({silence()});
    auto client = connectedTo(fake);
    QFuture<KafkaMetadata> waiting = client->metadata();
    ASSERT_TRUE(testawait::spinUntil([&] { return !fake.requests.isEmpty(); }, 5000));
    EXPECT_FALSE(waiting.isFinished());
    await(client->close());
    EXPECT_EQ(failureOf(waiting, 1000), kClosed);
    EXPECT_EQ(failureOf(client->metadata(), 1000), kNotConnected);
    EXPECT_EQ(failureOf(client->fetch(QStringLiteral("t"), 0, 0), 1000), kNotConnected);
    // A broker that hangs up while nothing waits: the next request fails at once with Qt's text.
    {
        KafkaBrokerFake quitting({answer(metadataOf(1))});
        auto idle = connectedTo(quitting, KafkaLimits{2000, 5000});
        ASSERT_TRUE(testawait::spinUntil([&] { return quitting.connections == 1; }, 5000));
        quitting.hangUpAll();
        QTest::qWait(200);
        QElapsedTimer clock;
        clock.start();
        const QString failure = failureOf(idle->metadata(), 5000);
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_EQ(failure, QStringLiteral("The remote host closed the connection"));
        EXPECT_TRUE(quitting.requests.isEmpty());
    }
    // Before connect too.
    auto fresh = clientOf(fake);
    EXPECT_EQ(failureOf(fresh->listOffset(QStringLiteral("t"), 0), 1000), kNotConnected);
}

TEST(KafkaClientOperations, MetadataSortsTopicsAndPartitionsAndKeepsBrokerOrder) {
    const auto partition = [](qint32 id) { return i16(0) + i32(id) + i32(1) + i32(2) + i32(1) + i32(2) + i32(1) + i32(1); };
    const QByteArray body = i32(2) + i32(5) + str("b5.example") + i32(9092) + str("r1") + i32(1) + str(std::nullopt) + i32(9093) +
                            str(std::nullopt) + i32(5) + i32(3) + i16(0) + str("b") + i8(0) + i32(3) + partition(2) + partition(0) +
                            partition(1) + i16(3) + str("a") + i8(1) + i32(1) + partition(0) + i16(0) + str(std::nullopt) + i8(0) +
                            i32(0);
    KafkaBrokerFake fake({answer(body)});
    auto client = connectedTo(fake);
    const KafkaMetadata m = await(client->metadata());
    ASSERT_EQ(m.brokers.size(), 2);
    EXPECT_EQ(m.brokers.at(0).nodeId, 5);
    EXPECT_EQ(m.brokers.at(0).host, QStringLiteral("b5.example"));
    EXPECT_EQ(m.brokers.at(0).port, 9092);
    EXPECT_EQ(m.brokers.at(1).nodeId, 1);
    EXPECT_EQ(m.brokers.at(1).host, QString());
    EXPECT_EQ(m.controllerId, 5);
    QStringList topics;
    for (const KafkaTopic &t : m.topics) {
        QStringList ids;
        for (const KafkaPartition &p : t.partitions) ids << QString::number(p.id);
        topics << t.name + ":" + ids.join(',');
    }
    EXPECT_EQ(topics, (QStringList{":", "a:0", "b:0,1,2"}));
}

TEST(KafkaClientOperations, ListOffsetsAndProduceReadTheFirstPartitionEntry) {
    // ListOffsets: partition, error, timestamp, offset; Produce: partition, error, base offset, append time.
    const auto entry = [](qint16 error, qint64 offset) { return i32(0) + i16(error) + i64(-1) + i64(offset); };
    const auto produced = [](qint16 error, qint64 base) { return i32(0) + i16(error) + i64(base) + i64(-1); };
    const QByteArray oneTopic = i32(1) + str("t") + i32(1);
    struct Case {
        const char *name;
        bool produce;
        QByteArray body;
        QString result; // the offset, or the failure
    } cases[] = {
        {"earliest offset", false, oneTopic + entry(0, 42), "42"},
        {"offset error", false, oneTopic + entry(3, 0), "ListOffsets error code 3"},
        {"negative offset error", false, oneTopic + entry(-1, 0), "ListOffsets error code -1"},
        {"topic without partitions", false, i32(1) + str("t") + i32(0), "Partisi tidak ditemukan di respons ListOffsets."},
        {"no topic", false, i32(0), "Partisi tidak ditemukan di respons ListOffsets."},
        {"base offset", true, oneTopic + produced(0, 17) + i32(0), "17"},
        {"produce error", true, oneTopic + produced(6, 17), "Produce error code 6"},
        {"empty produce answer", true, i32(0), "Respons Produce kosong."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KafkaBrokerFake fake({answer(c.body)});
        auto client = connectedTo(fake);
        client->setClock([] { return qint64(1766200000123); });
        QFuture<qint64> f = c.produce ? client->produce(QStringLiteral("t"), 2, QStringLiteral("a"), QStringLiteral("k"))
                                      : client->listOffset(QStringLiteral("t"), 2);
        const QString failure = failureOf(f);
        EXPECT_EQ(failure.isEmpty() ? QString::number(f.result()) : failure, c.result);
        ASSERT_EQ(fake.requests.size(), 1);
        const KafkaRequest &r = fake.requests.at(0);
        EXPECT_EQ(r.apiKey, c.produce ? 0 : 2);
        EXPECT_EQ(r.apiVersion, c.produce ? 3 : 1);
        if (c.produce) {
            const QByteArray batch = KafkaWire::_buildRecordBatch(QStringLiteral("k"), QStringLiteral("a"), 1766200000123);
            EXPECT_EQ(r.body.toHex(), KafkaWire::produceBody(QStringLiteral("t"), 2, batch).toHex());
        }
    }
}

TEST(KafkaClientOperations, FetchReadsTheRecordsOfEveryWholeUncompressedBatch) {
    const QByteArray good = batchOf(10, {{0, "k0", "v0"}, {1, std::nullopt, "v1"}});
    const QByteArray later = batchOf(20, {{3, "k", std::nullopt}});
    const QByteArray afterHeaders = batchOf(30, {{0, "h", "x", QByteArray("\x02\x02k\x02v", 5)}, {1, "i", "y"}});
    struct Case {
        const char *name;
        QByteArray answer;
        QString records;
    } cases[] = {
        {"whole batches then a partial one", fetchAnswer(good + later + later.left(later.size() - 3)), "10:k0=v0 11:<none>=v1 23:k="},
        {"fewer than 12 bytes left", fetchAnswer(good + QByteArray(11, '\0')), "10:k0=v0 11:<none>=v1"},
        {"batch length 0 stops", fetchAnswer(good + i64(0) + i32(0) + later), "10:k0=v0 11:<none>=v1"},
        {"a compressed batch is skipped", fetchAnswer(batchOf(5, {{0, "z", "gz"}}, 2, 1) + later), "23:k="},
        {"magic 0 and 1 between good ones", fetchAnswer(good + batchOf(15, {{0, "m", "0"}}, 0) + batchOf(16, {{0, "m", "1"}}, 1) + later),
         "10:k0=v0 11:<none>=v1 23:k="},
        {"record headers are skipped by length", fetchAnswer(afterHeaders), "30:h=x 31:i=y"},
        {"negative key and value lengths", fetchAnswer(batchOf(7, {{2, std::nullopt, std::nullopt}})), "9:<none>="},
        {"records stop at the count", fetchAnswer(batchOf(40, {{0, "a", "1"}, {1, "b", "2"}}).replace(57, 4, i32(1))), "40:a=1"},
        {"aborted transactions are skipped", fetchAnswer(later, 0, {7, 8}), "23:k="},
        {"no record set", fetchAnswer(std::nullopt), ""},
        {"empty record set", fetchAnswer(QByteArray()), ""},
        {"error code 1 with records", fetchAnswer(good, 1), "Fetch error code 1"},
        {"a record past its batch", fetchAnswer(batchOf(1, {{0, "k", "v"}}).replace(8, 4, i32(52))), text("stream_kafka_short_response")},
        {"a key that is not UTF-8", fetchAnswer(batchOf(1, {{0, QByteArray("\xff"), "v"}})), text("stream_kafka_bad_utf8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KafkaBrokerFake fake({answer(c.answer)});
        auto client = connectedTo(fake);
        QFuture<QList<KafkaRecord>> f = client->fetch(QStringLiteral("t"), 0, 10);
        const QString failure = failureOf(f);
        EXPECT_EQ(failure.isEmpty() ? recordsText(f.result()) : failure, c.records);
        ASSERT_EQ(fake.requests.size(), 1);
        EXPECT_EQ(fake.requests.at(0).apiKey, 1);
        EXPECT_EQ(fake.requests.at(0).apiVersion, 4);
        EXPECT_EQ(fake.requests.at(0).body.toHex(), KafkaWire::fetchBody(QStringLiteral("t"), 0, 10).toHex());
    }
}

TEST(KafkaClientOperations, ShortAnswersAndBadNamesAreDecodingErrors) {
    const QString shortText = text("stream_kafka_short_response");
    struct Case {
        const char *name;
        QByteArray body;
        QString error;
    } cases[] = {
        {"metadata cut in the broker list", i32(1) + i32(1) + str("h"), shortText},
        {"metadata without the controller", i32(0), shortText},
        {"broker count past the end", i32(1000000), shortText},
        {"topic name of bad UTF-8", i32(0) + i32(1) + i32(1) + i16(0) + str(QByteArray("to\xc3", 3)) + i8(0) + i32(0), text("stream_kafka_bad_utf8")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KafkaBrokerFake fake({answer(c.body), answer(metadataOf(9))});
        auto client = connectedTo(fake);
        EXPECT_EQ(failureOf(client->metadata()), c.error);
        // The connection stays usable after an answer it could not read.
        EXPECT_EQ(await(client->metadata()).controllerId, 9);
    }
}

TEST(KafkaClientConnect, SaslFailuresCarryTheBrokerCodeOrMessage) {
    struct Case {
        const char *name;
        QList<KafkaStep> script;
        QString error;
    } cases[] = {
        {"mechanism refused", {answer(i16(33) + i32(1) + str("SCRAM-SHA-256"))},
         "SaslHandshake error 33 (broker mungkin tak mendukung PLAIN)."},
        {"negative handshake code", {answer(i16(-1) + i32(0))}, "SaslHandshake error -1 (broker mungkin tak mendukung PLAIN)."},
        {"broker message", {answer(i16(0) + i32(1) + str("PLAIN")), answer(i16(58) + str("Authentication failed: bad password"))},
         "SASL auth gagal: Authentication failed: bad password"},
        {"no broker message", {answer(i16(0) + i32(1) + str("PLAIN")), answer(i16(58) + str(std::nullopt))}, "SASL auth gagal: error 58"},
        {"silent authenticate", {answer(i16(0) + i32(1) + str("PLAIN")), silence()}, kTimeout},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KafkaBrokerFake fake(c.script);
        KafkaNativeClient client(QStringLiteral("127.0.0.1"), fake.port(), false, QStringLiteral("u"), QStringLiteral("p"));
        client.setLimits(KafkaLimits{2000, 500});
        EXPECT_EQ(failureOf(client.connect(), 10000), c.error);
        EXPECT_EQ(failureOf(client.metadata(), 1000), kNotConnected);
    }
}

TEST(KafkaClientConnect, TlsChecksThePeerNameApartFromTheAddress) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const std::optional<KafkaTestTls> tls = makeKafkaTestTls(dir.path(), QStringLiteral("broker.test"), &error);
    ASSERT_TRUE(tls) << error.toStdString();
    struct Case {
        const char *name;
        std::optional<QString> peerName;
        bool trustCa;
        QSslError::SslError expected; // NoError: connects
    } cases[] = {
        {"peer name of the certificate", QStringLiteral("broker.test"), true, QSslError::NoError},
        {"connect address as the name", std::nullopt, true, QSslError::HostNameMismatch},
        {"another name", QStringLiteral("other.test"), true, QSslError::HostNameMismatch},
        {"system roots only", QStringLiteral("broker.test"), false, QSslError::UnableToGetLocalIssuerCertificate},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KafkaBrokerFake fake({answer(metadataOf(4))}, tls->server);
        KafkaNativeClient client(QStringLiteral("127.0.0.1"), fake.port(), true, std::nullopt, std::nullopt, c.peerName);
        if (c.trustCa) client.setExtraCaCertificates({tls->ca});
        client.setLimits(KafkaLimits{5000, 5000});
        const QString failure = failureOf(client.connect(), 10000);
        if (c.expected == QSslError::NoError) {
            EXPECT_EQ(failure, QString());
            EXPECT_EQ(await(client.metadata()).controllerId, 4);
            EXPECT_EQ(fake.requests.size(), 1);
        } else {
            // Qt's own text, unchanged.
            EXPECT_TRUE(failure.contains(QSslError(c.expected).errorString())) << failure.toStdString();
            EXPECT_TRUE(fake.requests.isEmpty());
        }
    }
}

TEST(KafkaClientConnect, ConnectGivesUpAtItsLimit) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testpeers::FullBacklogPort full;
    ASSERT_NE(full.port(), 0);
    testpeers::SilentServer silent;
    ASSERT_TRUE(silent.isListening());
    struct Case {
        const char *name;
        int port;
        bool tls;
    } cases[] = {
        {"accept queue full", full.port(), false},
        {"TLS handshake never answered", int(silent.serverPort()), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KafkaNativeClient client(QStringLiteral("127.0.0.1"), c.port, c.tls);
        client.setLimits(KafkaLimits{300, 5000});
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(failureOf(client.connect(), 5000), text("stream_kafka_connect_timeout"));
        EXPECT_GE(clock.elapsed(), 250);
        EXPECT_LT(clock.elapsed(), 3000);
        EXPECT_EQ(failureOf(client.metadata(), 1000), kNotConnected);
    }
    // A refused port fails at once with Qt's text.
    KafkaNativeClient refused(QStringLiteral("127.0.0.1"), testpeers::closedPort());
    EXPECT_EQ(failureOf(refused.connect(), 5000), QStringLiteral("Connection refused"));
    // A port that does not fit 16 bits is refused before it could wrap onto another one.
    for (int port : {0, 65536 + full.port()}) {
        KafkaNativeClient wrapped(QStringLiteral("127.0.0.1"), port);
        EXPECT_EQ(failureOf(wrapped.connect(), 1000), text("stream_kafka_port_out_of_range"));
    }
}

// librdkafka's mock cluster as a second broker that is not ours; kcat reads what we produced.
TEST(KafkaClientMockCluster, EveryOperationWorksAgainstAnotherBroker) {
    WF_REQUIRE_SERVER(mock, "KAFKA_MOCK");
    const QString topic = mock.extra;
    KafkaNativeClient client(mock.host, mock.port);
    const qint64 stamp = QDateTime::currentMSecsSinceEpoch() - 5000;
    client.setClock([stamp] { return stamp; });
    await(client.connect(), 10000);

    const KafkaMetadata m = await(client.metadata());
    ASSERT_EQ(m.brokers.size(), 1);
    EXPECT_EQ(m.brokers.at(0).host, mock.host);
    EXPECT_EQ(m.brokers.at(0).port, mock.port);
    const auto named = std::find_if(m.topics.begin(), m.topics.end(), [&](const KafkaTopic &t) { return t.name == topic; });
    ASSERT_NE(named, m.topics.end());
    ASSERT_EQ(named->partitions.size(), 2);
    EXPECT_EQ(named->partitions.at(1).id, 1);

    EXPECT_EQ(await(client.listOffset(topic, 1)), 0);
    const QString value = QStringLiteral("nilai %1 é").arg(stamp);
    const qint64 first = await(client.produce(topic, 1, value, QStringLiteral("kunci")));
    const qint64 second = await(client.produce(topic, 1, QStringLiteral("tanpa kunci")));
    EXPECT_EQ(second, first + 1);
    // The mock answers a fetch with one batch: each produce made one.
    const QList<KafkaRecord> records = await(client.fetch(topic, 1, first));
    ASSERT_GE(records.size(), 1);
    EXPECT_EQ(records.at(0).offset, first);
    EXPECT_EQ(records.at(0).key, QStringLiteral("kunci"));
    EXPECT_EQ(records.at(0).value, value);
    const QList<KafkaRecord> later = await(client.fetch(topic, 1, second));
    ASSERT_GE(later.size(), 1);
    EXPECT_EQ(later.at(0).offset, second);
    EXPECT_EQ(later.at(0).key, std::nullopt);
    EXPECT_EQ(later.at(0).value, QStringLiteral("tanpa kunci"));
    EXPECT_EQ(await(client.listOffset(topic, 1)), 0);
    EXPECT_EQ(failureOf(client.fetch(topic, 7, 0)), QStringLiteral("Fetch error code 3"));
    await(client.close());

    const QString kcat = QStandardPaths::findExecutable(QStringLiteral("kcat"));
    if (kcat.isEmpty()) {
        if (testenv::onCi()) FAIL() << "kcat is missing";
        GTEST_SKIP() << "kcat is missing";
    }
    QProcess reader;
    reader.start(kcat, {"-C", "-b", QStringLiteral("%1:%2").arg(mock.host).arg(mock.port), "-t", topic, "-p", "1", "-o",
                        QString::number(first), "-c", "1", "-e", "-q", "-f", "%k|%s|%T|%o\\n"});
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
              QStringLiteral("kunci|%1|%2|%3").arg(value).arg(stamp).arg(first))
        << reader.readAllStandardError().toStdString();
}

} // namespace

} // namespace kafka_native_client_test

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <limits>

#include "core/l10n/app_strings.h"
#include "domain/services/streaming/kafka_native/kafka_wire.h"
#include "support/test_env.h"

namespace kafka_wire_test {

namespace {

using namespace KafkaWire;

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// Byte offsets in a batch of magic 2.
constexpr int kLengthAt = 8, kCrcAt = 17, kAttributesAt = 21, kFirstTimestampAt = 27, kRecordAt = 61;

TEST(KafkaWireBytes, RequestsAndRecordsHaveTheirExactBytes) {
    const QByteArray batchNoKey = _buildRecordBatch(std::nullopt, QStringLiteral("a"), 0);
    const QByteArray batchEmptyValue = _buildRecordBatch(QStringLiteral("k"), QString(), 0);
    struct Case {
        const char *name;
        QByteArray actual;
        QByteArray expected;
    } cases[] = {
        {"Metadata v1 request of a first correlation id", requestFrame(apiMetadata, 1, 1, metadataBody()),
         hex("00000016" "0003" "0001" "00000001" "0008") + "wrenfold" + hex("ffffffff")},
        {"a later correlation id", requestFrame(apiFetch, 4, 2, {}).mid(8, 4), hex("00000002")},
        {"record of key none and value a", batchNoKey.mid(kRecordAt), hex("0e" "00000001026100")},
        {"record of key k and an empty value", batchEmptyValue.mid(kRecordAt), hex("0e" "000000026b0000")},
        {"SASL PLAIN of user u without a password", saslAuthenticateBody(QStringLiteral("u"), std::nullopt), hex("00000003" "007500")},
        {"SASL PLAIN with a password", saslAuthenticateBody(QStringLiteral("u"), QStringLiteral("pw")), hex("00000005" "0075007077")},
        {"SaslHandshake", saslHandshakeBody(), hex("0005") + "PLAIN"},
        {"ListOffsets earliest", listOffsetBody(QStringLiteral("t"), 3),
         hex("ffffffff" "00000001" "000174" "00000001" "00000003" "fffffffffffffffe")},
        {"Produce acks 1, 15 s, one partition", produceBody(QStringLiteral("t"), 2, "RS"),
         hex("ffff" "0001" "00003a98" "00000001" "000174" "00000001" "00000002" "00000002") + "RS"},
        {"Fetch 1500 ms, 1 MiB twice, read uncommitted", fetchBody(QStringLiteral("t"), 1, 258),
         hex("ffffffff" "000005dc" "00000001" "00100000" "00" "00000001" "000174" "00000001" "00000001" "0000000000000102"
             "00100000")},
        {"batch header: base 0, leader epoch -1, magic 2", batchNoKey.left(kCrcAt).remove(kLengthAt, 4), hex("0000000000000000" "ffffffff" "02")},
        {"batch tail: attributes, deltas, producer none, one record", batchNoKey.mid(kAttributesAt, kRecordAt - kAttributesAt).remove(6, 16),
         hex("0000" "00000000" "ffffffffffffffff" "ffff" "ffffffff" "00000001")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.actual.toHex(), c.expected.toHex());
    }
}

TEST(KafkaWireBytes, BatchLengthAndCrcCoverWhatTheyClaim) {
    EXPECT_EQ(Crc32c::of("123456789"), 0xE3069283u);
    EXPECT_EQ(Crc32c::of(""), 0u);
    for (const auto &[key, value] : {std::pair<std::optional<QString>, QString>{std::nullopt, QStringLiteral("a")},
                                     {QStringLiteral("kunci"), QString(300, QLatin1Char('v'))},
                                     {QStringLiteral("é"), QStringLiteral("日本")}}) {
        SCOPED_TRACE(value.left(10).toStdString());
        const QByteArray batch = _buildRecordBatch(key, value, 1766200000123);
        Dec d(batch);
        (void)d.int64();
        const qint32 length = d.int32();
        EXPECT_EQ(length, batch.size() - 12);
        EXPECT_EQ(length, 49 + batch.size() - kRecordAt);
        const QByteArray crcField = batch.mid(kCrcAt, 4);
        EXPECT_EQ(quint32(Dec(crcField).int32()), Crc32c::of(batch.mid(kAttributesAt)));
        // One bit flipped anywhere in the covered part changes the CRC; the leader epoch is outside.
        QByteArray flipped = batch;
        flipped[batch.size() - 1] = char(flipped[batch.size() - 1] ^ 1);
        EXPECT_NE(Crc32c::of(flipped.mid(kAttributesAt)), Crc32c::of(batch.mid(kAttributesAt)));
    }
}

TEST(KafkaWireBytes, ProducedBatchCarriesTheClockTime) {
    const QByteArray batch = _buildRecordBatch(std::nullopt, QStringLiteral("a"), 1766200000123);
    Dec d(batch, kFirstTimestampAt, batch.size());
    EXPECT_EQ(d.int64(), 1766200000123);
    EXPECT_EQ(d.int64(), 1766200000123);
}

TEST(KafkaWireBytes, EncoderAndCursorAgreeOnEveryForm) {
    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray expected;
    } cases[] = {
        {"int8 keeps the low bits", Enc().int8(-2).take(), hex("fe")},
        {"int16 -1", Enc().int16(-1).take(), hex("ffff")},
        {"int32 big-endian", Enc().int32(0x01020304).take(), hex("01020304")},
        {"int64 min", Enc().int64(std::numeric_limits<qint64>::min()).take(), hex("8000000000000000")},
        {"str none", Enc().str(std::nullopt).take(), hex("ffff")},
        {"str counts UTF-8 bytes", Enc().str(QStringLiteral("é")).take(), hex("0002c3a9")},
        {"bytes", Enc().bytes("ab").take(), hex("000000026162")},
        {"uvarint 127 in one byte", Enc()._uvarint(127).take(), hex("7f")},
        {"uvarint 300", Enc()._uvarint(300).take(), hex("ac02")},
        {"varint -1 is zigzag 1", Enc().varint(-1).take(), hex("01")},
        {"varint 64 takes two bytes", Enc().varint(64).take(), hex("8001")},
        {"varint min", Enc().varint(std::numeric_limits<qint64>::min()).take(), hex("ffffffffffffffffff01")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.bytes.toHex(), c.expected.toHex());
    }
    Dec d(Enc().int8(-2).int16(-300).int32(-70000).int64(-5000000000).str(std::nullopt).str(QStringLiteral("日")).varint(-64).varint(
                  std::numeric_limits<qint64>::min())._uvarint(std::numeric_limits<quint64>::max()).take());
    EXPECT_EQ(d.int8(), -2);
    EXPECT_EQ(d.int16(), -300);
    EXPECT_EQ(d.int32(), -70000);
    EXPECT_EQ(d.int64(), -5000000000);
    EXPECT_EQ(d.str(), std::nullopt);
    EXPECT_EQ(d.str(), QStringLiteral("日"));
    EXPECT_EQ(d.varint(), -64);
    EXPECT_EQ(d.varint(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(d._uvarint(), std::numeric_limits<quint64>::max());
    EXPECT_EQ(d.remaining(), 0);
}

TEST(KafkaWireBytes, CursorRefusesReadsPastTheEndAndBadUtf8) {
    const QString shortText = AppStrings::of(QStringLiteral("stream_kafka_short_response"));
    const QString utf8Text = AppStrings::of(QStringLiteral("stream_kafka_bad_utf8"));
    const auto failure = [](const std::function<void()> &read) {
        try {
            read();
        } catch (const KafkaException &e) {
            return e.message();
        }
        return QString();
    };
    // A long varint group past shift 63 is read and adds nothing.
    Dec longVarint(hex("ffffffffffffffffffff7f"));
    EXPECT_EQ(longVarint._uvarint(), std::numeric_limits<quint64>::max());
    struct Case {
        const char *name;
        QByteArray bytes;
        std::function<void(Dec &)> read;
        QString error;
    } cases[] = {
        {"int32 of three bytes", hex("000001"), [](Dec &d) { d.int32(); }, shortText},
        {"str longer than the frame", hex("0005616263"), [](Dec &d) { d.str(); }, shortText},
        {"unterminated varint", hex("8080"), [](Dec &d) { d._uvarint(); }, shortText},
        {"negative skip", hex("00"), [](Dec &d) { d.skip(-1); }, shortText},
        {"stray continuation byte", hex("000180"), [](Dec &d) { d.str(); }, utf8Text},
        {"encoded surrogate", hex("0003eda080"), [](Dec &d) { d.str(); }, utf8Text},
        {"overlong slash", hex("0002c0af"), [](Dec &d) { d.str(); }, utf8Text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Dec d(c.bytes);
        EXPECT_EQ(failure([&] { c.read(d); }), c.error);
    }
    // A cursor over a window stops at the window's end, not the array's.
    Dec window(hex("0000000100000002"), 0, 4);
    EXPECT_EQ(window.int32(), 1);
    EXPECT_EQ(failure([&] { window.int32(); }), shortText);
}

TEST(KafkaWireFrames, FramesComeWholeFromAnySplitAndBadSizesBreakTheReader) {
    const QByteArray two = hex("00000002" "aaaa" "00000000" "00000003" "bbbbbb");
    for (int cut = 0; cut <= two.size(); ++cut) {
        SCOPED_TRACE(cut);
        FrameReader reader;
        QList<QByteArray> frames;
        for (const QByteArray &piece : {two.left(cut), two.mid(cut)}) {
            reader.append(piece);
            while (auto f = reader.next()) frames << *f;
        }
        EXPECT_EQ(frames, (QList<QByteArray>{hex("aaaa"), QByteArray(), hex("bbbbbb")}));
        EXPECT_EQ(reader.buffered(), 0);
    }
    const QString sizeText = AppStrings::of(QStringLiteral("stream_kafka_frame_size"));
    for (const QByteArray &bad : {hex("ffffffff"), hex("01000001"), hex("00000001" "aa" "80000000")}) {
        SCOPED_TRACE(bad.toHex().toStdString());
        FrameReader reader;
        reader.append(bad);
        EXPECT_TRUE(reader.broken());
        EXPECT_EQ(reader.buffered(), 0);
        reader.append(QByteArray(1000, 'x'));
        EXPECT_EQ(reader.buffered(), 0);
        try {
            (void)reader.next();
            ADD_FAILURE() << "a broken reader handed out a frame";
        } catch (const KafkaException &e) {
            EXPECT_EQ(e.message(), sizeText);
        }
    }
    FrameReader atCap;
    atCap.append(Enc().int32(kMaxFrame).take());
    EXPECT_FALSE(atCap.broken());
}

TEST(KafkaWireBytes, ProducedBatchReadsBackInPythonKafka) {
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import kafka.record")}) != 0) {
        if (testenv::onCi()) FAIL() << "python3-kafka is missing";
        GTEST_SKIP() << "python3-kafka is missing";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QStringLiteral(R"(
import json, sys
from kafka.record.default_records import DefaultRecordBatch
out = []
for path in sys.argv[1:]:
    b = DefaultRecordBatch(open(path, 'rb').read())
    entry = {'crc': b.validate_crc(), 'magic': b.magic, 'compression': b.compression_type,
             'timestamp_type': b.timestamp_type, 'first': b.first_timestamp, 'max': b.max_timestamp}
    entry['records'] = [{'offset': r.offset, 'timestamp': r.timestamp,
                         'key': None if r.key is None else r.key.decode('utf-8'),
                         'value': r.value.decode('utf-8'), 'headers': len(r.headers)} for r in b]
    out.append(entry)
print(json.dumps(out))
)");
    struct Case {
        std::optional<QString> key;
        QString value;
        qint64 timestamp;
    } cases[] = {
        {std::nullopt, QStringLiteral("a"), 1766200000123},
        {QStringLiteral("kunci-é"), QStringLiteral("nilai 日本 ") + QString(200, QLatin1Char('x')), 1},
        {QStringLiteral(""), QString(), 1766200000999},
    };
    QStringList args{QStringLiteral("-c"), script};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const QString path = dir.filePath(QStringLiteral("batch%1.bin").arg(i));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(_buildRecordBatch(cases[i].key, cases[i].value, cases[i].timestamp));
        f.close();
        args << path;
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray out = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(out.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject b = out.at(qsizetype(i)).toObject();
        EXPECT_TRUE(b.value("crc").toBool());
        EXPECT_EQ(b.value("magic").toInt(), 2);
        EXPECT_EQ(b.value("compression").toInt(), 0);
        EXPECT_EQ(b.value("timestamp_type").toInt(), 0); // create time
        EXPECT_EQ(qint64(b.value("first").toDouble()), cases[i].timestamp);
        EXPECT_EQ(qint64(b.value("max").toDouble()), cases[i].timestamp);
        const QJsonArray records = b.value("records").toArray();
        ASSERT_EQ(records.size(), 1);
        const QJsonObject r = records.at(0).toObject();
        EXPECT_EQ(r.value("offset").toInt(), 0);
        EXPECT_EQ(qint64(r.value("timestamp").toDouble()), cases[i].timestamp);
        EXPECT_EQ(r.value("key").isNull() ? std::optional<QString>() : r.value("key").toString(), cases[i].key);
        EXPECT_EQ(r.value("value").toString(), cases[i].value);
        EXPECT_EQ(r.value("headers").toInt(), 0);
    }
}

} // namespace

} // namespace kafka_wire_test

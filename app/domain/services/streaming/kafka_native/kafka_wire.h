#pragma once
// The byte side of the Kafka client: the result records, the encoder and the frame cursor, the
// CRC-32C of record batches, the request bodies and the readers of every response it asks
// for. No sockets here, so the fuzz build links it alone (KafkaNativeClient does the I/O).
//
// Encoding: big-endian two's complement; `str` is an int16 byte length and UTF-8 (-1 for
// none); `bytes` an int32 length and the bytes. Every read checks the end of its frame (or of
// the batch it walks): a read past it, and a name, key or value that is not UTF-8, throw a
// KafkaException with a decoding text of the string table ("stream_kafka_short_response",
// "stream_kafka_bad_utf8"). Broker error codes give the client's fixed texts, codes in signed
// decimal.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

#include "core/utils/app_exception.h"

struct KafkaBroker {
    qint32 nodeId = 0;
    QString host; // "" for a null host
    qint32 port = 0;
};
struct KafkaPartition {
    qint32 id = 0;
};
struct KafkaTopic {
    QString name;                     // "" for a null name
    QList<KafkaPartition> partitions; // ascending id
};
struct KafkaMetadata {
    QList<KafkaBroker> brokers; // response order
    qint32 controllerId = 0;
    QList<KafkaTopic> topics; // ascending name, in code units
};
struct KafkaRecord {
    qint64 offset = 0; // batch base offset + the record's delta
    std::optional<QString> key;
    QString value;
};

// The client's failure; its text form is the message alone.
class KafkaException : public AppException {
public:
    using AppException::AppException;
    QString toString() const override { return message(); }
    void raise() const override { throw *this; }
    KafkaException *clone() const override { return new KafkaException(*this); }
};

namespace KafkaWire {

inline constexpr const char *kClientId = "wrenfold";
// A fetch asks for 1 MiB at most; a larger size is a broken or hostile frame.
inline constexpr qint32 kMaxFrame = 16 * 1024 * 1024;

enum ApiKey : qint16 {
    apiProduce = 0,
    apiFetch = 1,
    apiListOffsets = 2,
    apiMetadata = 3,
    apiSaslHandshake = 17,
    apiSaslAuthenticate = 36,
};

class Enc {
public:
    Enc &int8(qint8 v);
    Enc &int16(qint16 v);
    Enc &int32(qint32 v);
    Enc &int64(qint64 v);
    Enc &str(const std::optional<QString> &text);
    Enc &bytes(const QByteArray &b);
    Enc &raw(const QByteArray &b);
    Enc &_uvarint(quint64 v);
    Enc &varint(qint64 v); // zigzag
    QByteArray take() const { return m_out; }

private:
    template <typename T> Enc &put(T v); // big-endian, two's complement

    QByteArray m_out;
};

// A read cursor over [begin, end) of `bytes`; positions count from the start of `bytes`.
class Dec {
public:
    explicit Dec(QByteArray bytes);
    Dec(QByteArray bytes, qsizetype begin, qsizetype end);

    qint8 int8();
    qint16 int16();
    qint32 int32();
    qint64 int64();
    std::optional<QString> str();
    quint64 _uvarint();
    qint64 varint(); // zigzag
    // n bytes as UTF-8 text.
    QString utf8(qint64 n);
    QByteArrayView raw(qint64 n);
    void skip(qint64 n);

    qsizetype pos() const { return m_pos; }
    void seek(qsizetype pos);
    qsizetype end() const { return m_end; }
    qsizetype remaining() const { return m_end - m_pos; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    const uchar *take(qint64 n);

    QByteArray m_bytes;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
};

class Crc32c {
public:
    // Reflected Castagnoli (0x82F63B78), initial 0xFFFFFFFF, final complement.
    static quint32 of(QByteArrayView bytes);
    static const std::array<quint32, 256> &_table();

private:
    static std::array<quint32, 256> _build();
};

// Cuts the received stream into response frames (the bytes after the int32 size). A size
// below zero or above kMaxFrame, wherever it stands in the buffer, turns the reader broken at
// once: it drops what it holds, keeps nothing more and throws a decoding error on every next().
class FrameReader {
public:
    void append(QByteArrayView bytes);
    std::optional<QByteArray> next();
    qsizetype buffered() const { return m_buffer.size(); }
    bool broken() const { return m_broken; }

private:
    void check();

    QByteArray m_buffer;
    qsizetype m_checked = 0; // where the next size to check starts
    bool m_broken = false;
};

// The whole request: int32 size, header v1 (key, version, correlation id, client id), body.
QByteArray requestFrame(qint16 apiKey, qint16 version, qint32 correlationId, const QByteArray &body);

QByteArray metadataBody();
QByteArray listOffsetBody(const QString &topic, qint32 partition);
QByteArray produceBody(const QString &topic, qint32 partition, const QByteArray &recordSet);
QByteArray fetchBody(const QString &topic, qint32 partition, qint64 offset);
QByteArray saslHandshakeBody();
QByteArray saslAuthenticateBody(const QString &user, const std::optional<QString> &password);

// Readers of the response bodies, each given a cursor just after the correlation id.
KafkaMetadata readMetadata(Dec &d);
qint64 readListOffsets(Dec &d);
qint64 readProduce(Dec &d);
QList<KafkaRecord> readFetch(Dec &d);
void readSaslHandshake(Dec &d);
void readSaslAuthenticate(Dec &d);

// One record in a batch of magic 2, first and maximum timestamp `timestampMs`, create time.
QByteArray _buildRecordBatch(const std::optional<QString> &key, const QString &value, qint64 timestampMs);
// The records of the uncompressed magic-2 batches of a record set; other batches and a
// partial trailing one are skipped. CRCs are not checked.
QList<KafkaRecord> _parseRecordBatches(const QByteArray &recordSet);

} // namespace KafkaWire

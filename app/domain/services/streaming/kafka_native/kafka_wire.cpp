#include "domain/services/streaming/kafka_native/kafka_wire.h"

#include <algorithm>
#include <type_traits>

#include "core/l10n/app_strings.h"
#include "core/utils/utf8.h"

namespace KafkaWire {

namespace {

[[noreturn]] void shortResponse() { throw KafkaException(tr_("stream_kafka_short_response")); }

QString errorWithCode(const char *prefix, qint64 code) { return QString::fromLatin1(prefix) + QString::number(code); }

// Reads an int32 count; a negative one counts as none.
qint32 countOf(Dec &d) { return std::max<qint32>(0, d.int32()); }

} // namespace

template <typename T> Enc &Enc::put(T v) {
    using U = std::make_unsigned_t<T>;
    for (int shift = int(sizeof(T) * 8) - 8; shift >= 0; shift -= 8) m_out.append(char((U(v) >> shift) & 0xFF));
    return *this;
}
Enc &Enc::int8(qint8 v) { return put(v); }
Enc &Enc::int16(qint16 v) { return put(v); }
Enc &Enc::int32(qint32 v) { return put(v); }
Enc &Enc::int64(qint64 v) { return put(v); }
Enc &Enc::str(const std::optional<QString> &text) {
    if (!text) return int16(-1);
    const QByteArray b = text->toUtf8();
    int16(qint16(b.size()));
    m_out.append(b);
    return *this;
}
Enc &Enc::bytes(const QByteArray &b) {
    int32(qint32(b.size()));
    m_out.append(b);
    return *this;
}
Enc &Enc::raw(const QByteArray &b) {
    m_out.append(b);
    return *this;
}
Enc &Enc::_uvarint(quint64 v) {
    while (v > 127) {
        m_out.append(char((v & 0x7F) | 0x80));
        v >>= 7;
    }
    m_out.append(char(v & 0x7F));
    return *this;
}
Enc &Enc::varint(qint64 v) { return _uvarint((quint64(v) << 1) ^ quint64(v >> 63)); }

Dec::Dec(QByteArray bytes) : m_bytes(std::move(bytes)), m_end(m_bytes.size()) {}
Dec::Dec(QByteArray bytes, qsizetype begin, qsizetype end) : m_bytes(std::move(bytes)), m_pos(begin), m_end(end) {}

const uchar *Dec::take(qint64 n) {
    if (n < 0 || n > m_end - m_pos) shortResponse();
    const uchar *at = reinterpret_cast<const uchar *>(m_bytes.constData()) + m_pos;
    m_pos += qsizetype(n);
    return at;
}

qint8 Dec::int8() { return qint8(*take(1)); }
qint16 Dec::int16() {
    const uchar *p = take(2);
    return qint16(quint16(p[0] << 8 | p[1]));
}
qint32 Dec::int32() {
    const uchar *p = take(4);
    return qint32(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]));
}
qint64 Dec::int64() {
    const uchar *p = take(8);
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) v = v << 8 | p[i];
    return qint64(v);
}
std::optional<QString> Dec::str() {
    const qint16 n = int16();
    if (n < 0) return std::nullopt;
    return utf8(n);
}
quint64 Dec::_uvarint() {
    quint64 v = 0;
    for (int shift = 0;; shift += 7) {
        const uchar b = *take(1);
        if (shift < 64) v |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80)) return v;
    }
}
qint64 Dec::varint() {
    const quint64 u = _uvarint();
    return qint64((u >> 1) ^ (0 - (u & 1)));
}
QString Dec::utf8(qint64 n) {
    const char *at = reinterpret_cast<const char *>(take(n));
    if (!utf8::isValid(at, size_t(n))) throw KafkaException(tr_("stream_kafka_bad_utf8"));
    return QString::fromUtf8(at, qsizetype(n));
}
QByteArrayView Dec::raw(qint64 n) {
    const uchar *at = take(n);
    return QByteArrayView(at, qsizetype(n));
}
void Dec::skip(qint64 n) { (void)take(n); }
void Dec::seek(qsizetype pos) {
    if (pos < 0 || pos > m_end) shortResponse();
    m_pos = pos;
}

std::array<quint32, 256> Crc32c::_build() {
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0x82F63B78u : c >> 1;
        table[i] = c;
    }
    return table;
}
const std::array<quint32, 256> &Crc32c::_table() {
    static const std::array<quint32, 256> table = _build();
    return table;
}
quint32 Crc32c::of(QByteArrayView bytes) {
    const auto &table = _table();
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) crc = (crc >> 8) ^ table[(crc ^ uchar(c)) & 0xFF];
    return ~crc;
}

void FrameReader::append(QByteArrayView bytes) {
    if (m_broken) return;
    m_buffer.append(bytes);
    check();
}
void FrameReader::check() {
    while (!m_broken && m_buffer.size() - m_checked >= 4) {
        const qint32 n = Dec(m_buffer, m_checked, m_checked + 4).int32();
        if (n < 0 || n > kMaxFrame) {
            m_broken = true;
            m_buffer = QByteArray();
            m_checked = 0;
            return;
        }
        m_checked += 4 + n;
    }
}
std::optional<QByteArray> FrameReader::next() {
    if (m_broken) throw KafkaException(tr_("stream_kafka_frame_size"));
    if (m_buffer.size() < 4) return std::nullopt;
    const qint32 n = Dec(m_buffer, 0, 4).int32();
    if (m_buffer.size() - 4 < n) return std::nullopt;
    QByteArray frame = m_buffer.mid(4, n);
    m_buffer.remove(0, 4 + n);
    m_checked -= 4 + n;
    return frame;
}

QByteArray requestFrame(qint16 apiKey, qint16 version, qint32 correlationId, const QByteArray &body) {
    const QByteArray rest =
        Enc().int16(apiKey).int16(version).int32(correlationId).str(QString::fromLatin1(kClientId)).raw(body).take();
    return Enc().int32(qint32(rest.size())).raw(rest).take();
}

QByteArray metadataBody() { return Enc().int32(-1).take(); }

QByteArray listOffsetBody(const QString &topic, qint32 partition) {
    return Enc().int32(-1).int32(1).str(topic).int32(1).int32(partition).int64(-2).take();
}

QByteArray produceBody(const QString &topic, qint32 partition, const QByteArray &recordSet) {
    return Enc()
        .str(std::nullopt)
        .int16(1)
        .int32(15000)
        .int32(1)
        .str(topic)
        .int32(1)
        .int32(partition)
        .bytes(recordSet)
        .take();
}

QByteArray fetchBody(const QString &topic, qint32 partition, qint64 offset) {
    return Enc()
        .int32(-1)
        .int32(1500)
        .int32(1)
        .int32(0x100000)
        .int8(0)
        .int32(1)
        .str(topic)
        .int32(1)
        .int32(partition)
        .int64(offset)
        .int32(0x100000)
        .take();
}

QByteArray saslHandshakeBody() { return Enc().str(QStringLiteral("PLAIN")).take(); }

QByteArray saslAuthenticateBody(const QString &user, const std::optional<QString> &password) {
    const QString message = QChar(u'\0') + user + QChar(u'\0') + password.value_or(QString());
    return Enc().bytes(message.toUtf8()).take();
}

KafkaMetadata readMetadata(Dec &d) {
    KafkaMetadata m;
    for (qint32 i = 0, n = countOf(d); i < n; ++i) {
        KafkaBroker b;
        b.nodeId = d.int32();
        b.host = d.str().value_or(QString());
        b.port = d.int32();
        (void)d.str(); // rack
        m.brokers.append(b);
    }
    m.controllerId = d.int32();
    for (qint32 i = 0, n = countOf(d); i < n; ++i) {
        KafkaTopic t;
        (void)d.int16();
        t.name = d.str().value_or(QString());
        (void)d.int8(); // internal
        for (qint32 j = 0, parts = countOf(d); j < parts; ++j) {
            (void)d.int16();
            KafkaPartition p;
            p.id = d.int32();
            (void)d.int32(); // leader
            d.skip(4 * qint64(countOf(d)));
            d.skip(4 * qint64(countOf(d)));
            t.partitions.append(p);
        }
        std::stable_sort(t.partitions.begin(), t.partitions.end(),
                         [](const KafkaPartition &a, const KafkaPartition &b) { return a.id < b.id; });
        m.topics.append(t);
    }
    std::stable_sort(m.topics.begin(), m.topics.end(), [](const KafkaTopic &a, const KafkaTopic &b) { return a.name < b.name; });
    return m;
}

qint64 readListOffsets(Dec &d) {
    for (qint32 i = 0, n = countOf(d); i < n; ++i) {
        (void)d.str();
        for (qint32 j = 0, parts = countOf(d); j < parts; ++j) {
            (void)d.int32();
            const qint16 error = d.int16();
            (void)d.int64(); // timestamp
            const qint64 offset = d.int64();
            if (error != 0) throw KafkaException(errorWithCode("ListOffsets error code ", error));
            return offset;
        }
    }
    throw KafkaException(QStringLiteral("Partisi tidak ditemukan di respons ListOffsets."));
}

qint64 readProduce(Dec &d) {
    for (qint32 i = 0, n = countOf(d); i < n; ++i) {
        (void)d.str();
        for (qint32 j = 0, parts = countOf(d); j < parts; ++j) {
            (void)d.int32();
            const qint16 error = d.int16();
            const qint64 base = d.int64();
            (void)d.int64(); // log-append time
            if (error != 0) throw KafkaException(errorWithCode("Produce error code ", error));
            return base;
        }
    }
    throw KafkaException(QStringLiteral("Respons Produce kosong."));
}

QList<KafkaRecord> readFetch(Dec &d) {
    QList<KafkaRecord> records;
    (void)d.int32(); // throttle time
    for (qint32 i = 0, n = countOf(d); i < n; ++i) {
        (void)d.str();
        for (qint32 j = 0, parts = countOf(d); j < parts; ++j) {
            (void)d.int32();
            const qint16 error = d.int16();
            (void)d.int64(); // high watermark
            (void)d.int64(); // last stable offset
            d.skip(16 * qint64(countOf(d)));
            const qint32 size = d.int32();
            QByteArray set;
            if (size >= 0) set = d.raw(size).toByteArray();
            // The error counts only once the partition has been read whole.
            if (error != 0) throw KafkaException(errorWithCode("Fetch error code ", error));
            if (!set.isEmpty()) records += _parseRecordBatches(set);
        }
    }
    return records;
}

void readSaslHandshake(Dec &d) {
    const qint16 error = d.int16();
    if (error != 0)
        throw KafkaException(errorWithCode("SaslHandshake error ", error) + QStringLiteral(" (broker mungkin tak mendukung PLAIN)."));
    for (qint32 i = 0, n = countOf(d); i < n; ++i) (void)d.str();
}

void readSaslAuthenticate(Dec &d) {
    const qint16 error = d.int16();
    const std::optional<QString> message = d.str();
    if (error == 0) return;
    throw KafkaException(QStringLiteral("SASL auth gagal: ") + message.value_or(errorWithCode("error ", error)));
}

QByteArray _buildRecordBatch(const std::optional<QString> &key, const QString &value, qint64 timestampMs) {
    Enc body;
    body.int8(0)._uvarint(0)._uvarint(0);
    if (key) {
        const QByteArray k = key->toUtf8();
        body.varint(k.size()).raw(k);
    } else {
        body.varint(-1);
    }
    const QByteArray v = value.toUtf8();
    body.varint(v.size()).raw(v)._uvarint(0);
    const QByteArray recordBody = body.take();
    const QByteArray record = Enc().varint(recordBody.size()).raw(recordBody).take();

    const QByteArray checked = Enc()
                                   .int16(0)
                                   .int32(0)
                                   .int64(timestampMs)
                                   .int64(timestampMs)
                                   .int64(-1)
                                   .int16(-1)
                                   .int32(-1)
                                   .int32(1)
                                   .raw(record)
                                   .take();
    const QByteArray batch = Enc().int32(-1).int8(2).int32(qint32(Crc32c::of(checked))).raw(checked).take();
    return Enc().int64(0).int32(qint32(batch.size())).raw(batch).take();
}

QList<KafkaRecord> _parseRecordBatches(const QByteArray &recordSet) {
    QList<KafkaRecord> records;
    Dec set(recordSet);
    while (set.remaining() >= 12) {
        const qint64 base = set.int64();
        const qint32 length = set.int32();
        if (length <= 0 || set.remaining() < length) break;
        const qsizetype batchEnd = set.pos() + length;
        Dec batch(recordSet, set.pos(), batchEnd);
        set.seek(batchEnd);

        (void)batch.int32(); // partition leader epoch
        if (batch.int8() != 2) continue;
        (void)batch.int32(); // CRC, not checked
        const qint16 attributes = batch.int16();
        batch.skip(4 + 8 + 8 + 8 + 2 + 4);
        const qint32 count = batch.int32();
        if (attributes & 7) continue;
        for (qint32 read = 0; read < count && batch.remaining() > 0; ++read) {
            const qint64 length = batch.varint();
            if (length < 0 || length > batch.remaining()) shortResponse();
            Dec rec(recordSet, batch.pos(), batch.pos() + qsizetype(length));
            batch.seek(rec.end());
            (void)rec.int8();
            (void)rec.varint(); // timestamp delta
            const qint64 delta = rec.varint();
            KafkaRecord r;
            r.offset = qint64(quint64(base) + quint64(delta));
            const qint64 k = rec.varint();
            if (k >= 0) r.key = rec.utf8(k);
            const qint64 v = rec.varint();
            if (v >= 0) r.value = rec.utf8(v);
            records.append(r);
        }
    }
    return records;
}

} // namespace KafkaWire

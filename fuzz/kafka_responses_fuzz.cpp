// Bytes of a Kafka broker: the frame reader cuts the stream at the selector's chunk size, every
// frame goes to each response reader and its body to the record-set reader. Damaged bytes may
// only end in KafkaException; no read passes its frame, no refused size is kept, and a batch
// we build from the frame's text reads back as that record.
#include <cstdlib>

#include "domain/services/streaming/kafka_native/kafka_wire.h"
#include "fuzz_input.h"

namespace {

template <typename Read> void readFrame(const QByteArray &frame, const Read &read) {
    KafkaWire::Dec d(frame);
    try {
        (void)d.int32(); // correlation id
        read(d);
    } catch (const KafkaException &) {
    }
    fuzz::require(d.pos() <= d.end() && d.end() == frame.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace KafkaWire;
    const size_t chunk = size_t(fuzz::takeSelector(data, size)) * 7 + 1;
    FrameReader reader;
    qsizetype appended = 0;
    for (size_t at = 0; at < size; at += chunk) {
        const qsizetype n = qsizetype(std::min(chunk, size - at));
        reader.append(QByteArrayView(reinterpret_cast<const char *>(data + at), n));
        appended += n;
        fuzz::require(reader.broken() ? reader.buffered() == 0 : reader.buffered() <= appended);
        try {
            while (std::optional<QByteArray> frame = reader.next()) {
                fuzz::require(frame->size() <= kMaxFrame);
                readFrame(*frame, [](Dec &d) { (void)readMetadata(d); });
                readFrame(*frame, [](Dec &d) { (void)readListOffsets(d); });
                readFrame(*frame, [](Dec &d) { (void)readProduce(d); });
                readFrame(*frame, [](Dec &d) { (void)readFetch(d); });
                readFrame(*frame, [](Dec &d) { readSaslHandshake(d); });
                readFrame(*frame, [](Dec &d) { readSaslAuthenticate(d); });
                try {
                    (void)_parseRecordBatches(*frame);
                } catch (const KafkaException &) {
                }
                const QString value = QString::fromUtf8(*frame);
                QString key = value.left(8);
                if (!key.isEmpty() && key.back().isHighSurrogate()) key.chop(1);
                const QList<KafkaRecord> back = _parseRecordBatches(_buildRecordBatch(key, value, 1));
                fuzz::require(back.size() == 1 && back[0].offset == 0 && back[0].key == key && back[0].value == value);
            }
        } catch (const KafkaException &) {
            fuzz::require(reader.broken());
        }
    }
    return 0;
}

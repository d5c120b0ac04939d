// Any body a REST proxy might answer: each reader either reads it or refuses it with
// KafkaException; what it reads is well-formed (a record's value is JSON text again), and the
// produce body built from the same text reads back with that value and key.
#include "domain/services/streaming/kafka_native/kafka_wire.h"
#include "domain/services/streaming/kafka_rest/kafka_rest_answers.h"
#include "fuzz_input.h"

namespace {

template <typename Read> void refusedOrRead(const Read &read) {
    try {
        read();
    } catch (const KafkaException &e) {
        fuzz::require(!e.message().isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body = fuzz::bytesOf(data, size);
    refusedOrRead([&] { (void)KafkaRest::topicNames(body); });
    refusedOrRead([&] { (void)KafkaRest::firstOffset(body); });
    refusedOrRead([&] { fuzz::require(!KafkaRest::baseUri(body).isEmpty()); });
    refusedOrRead([&] {
        for (const KafkaRestRecord &r : KafkaRest::records(body)) {
            const QByteArray value = r.value.toUtf8();
            fuzz::require(Json::accept(value.begin(), value.end()));
        }
    });

    const QString text = QString::fromUtf8(body);
    const Json value = KafkaRest::tryJson(text);
    const QByteArray utf8 = text.toUtf8();
    if (!Json::accept(utf8.begin(), utf8.end())) fuzz::require(value.is_string());
    const QString key = text.left(4);
    const QByteArray produced = KafkaRest::produceBody(key.isEmpty() ? std::nullopt : std::optional<QString>(key), text);
    const Json back = Json::parse(produced.begin(), produced.end());
    fuzz::require(back.at("records").size() == 1);
    const Json &record = back.at("records").at(0);
    fuzz::require(record.contains("key") == !key.isEmpty());
    fuzz::require(record.at("value") == value || value.is_number_float());
    return 0;
}

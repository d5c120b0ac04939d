#include <gtest/gtest.h>

#include <functional>

#include "core/l10n/app_strings.h"
#include "domain/services/streaming/kafka_native/kafka_wire.h"
#include "domain/services/streaming/kafka_rest/kafka_rest_answers.h"

namespace kafka_rest_answers_test {

namespace {

// What a reader gives for a body: its result as text, or the refusal's key text.
QString outcome(const std::function<QString()> &read) {
    try {
        return read();
    } catch (const KafkaException &e) {
        return QStringLiteral("refused: ") + e.message();
    }
}

QString refused(const char *key) { return QStringLiteral("refused: ") + tr_(key); }

TEST(KafkaRestAnswers, ReadersTakeTheApiShapeAndRefuseTheRest) {
    const auto topics = [](const QByteArray &b) { return KafkaRest::topicNames(b).join(QLatin1Char(',')); };
    const auto offset = [](const QByteArray &b) { return QString::number(KafkaRest::firstOffset(b)); };
    const auto base = [](const QByteArray &b) { return KafkaRest::baseUri(b); };
    const auto records = [](const QByteArray &b) {
        QStringList out;
        for (const KafkaRestRecord &r : KafkaRest::records(b)) out << QStringLiteral("%1@%2=%3").arg(r.partition).arg(r.offset).arg(r.value);
        return out.join(QLatin1Char(' '));
    };
    struct Case {
        const char *name;
        std::function<QString(const QByteArray &)> read;
        QByteArray body;
        QString expected;
    } cases[] = {
        {"topic names in order", topics, R"(["b","a","_schemas"])", "b,a,_schemas"},
        {"no topics", topics, "[]", ""},
        {"topics as an object", topics, R"({"topics":["a"]})", refused("stream_rest_no_topic_list")},
        {"a topic that is no text", topics, R"(["a",1])", refused("stream_rest_no_topic_list")},
        {"topics not JSON", topics, "<html>", refused("stream_rest_no_topic_list")},
        {"first offset", offset, R"({"offsets":[{"partition":0,"offset":17},{"offset":18}]})", "17"},
        {"no offsets", offset, R"({"key_schema_id":null})", refused("stream_rest_no_offsets")},
        {"empty offsets", offset, R"({"offsets":[]})", refused("stream_rest_no_offsets")},
        {"offset as text", offset, R"({"offsets":[{"offset":"17"}]})", refused("stream_rest_no_offsets")},
        {"offset with an error and none", offset, R"({"offsets":[{"partition":null,"offset":null,"error_code":40403}]})",
         refused("stream_rest_no_offsets")},
        {"base uri", base, R"({"instance_id":"i","base_uri":"http://p:8082/consumers/g/instances/i"})",
         "http://p:8082/consumers/g/instances/i"},
        {"empty base uri", base, R"({"base_uri":""})", refused("stream_rest_no_base_uri")},
        {"no base uri", base, R"({"error_code":40902,"message":"exists"})", refused("stream_rest_no_base_uri")},
        {"records, values as JSON text", records,
         R"([{"topic":"t","key":null,"value":{"a":[1,"x"]},"partition":2,"offset":7},{"value":"s","partition":0,"offset":8}])",
         R"(2@7={"a":[1,"x"]} 0@8="s")"},
        {"a record without a value", records, R"([{"partition":0,"offset":1}])", "0@1=null"},
        {"a record without an offset", records, R"([{"partition":0,"value":1}])", refused("stream_rest_no_records")},
        {"records as an object", records, R"({"records":[]})", refused("stream_rest_no_records")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome([&] { return c.read(c.body); }), c.expected);
    }
}

TEST(KafkaRestAnswers, ProduceBodyKeepsJsonValuesAndSendsOtherTextAsAString) {
    struct Case {
        const char *name;
        std::optional<QString> key;
        QString value;
        QByteArray body;
    } cases[] = {
        {"object, no key", std::nullopt, R"({"hello":"world"})", R"({"records":[{"value":{"hello":"world"}}]})"},
        {"number with a key", QStringLiteral("k1"), "42", R"({"records":[{"key":"k1","value":42}]})"},
        {"text that is not JSON", std::nullopt, "hello world", R"({"records":[{"value":"hello world"}]})"},
        {"cut JSON", std::nullopt, R"({"a":)", R"({"records":[{"value":"{\"a\":"}]})"},
        {"blanks kept", std::nullopt, " 7 ", R"({"records":[{"value":7}]})"},
        {"empty value", std::nullopt, "", R"({"records":[{"value":""}]})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KafkaRest::produceBody(c.key, c.value), c.body);
    }
    EXPECT_EQ(KafkaRest::consumerBody(), R"({"format":"json","auto.offset.reset":"earliest"})");
    EXPECT_EQ(KafkaRest::subscriptionBody(QStringLiteral("orders")), R"({"topics":["orders"]})");
}

TEST(KafkaRestAnswers, BasicAuthEncodesUserColonPasswordAsUtf8) {
    EXPECT_EQ(KafkaRest::basicAuth(QStringLiteral("alice"), QStringLiteral(" s3cret ")), "Basic " + QByteArray("alice: s3cret ").toBase64());
    EXPECT_EQ(KafkaRest::basicAuth(QStringLiteral("ü"), QString()), "Basic " + QByteArray("\xc3\xbc:").toBase64());
}

} // namespace

} // namespace kafka_rest_answers_test

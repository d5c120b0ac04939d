#include "domain/services/streaming/kafka_rest/kafka_rest_answers.h"

#include "core/l10n/app_strings.h"
#include "domain/services/streaming/kafka_native/kafka_wire.h"

namespace {

std::optional<Json> parsed(const QByteArray &body) {
    try {
        return Json::parse(body.begin(), body.end());
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

[[noreturn]] void refuse(const char *key) { throw KafkaException(tr_(key)); }

// Whole numbers only: a proxy that writes 3.0 or "3" for an offset is not the API.
std::optional<qint64> whole(const Json &object, const char *key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<qint64>();
}

QString dumped(const Json &j) {
    return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
}

} // namespace

namespace KafkaRest {

Json tryJson(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    if (std::optional<Json> j = parsed(utf8)) return *j;
    return Json(text.toStdString());
}

QStringList topicNames(const QByteArray &body) {
    const std::optional<Json> j = parsed(body);
    if (!j || !j->is_array()) refuse("stream_rest_no_topic_list");
    QStringList names;
    for (const Json &e : *j) {
        if (!e.is_string()) refuse("stream_rest_no_topic_list");
        names << QString::fromStdString(e.get<std::string>());
    }
    return names;
}

qint64 firstOffset(const QByteArray &body) {
    const std::optional<Json> j = parsed(body);
    if (!j || !j->is_object()) refuse("stream_rest_no_offsets");
    const auto offsets = j->find("offsets");
    if (offsets == j->end() || !offsets->is_array() || offsets->empty() || !offsets->front().is_object())
        refuse("stream_rest_no_offsets");
    const std::optional<qint64> offset = whole(offsets->front(), "offset");
    if (!offset) refuse("stream_rest_no_offsets");
    return *offset;
}

QString baseUri(const QByteArray &body) {
    const std::optional<Json> j = parsed(body);
    if (!j || !j->is_object()) refuse("stream_rest_no_base_uri");
    const auto uri = j->find("base_uri");
    if (uri == j->end() || !uri->is_string() || uri->get<std::string>().empty()) refuse("stream_rest_no_base_uri");
    return QString::fromStdString(uri->get<std::string>());
}

QList<KafkaRestRecord> records(const QByteArray &body) {
    const std::optional<Json> j = parsed(body);
    if (!j || !j->is_array()) refuse("stream_rest_no_records");
    QList<KafkaRestRecord> out;
    for (const Json &e : *j) {
        if (!e.is_object()) refuse("stream_rest_no_records");
        const std::optional<qint64> partition = whole(e, "partition"), offset = whole(e, "offset");
        if (!partition || !offset) refuse("stream_rest_no_records");
        const auto value = e.find("value");
        out.append({*partition, *offset, value == e.end() ? QStringLiteral("null") : dumped(*value)});
    }
    return out;
}

QByteArray produceBody(const std::optional<QString> &key, const QString &value) {
    Json record = Json::object();
    if (key) record["key"] = key->toStdString();
    record["value"] = tryJson(value);
    Json body = Json::object();
    body["records"] = Json::array({record});
    return dumped(body).toUtf8();
}

QByteArray consumerBody() { return QByteArrayLiteral(R"({"format":"json","auto.offset.reset":"earliest"})"); }

QByteArray subscriptionBody(const QString &topic) {
    Json body = Json::object();
    body["topics"] = Json::array({topic.toStdString()});
    return dumped(body).toUtf8();
}

QByteArray basicAuth(const QString &user, const QString &password) {
    return QByteArrayLiteral("Basic ") + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

} // namespace KafkaRest

#pragma once
// What the Kafka panel reads of a REST proxy's answers (REST Proxy API v2), and the bodies it
// sends. Plain functions over text, without a socket, so the fuzz target reaches them.
//
// Each reader takes the answer's body and throws KafkaException with a string-table text when
// the body is not the JSON it expects:
// - topicNames: an array of texts ("stream_rest_no_topic_list");
// - firstOffset: an object whose "offsets" array starts with an object holding a whole
//   "offset" ("stream_rest_no_offsets");
// - baseUri: an object with a non-empty text "base_uri" ("stream_rest_no_base_uri");
// - records: an array of objects, each with whole "partition" and "offset" ("stream_rest_no_records").
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/json.h"

struct KafkaRestRecord {
    qint64 partition = 0;
    qint64 offset = 0;
    QString value; // the record's "value" written as JSON text ("null" when it has none)
};

namespace KafkaRest {

// The value the text parses to as JSON, or the text itself as a JSON string.
Json tryJson(const QString &text);

QStringList topicNames(const QByteArray &body);
qint64 firstOffset(const QByteArray &body);
QString baseUri(const QByteArray &body);
QList<KafkaRestRecord> records(const QByteArray &body);

// {"records":[{"key":…,"value":…}]}; "key" only when given.
QByteArray produceBody(const std::optional<QString> &key, const QString &value);
// {"format":"json","auto.offset.reset":"earliest"}
QByteArray consumerBody();
// {"topics":[topic]}
QByteArray subscriptionBody(const QString &topic);

// The header value of Basic auth: "Basic " + base64 of user ":" password (UTF-8).
QByteArray basicAuth(const QString &user, const QString &password);

} // namespace KafkaRest

#pragma once
// Peers of the streaming hub's tests: scripted Kafka answers for the broker fake, and a Kafka
// REST proxy on LoopbackHttpServer with the six endpoints the panel uses, Basic auth when set,
// and a base_uri that names an address of the proxy's own choosing.
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <tuple>

#include "core/utils/json.h"
#include "domain/services/streaming/kafka_native/kafka_wire.h"
#include "domain/services/streaming/kafka_rest/kafka_rest_answers.h"
#include "support/kafka_broker_fake.h"
#include "support/loopback_http_server.h"

namespace hubfakes {

using namespace kafkafake;

struct Broker {
    qint32 id;
    QString host;
    qint32 port;
};

// A Metadata v1 answer: the brokers in order, the controller, and topics with their partition counts.
inline QByteArray metadataBody(const QList<Broker> &brokers, qint32 controller, const QList<QPair<QString, int>> &topics) {
    QByteArray b = i32(qint32(brokers.size()));
    for (const Broker &br : brokers) b += i32(br.id) + str(br.host.toUtf8()) + i32(br.port) + str(std::nullopt);
    b += i32(controller) + i32(qint32(topics.size()));
    for (const auto &[name, partitions] : topics) {
        b += i16(0) + str(name.toUtf8()) + i8(0) + i32(partitions);
        for (int p = 0; p < partitions; ++p) b += i16(0) + i32(p) + i32(1) + i32(1) + i32(1) + i32(1) + i32(1);
    }
    return b;
}

// n topics "t00", "t01", ... of one partition each.
inline QList<QPair<QString, int>> manyTopics(int n) {
    QList<QPair<QString, int>> out;
    for (int i = 0; i < n; ++i) out.append({QStringLiteral("t%1").arg(i, 2, 10, QLatin1Char('0')), 1});
    return out;
}

inline QByteArray saslHandshakeOk() { return i16(0) + i32(1) + str("PLAIN"); }
inline QByteArray saslAuthenticateOk() { return i16(0) + str(std::nullopt) + i32(0) + i64(0); }
inline QByteArray listOffsetsAnswer(qint64 offset) { return i32(1) + str("t") + i32(1) + i32(0) + i16(0) + i64(-1) + i64(offset); }
inline QByteArray produceAnswer(qint64 base) { return i32(1) + str("t") + i32(1) + i32(0) + i16(0) + i64(base) + i64(-1) + i32(0); }

// A Fetch v4 answer of `count` records from `first`, each its own batch ("v<offset>", key "k<offset>" on even offsets).
inline QByteArray fetchAnswer(qint64 first, int count) {
    QByteArray records;
    for (int i = 0; i < count; ++i) {
        const qint64 offset = first + i;
        const std::optional<QString> key = offset % 2 == 0 ? std::optional<QString>(QStringLiteral("k%1").arg(offset)) : std::nullopt;
        QByteArray batch = KafkaWire::_buildRecordBatch(key, QStringLiteral("v%1").arg(offset), 1766200000000);
        batch.replace(0, 8, i64(offset)); // the base offset lies outside the CRC
        records += batch;
    }
    return i32(0) + i32(1) + str("t") + i32(1) + i32(0) + i16(0) + i64(first + count) + i64(first + count) + i32(0) +
           i32(qint32(records.size())) + records;
}

// The REST proxy. Every answer is made on the test's thread from the recorded state.
struct RestProxyFake {
    explicit RestProxyFake(std::optional<QSslConfiguration> tls = std::nullopt)
        : server(tls ? std::make_unique<LoopbackHttpServer>([this](const HttpExchange &e) { return answer(e); }, *tls)
                     : std::make_unique<LoopbackHttpServer>([this](const HttpExchange &e) { return answer(e); })) {}

    QString user, password; // Basic auth required when user is set
    QStringList topics = {QStringLiteral("orders"), QStringLiteral("payments")};
    std::optional<QString> baseUriAuthority; // "host:port" the base_uri names; the proxy's own address otherwise
    Json records = Json::array();
    qint64 nextOffset = 41;
    int consumersCreated = 0;
    QStringList subscriptions;                // topics of every subscription request
    std::optional<HttpAnswer> topicsAnswer;   // in place of the topic list

    std::unique_ptr<LoopbackHttpServer> server;

    QString url() const { return server->baseUrl(); }
    QList<HttpExchange> requests() const { return server->requests(); }
    QList<HttpExchange> requestsTo(const QByteArray &method, const QString &pathStart) const {
        QList<HttpExchange> out;
        for (const HttpExchange &e : requests())
            if (e.method == method && e.path.startsWith(pathStart)) out.append(e);
        return out;
    }

    HttpAnswer json(int status, const QByteArray &body) const { return HttpAnswer{status, body}; }

    HttpAnswer answer(const HttpExchange &e) {
        if (!user.isEmpty() && e.header("Authorization") != KafkaRest::basicAuth(user, password))
            return json(401, R"({"error_code":40101,"message":"Unauthorized"})");
        const QStringList parts = e.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (e.method == "GET" && e.path == QLatin1String("/topics")) {
            if (topicsAnswer) return *topicsAnswer;
            Json names = Json::array();
            for (const QString &t : topics) names.push_back(t.toStdString());
            return json(200, QByteArray::fromStdString(names.dump()));
        }
        if (e.method == "POST" && parts.size() == 2 && parts[0] == QLatin1String("topics"))
            return json(200, QByteArrayLiteral(R"({"offsets":[{"partition":0,"offset":)") + QByteArray::number(nextOffset++) + "}]}");
        if (e.method == "POST" && parts.size() == 2 && parts[0] == QLatin1String("consumers")) {
            ++consumersCreated;
            const QString authority = baseUriAuthority.value_or(QUrl(url()).authority());
            const QString scheme = QUrl(url()).scheme();
            const QString base = scheme + QStringLiteral("://") + authority + QStringLiteral("/consumers/") + parts[1] +
                                 QStringLiteral("/instances/i%1").arg(consumersCreated);
            return json(200, (QStringLiteral(R"({"instance_id":"i%1","base_uri":")").arg(consumersCreated) + base + QStringLiteral("\"}")).toUtf8());
        }
        if (e.method == "POST" && e.path.endsWith(QLatin1String("/subscription"))) {
            const Json body = Json::parse(e.body.begin(), e.body.end(), nullptr, false);
            if (body.is_object() && body.contains("topics") && body["topics"].is_array() && !body["topics"].empty())
                subscriptions << QString::fromStdString(body["topics"][0].get<std::string>());
            return HttpAnswer{204, {}, {}};
        }
        if (e.method == "GET" && e.path.endsWith(QLatin1String("/records"))) return json(200, QByteArray::fromStdString(records.dump()));
        if (e.method == "DELETE" && e.path.startsWith(QLatin1String("/consumers/"))) return HttpAnswer{204, {}, {}};
        return json(404, R"({"error_code":404,"message":"not found"})");
    }
};

} // namespace hubfakes

#pragma once
// AI providers on loopback for tests: answer bodies in each kind's format, and a route that
// sends AiService's requests to a LoopbackHttpServer for as long as it lives.
//
//   LoopbackHttpServer server(aitest::replyingWith("Hello"));
//   aitest::AiRoute route(server);              // every kind, short limits
//   AiService::sendMessage(config, messages);   // answered "Hello" in config's own format
#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/ai_provider_config.h"
#include "support/loopback_http_server.h"

namespace aitest {

// A 200 answer body of the kind carrying `text`; `reason` is its finish or stop reason
// (omitted when empty).
QByteArray answerBody(AiProviderType type, const QString &text, const QString &reason = {});
HttpAnswer answer(AiProviderType type, const QString &text, const QString &reason = {});
// The kind a request was sent for, read from its path; std::nullopt for another path.
std::optional<AiProviderType> kindOf(const HttpExchange &request);
// Answers every request with `text` in the format of the kind it was sent for.
LoopbackHttpServer::Handler replyingWith(const QString &text);
// One answer of a script: `text` in the request's format when `status` is 200, otherwise that
// status with the error message "boom"; sent after `delayMs`.
struct Scripted {
    QString text;
    int status = 200;
    int delayMs = 0;
};
// Answers each request with the next entry taken from the front of `*script` (which must
// outlive the server), and "ok" once it is empty.
LoopbackHttpServer::Handler scripted(QList<Scripted> *script);
// The request's JSON body (null when it is not JSON).
Json bodyOf(const HttpExchange &request);

// While it lives, all four kinds are sent to `server` (and a TLS server's certificate is
// trusted), with the given limits of a request and of testConnection. Restores the public
// hosts and the normal limits when it goes.
class AiRoute {
public:
    explicit AiRoute(const LoopbackHttpServer &server, int requestMs = 3000, int probeMs = 2000,
                     const QList<QSslCertificate> &trusted = {});
    ~AiRoute();
    AiRoute(const AiRoute &) = delete;
    AiRoute &operator=(const AiRoute &) = delete;
};

} // namespace aitest

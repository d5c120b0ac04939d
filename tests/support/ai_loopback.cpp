#include "support/ai_loopback.h"

#include <QUrl>

#include "domain/services/ai/ai_service.h"

namespace aitest {

QByteArray answerBody(AiProviderType type, const QString &text, const QString &reason) {
    Json body = Json::object();
    switch (type) {
    case AiProviderType::claude:
        body["content"] = Json::array({Json{{"type", "text"}, {"text", text.toStdString()}}});
        if (!reason.isEmpty()) body["stop_reason"] = reason;
        break;
    case AiProviderType::gemini: {
        Json candidate = Json{{"content", Json{{"role", "model"}, {"parts", Json::array({Json{{"text", text.toStdString()}}})}}}};
        if (!reason.isEmpty()) candidate["finishReason"] = reason;
        body["candidates"] = Json::array({candidate});
        break;
    }
    case AiProviderType::openai:
    case AiProviderType::groq: {
        Json choice = Json{{"index", 0}, {"message", Json{{"role", "assistant"}, {"content", text.toStdString()}}}};
        if (!reason.isEmpty()) choice["finish_reason"] = reason;
        body["choices"] = Json::array({choice});
        break;
    }
    }
    return QByteArray::fromStdString(body.dump());
}

HttpAnswer answer(AiProviderType type, const QString &text, const QString &reason) {
    return HttpAnswer{200, answerBody(type, text, reason)};
}

std::optional<AiProviderType> kindOf(const HttpExchange &request) {
    if (request.path == QLatin1String("/openai/v1/chat/completions")) return AiProviderType::groq;
    if (request.path == QLatin1String("/v1/chat/completions")) return AiProviderType::openai;
    if (request.path == QLatin1String("/v1/messages")) return AiProviderType::claude;
    if (request.path.startsWith(QLatin1String("/v1beta/models/"))) return AiProviderType::gemini;
    return std::nullopt;
}

LoopbackHttpServer::Handler replyingWith(const QString &text) {
    return [text](const HttpExchange &request) {
        const auto kind = kindOf(request);
        return kind ? answer(*kind, text) : HttpAnswer{404, R"({"error":{"message":"no such path"}})"};
    };
}

LoopbackHttpServer::Handler scripted(QList<Scripted> *script) {
    return [script](const HttpExchange &request) {
        const auto kind = kindOf(request).value_or(AiProviderType::groq);
        const Scripted s = script->isEmpty() ? Scripted{QStringLiteral("ok")} : script->takeFirst();
        HttpAnswer a = s.status == 200 ? answer(kind, s.text) : HttpAnswer{s.status, R"({"error":{"message":"boom"}})"};
        a.delayMs = s.delayMs;
        return a;
    };
}

Json bodyOf(const HttpExchange &request) { return json::parse(QString::fromUtf8(request.body)).value_or(Json()); }

AiRoute::AiRoute(const LoopbackHttpServer &server, int requestMs, int probeMs, const QList<QSslCertificate> &trusted) {
    for (AiProviderType t : AiProviders::all()) AiService::setBaseUrlForTesting(t, QUrl(server.baseUrl()));
    AiService::setTimeoutsForTesting(requestMs, probeMs);
    AiService::setTrustedCertificatesForTesting(trusted);
}

AiRoute::~AiRoute() {
    for (AiProviderType t : AiProviders::all()) AiService::setBaseUrlForTesting(t, {});
    AiService::setTimeoutsForTesting(60000, 15000);
    AiService::setTrustedCertificatesForTesting({});
}

} // namespace aitest

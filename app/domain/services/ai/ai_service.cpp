#include "domain/services/ai/ai_service.h"

#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QRegularExpression>
#include <QSslConfiguration>
#include <QTimer>
#include <memory>
#include <optional>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/http_call.h"

namespace {

int g_requestTimeoutMs = 60000;
int g_probeTimeoutMs = 15000;

QHash<int, QUrl> &baseOverrides() {
    static QHash<int, QUrl> map;
    return map;
}

QList<QSslCertificate> &trustedForTesting() {
    static QList<QSslCertificate> certificates;
    return certificates;
}

QUrl baseUrl(AiProviderType type) {
    const QUrl o = baseOverrides().value(int(type));
    if (o.isValid() && !o.isEmpty()) return o;
    switch (type) {
    case AiProviderType::groq: return QUrl(QStringLiteral("https://api.groq.com"));
    case AiProviderType::openai: return QUrl(QStringLiteral("https://api.openai.com"));
    case AiProviderType::claude: return QUrl(QStringLiteral("https://api.anthropic.com"));
    case AiProviderType::gemini: break;
    }
    return QUrl(QStringLiteral("https://generativelanguage.googleapis.com"));
}

QString label(AiProviderType type) {
    switch (type) {
    case AiProviderType::groq: return QStringLiteral("Groq");
    case AiProviderType::openai: return QStringLiteral("OpenAI");
    case AiProviderType::claude: return QStringLiteral("Claude");
    case AiProviderType::gemini: break;
    }
    return QStringLiteral("Gemini");
}

// The text form of a JSON value, as the answers are read: strings as they are, null as empty.
QString textOf(const Json &v) {
    if (v.is_string()) return QString::fromStdString(v.get_ref<const std::string &>());
    if (v.is_null()) return QString();
    return QString::fromStdString(v.dump());
}

const Json *member(const Json &o, const char *key) {
    if (!o.is_object()) return nullptr;
    auto it = o.find(key);
    return it == o.end() ? nullptr : &*it;
}

QString emptyMessage(const QString &label, const QString &reason) {
    const QString r = reason.toLower();
    if (r == QLatin1String("length") || r == QLatin1String("max_tokens"))
        return label + QStringLiteral(": jawaban terpotong di batas token sebelum teksnya keluar. Model reasoning "
                                      "memakai token untuk berpikir — coba model non-reasoning atau perpendek pertanyaan.");
    if (r == QLatin1String("safety") || r == QLatin1String("content_filter") || r == QLatin1String("recitation"))
        return label + QStringLiteral(": jawaban diblokir filter konten (") + reason + QStringLiteral(").");
    QString m = label + QStringLiteral(": response kosong");
    if (!reason.isEmpty()) m += QStringLiteral(" (") + reason + QLatin1Char(')');
    return m;
}

QString chatText(const Json &body, const QString &label) {
    const Json *choices = member(body, "choices");
    if (!choices || !choices->is_array() || choices->empty()) throw AppException(label + QStringLiteral(": response kosong"));
    const Json &choice = (*choices)[0];
    if (!choice.is_object()) throw AppException(label + QStringLiteral(": format response tidak dikenal"));
    QString text;
    const Json *message = member(choice, "message");
    const Json *content = message ? member(*message, "content") : nullptr;
    if (content && content->is_array()) {
        for (const Json &part : *content) {
            if (!part.is_object()) continue;
            if (const Json *t = member(part, "text"))
                text += textOf(*t);
            else if (const Json *c = member(part, "content"))
                text += textOf(*c);
        }
    } else if (content) {
        text = textOf(*content);
    }
    text = AiService::cleanText(text);
    if (!text.isEmpty()) return text;
    const Json *finish = member(choice, "finish_reason");
    throw AppException(emptyMessage(label, finish ? textOf(*finish) : QString()));
}

QString claudeText(const Json &body) {
    const Json *content = member(body, "content");
    const Json *stop = member(body, "stop_reason");
    const QString reason = stop ? textOf(*stop) : QString();
    if (content && content->is_array() && !content->empty()) {
        QString text;
        for (const Json &part : *content) {
            if (!part.is_object()) continue;
            const Json *type = member(part, "type");
            if (type && !(type->is_string() && type->get_ref<const std::string &>() == "text")) continue;
            if (const Json *t = member(part, "text")) text += textOf(*t);
        }
        text = AiService::cleanText(text);
        if (!text.isEmpty()) return text;
    }
    throw AppException(emptyMessage(QStringLiteral("Claude"), reason));
}

QString geminiText(const Json &body) {
    const Json *candidates = member(body, "candidates");
    if (!candidates || !candidates->is_array() || candidates->empty())
        throw AppException(QStringLiteral("Gemini: response kosong / blocked oleh safety filter"));
    const Json &first = (*candidates)[0];
    const Json *finish = member(first, "finishReason");
    const QString reason = finish ? textOf(*finish) : QString();
    const Json *content = member(first, "content");
    const Json *parts = content ? member(*content, "parts") : nullptr;
    if (parts && parts->is_array() && !parts->empty()) {
        QString text;
        for (const Json &part : *parts) {
            if (!part.is_object()) continue;
            const Json *thought = member(part, "thought");
            if (thought && thought->is_boolean() && thought->get<bool>()) continue;
            if (const Json *t = member(part, "text")) text += textOf(*t);
        }
        text = AiService::cleanText(text);
        if (!text.isEmpty()) return text;
    }
    throw AppException(emptyMessage(QStringLiteral("Gemini"), reason));
}

// Straight from the bytes (answers run to tens of kilobytes); a body with bytes that are not
// UTF-8 is read as the text form would show it.
std::optional<Json> parseBody(const QByteArray &body) {
    Json j = Json::parse(body.constData(), body.constData() + body.size(), nullptr, /*allow_exceptions=*/false);
    if (!j.is_discarded()) return j;
    return json::parse(QString::fromUtf8(body));
}

Json apiMessages(const QList<AiMessage> &messages) {
    Json out = Json::array();
    for (const AiMessage &m : messages)
        if (m.role != AiRole::system) out.push_back(m.toApiMap());
    return out;
}

struct Request {
    QNetworkRequest request;
    QByteArray body;
};

// The model id is one path segment, whatever the user typed: "/", "?" and blanks are escaped.
QString modelSegment(const QString &model) { return QString::fromLatin1(QUrl::toPercentEncoding(model)); }

Request buildRequest(const AiProviderConfig &config, const QList<AiMessage> &messages, const QString &system) {
    Request r;
    Json body = Json::object();
    const AiProviderType type = config.type;
    QUrl url = baseUrl(type);
    QString path = url.path(QUrl::FullyEncoded);
    if (path.endsWith(QLatin1Char('/'))) path.chop(1);
    if (type == AiProviderType::groq || type == AiProviderType::openai) {
        path +=
            type == AiProviderType::groq ? QStringLiteral("/openai/v1/chat/completions") : QStringLiteral("/v1/chat/completions");
        body["model"] = config.model;
        Json msgs = Json::array();
        msgs.push_back(Json{{"role", "system"}, {"content", system.toStdString()}});
        for (const Json &m : apiMessages(messages)) msgs.push_back(m);
        body["messages"] = msgs;
        body["temperature"] = config.temperature;
        body["max_tokens"] = type == AiProviderType::groq ? 8192 : 4096;
        r.request.setRawHeader("Authorization", "Bearer " + config.apiKey.toUtf8());
    } else if (type == AiProviderType::claude) {
        path += QStringLiteral("/v1/messages");
        body["model"] = config.model;
        body["max_tokens"] = 4096;
        body["system"] = system;
        body["messages"] = apiMessages(messages);
        body["temperature"] = config.temperature;
        r.request.setRawHeader("x-api-key", config.apiKey.toUtf8());
        r.request.setRawHeader("anthropic-version", "2023-06-01");
    } else {
        // The key goes in a header, never in the URL: URLs reach failure texts and logs.
        path += QStringLiteral("/v1beta/models/") + modelSegment(config.model) + QStringLiteral(":generateContent");
        body["system_instruction"] = Json{{"parts", Json::array({Json{{"text", system.toStdString()}}})}};
        Json contents = Json::array();
        for (const AiMessage &m : messages) {
            if (m.role == AiRole::system) continue;
            contents.push_back(Json{{"role", m.role == AiRole::user ? "user" : "model"},
                                    {"parts", Json::array({Json{{"text", m.content.toStdString()}}})}});
        }
        body["contents"] = contents;
        body["generationConfig"] = Json{{"temperature", config.temperature}, {"maxOutputTokens", 4096}};
        r.request.setRawHeader("x-goog-api-key", config.apiKey.toUtf8());
    }
    url.setPath(path, QUrl::StrictMode);
    r.request.setUrl(url);
    r.request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // A redirect is a failure like any status but 200: following one would send the key headers
    // to whatever host it names.
    r.request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!trustedForTesting().isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(trustedForTesting());
        r.request.setSslConfiguration(tls);
    }
    r.body = QByteArray::fromStdString(body.dump());
    return r;
}

// One manager per thread, kept for the thread's life, so connections to a provider are reused.
QNetworkAccessManager &threadManager() {
    thread_local QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager();
        HttpCall::keepForThread(manager);
    }
    return *manager;
}

// A provider that echoes the key in its error text must not get it into the chat or a log.
QString withoutKey(QString message, const QString &key) {
    if (key.size() >= 8) message.replace(key, QStringLiteral("***"));
    return message;
}

bool looksLikeHtml(const QString &text) {
    const QString head = text.left(1024).trimmed().toLower();
    return head.startsWith(QLatin1String("<!doctype html")) || head.startsWith(QLatin1String("<html")) ||
           head.contains(QLatin1String("<body")) || head.contains(QLatin1String("<head"));
}

// The text a page shows: scripts, styles and tags gone, entities of the common five read,
// white space folded.
QString htmlText(const QString &html) {
    static const QRegularExpression hidden(QStringLiteral("<(script|style|head)\\b[^>]*>[\\s\\S]*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression comment(QStringLiteral("<!--[\\s\\S]*?-->"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QString t = html.left(256 * 1024);
    t.remove(comment).remove(hidden).replace(tag, QStringLiteral(" "));
    t.replace(QLatin1String("&lt;"), QLatin1String("<")).replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&#39;"), QLatin1String("'"));
    t.replace(QLatin1String("&nbsp;"), QLatin1String(" ")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t.replace(space, QStringLiteral(" ")).trimmed();
}

bool isRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// One call to a provider: its request, re-posted after a same-host redirect, under one deadline.
struct Call {
    QNetworkRequest request;
    QByteArray body;
    QString name;
    AiProviderType type;
    QString key;
    int limitMs = 0;
    int redirects = 0;
    bool timedOut = false;
    QPointer<QNetworkReply> reply;
    QTimer *deadline = nullptr;
    std::shared_ptr<QPromise<QString>> promise;
};

void post(const std::shared_ptr<Call> &call);

void settle(const std::shared_ptr<Call> &call, const std::function<QString()> &answer) {
    if (call->deadline) call->deadline->deleteLater();
    call->deadline = nullptr;
    try {
        call->promise->addResult(answer());
    } catch (const AppException &e) {
        call->promise->setException(AppException(withoutKey(e.message(), call->key)));
    }
    call->promise->finish();
}

void post(const std::shared_ptr<Call> &call) {
    QNetworkReply *reply = threadManager().post(call->request, call->body);
    call->reply = reply;
    QObject::connect(reply, &QNetworkReply::finished, reply, [call, reply] {
        reply->deleteLater();
        if (call->timedOut)
            return settle(call, [call]() -> QString {
                throw AppException(call->name + QStringLiteral(": waktu habis menunggu response (%1 detik)").arg(call->limitMs / 1000.0));
            });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (isRedirect(status) && reply->hasRawHeader("Location")) {
            const QUrl from = call->request.url();
            const QUrl target = from.resolved(QUrl::fromEncoded(reply->rawHeader("Location")));
            const QString where = target.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
            const QString head = QLatin1Char('[') + call->name + QLatin1Char(' ') + QString::number(status) + QStringLiteral("] ");
            if (!HttpCall::sameOrigin(target, from))
                return settle(call, [head, where]() -> QString {
                    throw AppException(head + AppStrings::of(QStringLiteral("ai_redirect_elsewhere")).arg(where));
                });
            if (++call->redirects > AiService::kMaxRedirects)
                return settle(call, [head]() -> QString {
                    throw AppException(head + AppStrings::of(QStringLiteral("ai_redirect_too_many")).arg(AiService::kMaxRedirects));
                });
            call->request.setUrl(target);
            return post(call);
        }
        // A status with a cut-off body is a transport failure, not an answer to read.
        if (status == 0 || (status == 200 && reply->error() != QNetworkReply::NoError)) {
            const QString why = reply->errorString();
            return settle(call, [call, why]() -> QString {
                throw AppException(QStringLiteral("Gagal menghubungi ") + call->name + QStringLiteral(": ") + why);
            });
        }
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        const QByteArray body = reply->readAll();
        settle(call, [call, status, body, reason] { return AiService::readAnswer(call->type, status, body, reason); });
    });
}

} // namespace

namespace AiService {

QString defaultSystemPrompt() {
    return QStringLiteral("You are an expert programming assistant embedded in Wrenfold, a mobile developer tools app.\n"
                          "Your specialties: server management via SSH, backend code (Go, PHP/Laravel, Python, Node.js), \n"
                          "database operations (MySQL, PostgreSQL, MongoDB), DevOps (Docker, Nginx, PM2), and debugging.\n"
                          "\n"
                          "Guidelines:\n"
                          "- Be concise and practical\n"
                          "- Use markdown code blocks with language tags for code\n"
                          "- For SSH commands, explain what each part does\n"
                          "- When analyzing logs, identify the root cause clearly\n"
                          "- Default to production-safe practices\n");
}

QString cleanText(const QString &text) {
    static const QRegularExpression block(QStringLiteral("<think(?:ing)?>[\\s\\S]*?</think(?:ing)?>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression open(QStringLiteral("<think(?:ing)?>[\\s\\S]*$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression close(QStringLiteral("</think(?:ing)?>"), QRegularExpression::CaseInsensitiveOption);
    QString t = text;
    t.remove(block);
    t.remove(open);
    qsizetype lastEnd = -1;
    for (auto it = close.globalMatch(t); it.hasNext();) lastEnd = it.next().capturedEnd();
    if (lastEnd >= 0) t = t.mid(lastEnd);
    return std::move(t).trimmed(); // in place: answers run to tens of kilobytes
}

QString parseError(const QByteArray &body) {
    if (auto j = parseBody(body); j && j->is_object()) {
        const Json *error = member(*j, "error");
        if (error && error->is_object()) {
            const Json *m = member(*error, "message");
            if (m && m->is_string()) return textOf(*m);
        }
        const Json *m = member(*j, "message");
        if (m && m->is_string()) return textOf(*m);
    }
    const QString text = QString::fromUtf8(body);
    if (looksLikeHtml(text)) return htmlText(text).left(200);
    return text.left(200);
}

void setBaseUrlForTesting(AiProviderType type, const QUrl &base) {
    if (base.isEmpty())
        baseOverrides().remove(int(type));
    else
        baseOverrides().insert(int(type), base);
}

void setTimeoutsForTesting(int requestMs, int probeMs) {
    g_requestTimeoutMs = requestMs;
    g_probeTimeoutMs = probeMs;
}

void setTrustedCertificatesForTesting(const QList<QSslCertificate> &certificates) { trustedForTesting() = certificates; }

QString readAnswer(AiProviderType type, int status, const QByteArray &body, const QString &reason) {
    const QString name = label(type);
    if (status != 200) {
        QString detail = parseError(body);
        // A proxy's or gateway's error page: the status line says more than its first words.
        if (!reason.isEmpty() && looksLikeHtml(QString::fromUtf8(body.left(4096))))
            detail = detail.isEmpty() ? reason : reason + QStringLiteral(": ") + detail;
        throw AppException(QLatin1Char('[') + name + QLatin1Char(' ') + QString::number(status) + QStringLiteral("] ") + detail);
    }
    const auto parsed = parseBody(body);
    if (!parsed || !parsed->is_object()) throw AppException(name + QStringLiteral(": format response tidak dikenal"));
    try {
        if (type == AiProviderType::claude) return claudeText(*parsed);
        if (type == AiProviderType::gemini) return geminiText(*parsed);
        return chatText(*parsed, name);
    } catch (const AppException &) {
        throw;
    } catch (const std::exception &e) {
        throw AppException(name + QStringLiteral(": format response tidak dikenal (") + QString::fromUtf8(e.what()) +
                           QLatin1Char(')'));
    }
}

QFuture<QString> sendMessage(const AiProviderConfig &config, const QList<AiMessage> &messages,
                             std::optional<QString> systemPrompt) {
    if (config.apiKey.isEmpty())
        return async::failed<QString>(
            AppException(QStringLiteral("API Key belum diset. Silakan atur di Settings → AI Assistant.")));
    const QString system = systemPrompt && !systemPrompt->trimmed().isEmpty() ? *systemPrompt : defaultSystemPrompt();
    const Request req = buildRequest(config, messages, system);
    const QString name = label(config.type);
    const AiProviderType type = config.type;
    const QString key = config.apiKey;
    const int limitMs = g_requestTimeoutMs;

    auto call = std::make_shared<Call>();
    call->request = req.request;
    call->body = req.body;
    call->name = name;
    call->type = type;
    call->key = key;
    call->limitMs = limitMs;
    call->promise = std::make_shared<QPromise<QString>>();
    call->promise->start();
    QFuture<QString> future = call->promise->future();
    // The whole answer within the limit, redirects included: a transfer time-out alone only
    // measures silence, and a server that sends a byte now and then would hold the call for ever.
    call->deadline = new QTimer(&threadManager());
    call->deadline->setSingleShot(true);
    QObject::connect(call->deadline, &QTimer::timeout, call->deadline, [call] {
        call->timedOut = true;
        if (call->reply) call->reply->abort();
    });
    call->deadline->start(limitMs);
    post(call);
    return future;
}

QFuture<QString> testConnection(const AiProviderConfig &config) {
    auto promise = std::make_shared<QPromise<QString>>();
    promise->start();
    QFuture<QString> future = promise->future();
    auto settled = std::make_shared<bool>(false);
    auto fail = [promise, settled](const QString &message) {
        if (*settled) return;
        *settled = true;
        promise->setException(AppException(QStringLiteral("Koneksi gagal: ") + message));
        promise->finish();
    };
    auto *timer = new QTimer();
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [fail, timer] {
        fail(QStringLiteral("tidak ada jawaban dalam %1 detik").arg(g_probeTimeoutMs / 1000.0));
        timer->deleteLater();
    });
    timer->start(g_probeTimeoutMs);
    QPointer<QTimer> guard(timer);
    sendMessage(config, {AiMessage::user(QStringLiteral("Reply with \"OK\" only."))})
        .then([promise, settled, guard](const QString &answer) {
            if (guard)
                QMetaObject::invokeMethod(guard, [guard] {
                    if (guard) guard->deleteLater();
                });
            if (*settled) return;
            *settled = true;
            promise->addResult(answer);
            promise->finish();
        })
        .onFailed([fail, guard](const AppException &e) {
            if (guard)
                QMetaObject::invokeMethod(guard, [guard] {
                    if (guard) guard->deleteLater();
                });
            fail(e.message());
        })
        .onFailed([fail](const std::exception &e) { fail(QString::fromUtf8(e.what())); });
    return future;
}

} // namespace AiService

#include "domain/services/cloud_sync/cloud_sync_service.h"

#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <cmath>
#include <limits>

#include "core/utils/async.h"
#include "core/utils/json_strict.h"
#include "domain/services/db/http_call.h"

namespace {

// Keeps nothing and offers nothing: a server's cookie never rides along with the token.
class SyncNoCookies : public QNetworkCookieJar {
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

// A JSON number truncated toward zero; a type error for anything else, or a value past 64 bits.
qint64 syncTruncated(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v || !v->is_number()) json::strict::typeError(key, "a number");
    if (v->is_number_integer() && !v->is_number_unsigned()) return v->get<qint64>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max())) json::strict::typeError(key, "a 64-bit number");
        return qint64(u);
    }
    const double d = std::trunc(v->get<double>());
    // 2^63 is exactly representable; everything below it (and from -2^63) fits.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) json::strict::typeError(key, "a 64-bit number");
    return qint64(d);
}

QString syncTextOf(const Json &value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

} // namespace

SyncRecord SyncRecord::fromJson(const Json &json) {
    if (!json.is_object()) throw AppException(QStringLiteral("type error: a record is not an object"));
    SyncRecord r;
    r.id = json::strict::requiredText(json, "id");
    r.type = json::strict::requiredText(json, "type");
    r.data = json::strict::requiredText(json, "data");
    r.nonce = json::strict::requiredText(json, "nonce");
    r.updatedAt = syncTruncated(json, "updated_at");
    const auto deleted = json.find("deleted");
    r.deleted = deleted != json.end() && deleted->is_boolean() && deleted->get<bool>();
    if (const Json *rev = json::strict::find(json, "rev"); rev && !rev->is_number()) json::strict::typeError("rev", "a number");
    return r;
}

Json SyncRecord::toPushJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["type"] = type;
    j["data"] = data;
    j["nonce"] = nonce;
    j["updated_at"] = updatedAt;
    j["deleted"] = deleted;
    return j;
}

CloudSyncService::CloudSyncService(const QString &baseUrl, int timeoutMs)
    : m_baseUrl(baseUrl), m_timeoutMs(timeoutMs), m_client(std::make_unique<QNetworkAccessManager>()) {
    while (m_baseUrl.endsWith(QLatin1Char('/'))) m_baseUrl.chop(1);
    m_client->setCookieJar(new SyncNoCookies(m_client.get()));
    m_client->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CloudSyncService::~CloudSyncService() = default;

void CloudSyncService::dispose() { m_client.reset(); }

void CloudSyncService::trustCertificatesForTesting(const QList<QSslCertificate> &certificates) { m_extraCas += certificates; }

QUrl CloudSyncService::_u(const QString &path) const {
    const QUrl url(m_baseUrl + path, QUrl::StrictMode);
    if (!url.isValid()) {
        // QUrl's text quotes the whole address after "; source was", user and password included.
        const QString reason = url.errorString().section(QStringLiteral("; source was"), 0, 0);
        throw SyncException(QStringLiteral("network_error"), QStringLiteral("Alamat server tidak valid: ") + reason);
    }
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        throw SyncException(QStringLiteral("network_error"), QStringLiteral("Alamat server harus http:// atau https:// dengan nama host"));
    return url;
}

SyncException CloudSyncService::_guarded(std::exception_ptr failure) {
    const QString code = QStringLiteral("network_error");
    try {
        std::rethrow_exception(failure);
    } catch (const SyncException &e) {
        return e;
    } catch (const AppException &e) {
        return {code, e.message()};
    } catch (const std::exception &e) {
        return {code, QString::fromUtf8(e.what())};
    } catch (...) {
        return {code, QStringLiteral("Kesalahan tidak dikenal")};
    }
}

Json CloudSyncService::_decode(int status, const QByteArray &body) {
    const QString http = QStringLiteral("HTTP ") + QString::number(status);
    Json answer;
    try {
        answer = Json::parse(body.constData(), body.constData() + body.size());
    } catch (const Json::exception &) {
        throw SyncException(QStringLiteral("bad_response"), http);
    }
    if (!answer.is_object()) throw SyncException(QStringLiteral("bad_response"), http);
    if (status < 400) return answer;
    const Json *error = json::strict::find(answer, "error");
    const Json *message = json::strict::find(answer, "message");
    throw SyncException(error ? syncTextOf(*error) : QStringLiteral("http_") + QString::number(status),
                        message ? syncTextOf(*message) : QString());
}

QString CloudSyncService::Fields::registered(const Json &answer) { return json::strict::requiredText(answer, "kdf_salt"); }

SyncAuth CloudSyncService::Fields::loggedIn(const Json &answer) {
    SyncAuth auth;
    auth.token = json::strict::requiredText(answer, "token");
    auth.expiresAt = syncTruncated(answer, "expires_at");
    auth.kdfSalt = json::strict::requiredText(answer, "kdf_salt");
    return auth;
}

PullResult CloudSyncService::Fields::pulled(const Json &answer) {
    PullResult result;
    const Json *records = json::strict::find(answer, "records");
    if (!records || !records->is_array()) json::strict::typeError("records", "a list");
    result.records.reserve(qsizetype(records->size()));
    for (const Json &record : *records) result.records.append(SyncRecord::fromJson(record));
    result.serverRev = syncTruncated(answer, "server_rev");
    return result;
}

qint64 CloudSyncService::Fields::pushed(const Json &answer) { return syncTruncated(answer, "server_rev"); }

template <typename T> QFuture<T> CloudSyncService::_guard(QFuture<T> operation) {
    return operation.then([](QFuture<T> done) -> T {
        // A stored failure also reads as cancelled: rethrow it first, then look for a result.
        try {
            done.waitForFinished();
        } catch (...) {
            throw _guarded(std::current_exception());
        }
        if (done.resultCount() == 0) throw SyncException(QStringLiteral("network_error"), QStringLiteral("Permintaan dibatalkan"));
        return done.result();
    });
}

template <typename T, typename Read>
QFuture<T> CloudSyncService::call(const QString &path, const QByteArray &verb, const std::optional<Json> &body, const QString &token,
                                  Read read) {
    QNetworkRequest request;
    std::optional<QByteArray> payload;
    try {
        if (!m_client) throw SyncException(QStringLiteral("network_error"), QStringLiteral("Klien sync sudah ditutup"));
        request.setUrl(_u(path));
        if (body) payload = QByteArray::fromStdString(body->dump());
    } catch (...) {
        return async::failed<T>(_guarded(std::current_exception()));
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    if (!m_extraCas.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(m_extraCas);
        request.setSslConfiguration(ssl);
    }
    if (payload) request.setRawHeader("Content-Type", "application/json");
    if (!token.isNull()) request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    return _guard(HttpCall::send(m_client.get(), request, verb, payload, m_timeoutMs, 0, m_timeoutMs).then(std::move(read)));
}

namespace {
Json syncCredentials(const QString &username, const QString &password) {
    Json body = Json::object();
    body["username"] = username;
    body["password"] = password;
    return body;
}
std::optional<Json> syncWholeObject(const Json &answer) { return std::optional<Json>(std::in_place, answer); }
template <typename T> auto syncReader(T (*fields)(const Json &)) {
    return [fields](const HttpResponse &answer) { return CloudSyncService::readAnswer(answer.status, answer.body, fields); };
}
} // namespace

QFuture<QString> CloudSyncService::registerAccount(const QString &username, const QString &password) {
    return call<QString>(QStringLiteral("/auth/register"), "POST", syncCredentials(username, password), QString(), syncReader(&Fields::registered));
}

QFuture<SyncAuth> CloudSyncService::login(const QString &username, const QString &password) {
    return call<SyncAuth>(QStringLiteral("/auth/login"), "POST", syncCredentials(username, password), QString(), syncReader(&Fields::loggedIn));
}

QFuture<std::optional<Json>> CloudSyncService::health() {
    return call<std::optional<Json>>(QStringLiteral("/health"), "GET", std::nullopt, QString(), [](const HttpResponse &answer) -> std::optional<Json> {
        // A server without the endpoint: told apart from one that is down, body unread.
        if (answer.status == 404) return std::nullopt;
        return readAnswer(answer.status, answer.body, &syncWholeObject);
    });
}

QFuture<PullResult> CloudSyncService::pull(const QString &token, qint64 since) {
    return call<PullResult>(QStringLiteral("/sync/pull?since=") + QString::number(since), "GET", std::nullopt, token, syncReader(&Fields::pulled));
}

QFuture<qint64> CloudSyncService::push(const QString &token, const QList<SyncRecord> &records) {
    Json list = Json::array();
    for (const SyncRecord &r : records) list.push_back(r.toPushJson());
    Json body = Json::object();
    body["records"] = std::move(list);
    return call<qint64>(QStringLiteral("/sync/push"), "POST", std::move(body), token, syncReader(&Fields::pushed));
}

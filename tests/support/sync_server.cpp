#include "support/sync_server.h"

#include <QDateTime>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <algorithm>
#include <vector>

namespace {

QByteArray syncServerRandom(int bytes) {
    QByteArray out(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), bytes) != 1) qFatal("RAND_bytes failed");
    return out;
}

// A password hash of the server's own; cheaper than the clients' key derivation, still salted.
QByteArray syncServerHash(const QString &password, const QByteArray &salt) {
    const QByteArray pw = password.toUtf8();
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), 10000,
                      EVP_sha256(), 32, reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

HttpAnswer syncServerJson(int status, const Json &body) { return {status, QByteArray::fromStdString(body.dump())}; }

bool syncServerText(const Json &j, const char *key) { return j.contains(key) && j[key].is_string(); }

} // namespace

SyncServer::SyncServer(const QString &pathPrefix, std::optional<QSslConfiguration> tls, std::function<qint64()> clock)
    : m_prefix(pathPrefix), m_clock(std::move(clock)) {
    auto handler = [this](const HttpExchange &ex) { return answer(ex); };
    m_http = tls ? std::make_unique<LoopbackHttpServer>(handler, *tls) : std::make_unique<LoopbackHttpServer>(handler);
}

SyncServer::~SyncServer() = default;

QString SyncServer::baseUrl() const { return m_http->baseUrl() + m_prefix; }

qint64 SyncServer::now() const { return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch(); }

HttpAnswer SyncServer::error(int status, const char *code, const QString &message) const {
    Json body = {{"error", code}};
    if (!m_switches.errorsWithoutMessage) body["message"] = message;
    return syncServerJson(status, body);
}

HttpAnswer SyncServer::answer(const HttpExchange &ex) {
    HttpAnswer out = [&] {
        if (m_switches.html500) return HttpAnswer{500, "<html><body><h1>500 Internal Server Error</h1></body></html>", "text/html"};
        if (m_switches.notJson) return HttpAnswer{200, "OK, but not JSON", "text/plain"};
        if (m_switches.arrayBody) return HttpAnswer{200, "[1, 2, 3]"};
        if (m_switches.httpsRequired) return error(403, "https_required", QStringLiteral("This server accepts HTTPS only"));
        const QString path = ex.path.startsWith(m_prefix) ? ex.path.mid(m_prefix.size()) : QString();
        if (path == QLatin1String("/health") && ex.method == "GET") {
            if (m_switches.health404) return HttpAnswer{404, "<html>Not Found</html>", "text/html"};
            if (m_switches.dbFailing) return syncServerJson(200, {{"ok", false}, {"db", "error"}, {"db_error", "database is locked"}});
            return syncServerJson(200, {{"ok", true}, {"db", "ok"}});
        }
        const bool known = (path == QLatin1String("/auth/register") || path == QLatin1String("/auth/login") ||
                            path == QLatin1String("/sync/push")) ? ex.method == "POST"
                           : path == QLatin1String("/sync/pull") ? ex.method == "GET" : false;
        if (!known) return syncServerJson(404, {{"message", "no such endpoint"}});
        if (m_switches.dbFailing) return error(500, "server_error", QStringLiteral("database is locked"));
        Json body = Json::object();
        if (ex.method == "POST") {
            try {
                body = Json::parse(ex.body.toStdString());
            } catch (const Json::exception &) {
                return error(400, "bad_request", QStringLiteral("The body is not JSON"));
            }
            if (!body.is_object()) return error(400, "bad_request", QStringLiteral("The body is not an object"));
        }
        if (path == QLatin1String("/auth/register")) return registerAccount(body);
        if (path == QLatin1String("/auth/login")) return login(body);
        const QByteArray auth = ex.header("Authorization");
        if (!auth.startsWith("Bearer ") || auth.size() == 7) return error(401, "no_token", QStringLiteral("No bearer token"));
        const auto token = m_tokens.find(QString::fromUtf8(auth.mid(7)));
        if (token == m_tokens.end() || token->second.expiresAt <= now())
            return error(401, "invalid_token", QStringLiteral("The token is invalid or has expired"));
        return path == QLatin1String("/sync/pull") ? pull(token->second.username, ex) : push(token->second.username, body);
    }();
    out.delayMs = m_switches.delayMs;
    return out;
}

HttpAnswer SyncServer::registerAccount(const Json &body) {
    if (!syncServerText(body, "username") || !syncServerText(body, "password"))
        return error(400, "bad_request", QStringLiteral("username and password are required"));
    const QString username = QString::fromStdString(body["username"].get<std::string>());
    const QString password = QString::fromStdString(body["password"].get<std::string>());
    if (username.size() < 3 || password.size() < 8)
        return error(400, "weak_credentials", QStringLiteral("Username needs 3 characters, password 8"));
    if (m_accounts.count(username)) return error(409, "username_taken", QStringLiteral("That username is taken"));
    Account account{syncServerRandom(16), syncServerRandom(16), {}};
    account.passwordHash = syncServerHash(password, account.passwordSalt);
    m_accounts[username] = account;
    return syncServerJson(200, {{"ok", true}, {"kdf_salt", account.salt.toBase64().toStdString()}});
}

HttpAnswer SyncServer::login(const Json &body) {
    if (!syncServerText(body, "username") || !syncServerText(body, "password"))
        return error(400, "bad_request", QStringLiteral("username and password are required"));
    const auto it = m_accounts.find(QString::fromStdString(body["username"].get<std::string>()));
    const QString password = QString::fromStdString(body["password"].get<std::string>());
    const QByteArray hash = it == m_accounts.end() ? QByteArray() : syncServerHash(password, it->second.passwordSalt);
    if (it == m_accounts.end() || CRYPTO_memcmp(hash.constData(), it->second.passwordHash.constData(), 32) != 0)
        return error(401, "invalid_credentials", QStringLiteral("Wrong username or password"));
    const QString token = QString::fromLatin1(syncServerRandom(32).toHex());
    const qint64 expiresAt = now() + kTokenLifetimeMs;
    m_tokens[token] = {it->first, expiresAt};
    Json out = {{"token", token.toStdString()}, {"expires_at", expiresAt}, {"kdf_salt", it->second.salt.toBase64().toStdString()}};
    if (m_switches.loginWithoutToken) out.erase("token");
    return syncServerJson(200, out);
}

HttpAnswer SyncServer::pull(const QString &username, const HttpExchange &ex) {
    bool ok = false;
    const qint64 since = ex.query.queryItemValue(QStringLiteral("since")).toLongLong(&ok);
    if (!ok) return error(400, "bad_request", QStringLiteral("since must be an integer"));
    std::vector<const Json *> changed;
    for (const auto &[key, record] : m_records)
        if (std::get<0>(key) == username && record["rev"].get<qint64>() > since) changed.push_back(&record);
    std::sort(changed.begin(), changed.end(), [](const Json *a, const Json *b) { return (*a)["rev"].get<qint64>() < (*b)["rev"].get<qint64>(); });
    Json records = Json::array();
    for (const Json *r : changed) records.push_back(*r);
    return syncServerJson(200, {{"records", records}, {"server_rev", m_revision}});
}

HttpAnswer SyncServer::push(const QString &username, const Json &body) {
    if (!body.contains("records") || !body["records"].is_array()) return error(400, "bad_request", QStringLiteral("records must be a list"));
    for (const Json &r : body["records"]) {
        if (!r.is_object() || !syncServerText(r, "id") || !syncServerText(r, "type") || !syncServerText(r, "data") ||
            !syncServerText(r, "nonce") || !r.contains("updated_at") || !r["updated_at"].is_number_integer())
            return error(400, "bad_request", QStringLiteral("a record lacks a field"));
    }
    for (const Json &r : body["records"]) {
        const auto key = std::make_tuple(username, QString::fromStdString(r["type"].get<std::string>()),
                                         QString::fromStdString(r["id"].get<std::string>()));
        const auto held = m_records.find(key);
        if (held != m_records.end() && held->second["updated_at"].get<qint64>() > r["updated_at"].get<qint64>()) continue;
        Json kept = {{"id", r["id"]},
                     {"type", r["type"]},
                     {"data", r["data"]},
                     {"nonce", r["nonce"]},
                     {"updated_at", r["updated_at"]},
                     {"deleted", r.contains("deleted") && r["deleted"].is_boolean() && r["deleted"].get<bool>()},
                     {"rev", ++m_revision}};
        m_records[key] = std::move(kept);
    }
    return syncServerJson(200, {{"ok", true}, {"server_rev", m_revision}});
}

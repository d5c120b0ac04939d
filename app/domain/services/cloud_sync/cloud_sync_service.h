#pragma once
// The client of a self-hosted cloud sync server (HTTP JSON), and the values it passes on.
//
// Endpoints, relative to the address with every trailing "/" removed (a path prefix stays):
//   POST /auth/register {"username","password"}       -> "kdf_salt" (text)
//   POST /auth/login    {"username","password"}       -> "token" (text), "expires_at" (number), "kdf_salt" (text)
//   GET  /health                                       -> the whole object; nothing on a 404 (body unread)
//   GET  /sync/pull?since=N      Bearer token          -> "records" (record objects), "server_rev" (number)
//   POST /sync/push {"records"}  Bearer token          -> "server_rev" (number)
// Headers: "Content-Type: application/json" on POST only, "Authorization: Bearer <token>" on
// pull and push. Bodies are compact UTF-8 JSON. Times are milliseconds since the Unix epoch;
// "expires_at" and "server_rev" may be any JSON number and are truncated toward zero.
//
// Every request goes through HttpCall::send with one deadline for the whole call (20 s unless
// the constructor is given another). The manager keeps no cookies and follows no redirect: a
// 3xx is read like any answer, so the bearer token never goes to another address.
// TLS: the platform's default verification; there is no switch to turn it off. Tests may add
// a certificate to trust (trustCertificatesForTesting).
//
// Every failure is a SyncException. _decode: a body that is not a JSON object -> "bad_response"
// with "HTTP <status>"; status >= 400 -> the body's "error" (or "http_<status>" when missing or
// null) and its "message" (or ""). _guard passes a SyncException through and turns any other
// failure (connection, name lookup, TLS, the time-out, an address that does not parse, a
// missing or mistyped answer field) into "network_error" with the failure's text.
//
// Plain http:// is allowed: the password and the token then travel in clear (the screen warns;
// a server may answer "https_required"). Nothing here logs, and no failure text carries a
// password, token or plaintext; the server's "message" is passed on as text only.
//
// Threading: requests run on the event loop of the thread that made the service; one
// operation at a time. dispose() closes the client; later calls fail as "network_error".
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

class QNetworkAccessManager;

// The one error type of cloud sync: a short code and a text for people (may be empty).
class SyncException : public AppException {
public:
    SyncException(QString error, QString message) : AppException(std::move(message)), m_error(std::move(error)) {}
    const QString &error() const { return m_error; }
    QString toString() const override { return QStringLiteral("SyncException(") + m_error + QStringLiteral("): ") + message(); }
    void raise() const override { throw *this; }
    SyncException *clone() const override { return new SyncException(*this); }

private:
    QString m_error;
};

// One encrypted record as the server keeps it.
struct SyncRecord {
    QString id;
    QString type;
    QString data;  // Base64 of ciphertext + tag
    QString nonce; // Base64 of the 12-byte nonce
    qint64 updatedAt = 0;
    bool deleted = false;

    // Throws AppException (a type error) when "id", "type", "data" or "nonce" is missing or not
    // a text, "updated_at" is not a number, or "rev" is present, not null and not a number.
    // "deleted" is true only for the JSON boolean true; "rev" is checked and dropped.
    static SyncRecord fromJson(const Json &json);
    // id, type, data, nonce, updated_at, deleted in this order; never "rev".
    Json toPushJson() const;
    bool operator==(const SyncRecord &) const = default;
};

struct SyncAuth {
    QString token;
    qint64 expiresAt = 0;
    QString kdfSalt;
};

struct PullResult {
    qint64 serverRev = 0;
    QList<SyncRecord> records;
};

class CloudSyncService {
public:
    static constexpr int kTimeoutMs = 20000;

    explicit CloudSyncService(const QString &baseUrl, int timeoutMs = kTimeoutMs);
    ~CloudSyncService();
    CloudSyncService(const CloudSyncService &) = delete;
    CloudSyncService &operator=(const CloudSyncService &) = delete;

    const QString &baseUrl() const { return m_baseUrl; }
    int timeoutMs() const { return m_timeoutMs; }

    // "register" is a keyword of the language, hence the longer name.
    QFuture<QString> registerAccount(const QString &username, const QString &password);
    QFuture<SyncAuth> login(const QString &username, const QString &password);
    QFuture<std::optional<Json>> health();
    QFuture<PullResult> pull(const QString &token, qint64 since);
    QFuture<qint64> push(const QString &token, const QList<SyncRecord> &records);
    void dispose();

    // Adds CA certificates to the ones the platform trusts; verification stays on.
    void trustCertificatesForTesting(const QList<QSslCertificate> &certificates);

    // How one answer is read, open to the fuzz target: _decode, then the operation's fields,
    // every failure as a SyncException.
    static Json _decode(int status, const QByteArray &body);
    struct Fields {
        static QString registered(const Json &answer);
        static SyncAuth loggedIn(const Json &answer);
        static PullResult pulled(const Json &answer);
        static qint64 pushed(const Json &answer);
    };
    template <typename T> static T readAnswer(int status, const QByteArray &body, T (*fields)(const Json &)) {
        try {
            return fields(_decode(status, body));
        } catch (...) {
            throw _guarded(std::current_exception());
        }
    }
    // The SyncException a failure becomes.
    static SyncException _guarded(std::exception_ptr failure);

private:
    QUrl _u(const QString &path) const;
    template <typename T> QFuture<T> _guard(QFuture<T> operation);
    template <typename T, typename Read>
    QFuture<T> call(const QString &path, const QByteArray &verb, const std::optional<Json> &body, const QString &token, Read read);

    QString m_baseUrl;
    int m_timeoutMs;
    std::unique_ptr<QNetworkAccessManager> m_client;
    QList<QSslCertificate> m_extraCas;
};

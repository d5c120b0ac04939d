#pragma once
// A cloud sync server on 127.0.0.1 for tests, on LoopbackHttpServer (so in the test's own
// event loop, every request recorded, HTTPS with a LoopbackTls configuration).
//
// Protocol as the client requires it (all under an optional path prefix such as "/api/v1"):
//   POST /auth/register  a 16-byte random salt per account as "kdf_salt"; the password kept as
//                        a salted PBKDF2 hash; "weak_credentials" (username < 3 or password < 8
//                        characters), "username_taken"
//   POST /auth/login     "token" (32 random bytes, hex), "expires_at" (the clock + an hour),
//                        the account's "kdf_salt" every time; "invalid_credentials"
//   GET  /health         {"ok": true, "db": "ok"}
//   GET  /sync/pull?since=N, POST /sync/push   Bearer token: "no_token", "invalid_token"
// Records are keyed by account, type and id under one global revision counter. A push replaces
// the held record unless that one has a later "updated_at"; a replacement takes the next
// revision, an ignored push none. A pull answers the account's records with a revision above N
// in revision order, each with its "rev", and the current "server_rev".
// Other paths answer 404 with a body that has no "error".
#include <QSslConfiguration>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "core/utils/json.h"
#include "support/loopback_http_server.h"

class SyncServer {
public:
    // Misbehaviour on demand, each independent of the others.
    struct Switches {
        bool dbFailing = false;          // health {"ok": false, "db_error": …}; the rest "server_error"
        bool health404 = false;          // /health is not there (404, an HTML body)
        bool httpsRequired = false;      // every request refused with "https_required"
        bool notJson = false;            // 200 with a body that is not JSON
        bool arrayBody = false;          // 200 holding a JSON array
        bool loginWithoutToken = false;  // a login answer lacking "token"
        int delayMs = 0;                 // every answer starts this late
        bool errorsWithoutMessage = false; // error bodies carry "error" only
        bool html500 = false;            // every request: 500 with an HTML page
    };
    static constexpr qint64 kTokenLifetimeMs = 3600 * 1000;

    // clock: milliseconds since the epoch (the token expiry); the wall clock when empty.
    explicit SyncServer(const QString &pathPrefix = QString(), std::optional<QSslConfiguration> tls = std::nullopt,
                        std::function<qint64()> clock = {});
    ~SyncServer();

    QString baseUrl() const; // with the prefix
    Switches &switches() { return m_switches; }
    QList<HttpExchange> requests() const { return m_http->requests(); }
    qint64 revision() const { return m_revision; }

private:
    struct Account {
        QByteArray salt;         // the key-derivation salt handed to clients
        QByteArray passwordSalt; // the hash's own salt
        QByteArray passwordHash;
    };
    struct Token {
        QString username;
        qint64 expiresAt = 0;
    };
    HttpAnswer answer(const HttpExchange &ex);
    HttpAnswer registerAccount(const Json &body);
    HttpAnswer login(const Json &body);
    HttpAnswer pull(const QString &username, const HttpExchange &ex);
    HttpAnswer push(const QString &username, const Json &body);
    HttpAnswer error(int status, const char *code, const QString &message) const;
    qint64 now() const;

    QString m_prefix;
    std::function<qint64()> m_clock;
    Switches m_switches;
    std::map<QString, Account> m_accounts;
    std::map<QString, Token> m_tokens;
    // (account, type, id) -> the record as held, with its "rev".
    std::map<std::tuple<QString, QString, QString>, Json> m_records;
    qint64 m_revision = 0;
    std::unique_ptr<LoopbackHttpServer> m_http;
};

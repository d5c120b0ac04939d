#pragma once
// The OAuth2 service-account token source of the Firebase manager and the authorised HTTP
// client it yields, with the three REST clients over it (Firestore v1, Identity Toolkit v3,
// Cloud Messaging HTTP v1).
//
// - obtain(): signs an assertion (service_account.h) and asks the token service for the first
//   access token; a wrong key, a refusal or an unreachable service fails here.
// - The token is used until a minute before it expires, then renewed by the next request (one
//   renewal shared by the requests that wait for it); the clock is FirebaseEndpoints::nowSecs.
// - Requests: the Bearer header, JSON bodies, `x-goog-user-project` when the file names a quota
//   project, no redirect followed, TLS verified. Every request, the token's included, fails
//   after 15 s without progress (transfer time-out, which covers connect and handshake) and
//   is aborted 60 s after it started. An error status fails with ServiceAccounts::errorText.
// - close(): aborts the pending requests and stops renewal; later requests fail.
//
// The hosts are constants of FirebaseEndpoints. Tests construct endpoints pointing at
// loopback (and trust their certificate there); it is no user setting and no environment
// variable, so an assertion or a token never goes anywhere else.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/json.h"
#include "domain/services/firebase/service_account.h"

class QNetworkAccessManager;

struct FirebaseEndpoints {
    QUrl token{QStringLiteral("https://oauth2.googleapis.com/token")};
    QUrl firestore{QStringLiteral("https://firestore.googleapis.com/")};
    QUrl googleApis{QStringLiteral("https://www.googleapis.com/")};
    QUrl messaging{QStringLiteral("https://fcm.googleapis.com/")};
    QList<QSslCertificate> extraTrust; // tests: a loopback certificate to accept
    int idleMs = 15000;
    int deadlineMs = 60000;
    std::function<qint64()> nowSecs; // empty: the system clock
};

class FirebaseAuthClient : public QObject {
    Q_OBJECT
public:
    static QFuture<std::shared_ptr<FirebaseAuthClient>> obtain(const ServiceAccountCredentials &credentials,
                                                               const QStringList &scopes, FirebaseEndpoints endpoints = {});
    ~FirebaseAuthClient() override;

    // One JSON request; the answer's JSON (null for an empty body).
    QFuture<Json> send(const QByteArray &verb, const QUrl &url, const std::optional<Json> &body = std::nullopt);
    void close();
    bool isClosed() const { return m_closed; }
    const FirebaseEndpoints &endpoints() const { return m_endpoints; }
    // The access token in use (tests).
    QString currentToken() const { return m_token.accessToken; }

private:
    FirebaseAuthClient(ServiceAccountCredentials credentials, QStringList scopes, FirebaseEndpoints endpoints);
    qint64 now() const;
    QFuture<QString> token();
    QFuture<ServiceAccountToken> fetchToken();

    ServiceAccountCredentials m_credentials;
    QStringList m_scopes;
    FirebaseEndpoints m_endpoints;
    QNetworkAccessManager *m_manager;
    QObject *m_requests; // parent of nothing: its end aborts every pending request
    ServiceAccountToken m_token;
    QList<std::shared_ptr<QPromise<QString>>> m_waiters; // of the renewal under way
    bool m_closed = false;
};

// A REST client over the authorised client: request paths are relative to root + basePath.
class FirebaseRestApi {
public:
    FirebaseRestApi(std::shared_ptr<FirebaseAuthClient> client, QUrl root, QString basePath)
        : m_client(std::move(client)), m_root(std::move(root)), m_basePath(std::move(basePath)) {}
    // Firestore: paths begin with "v1/".
    static FirebaseRestApi firestore(std::shared_ptr<FirebaseAuthClient> client);
    // Identity Toolkit: under "identitytoolkit/v3/relyingparty/".
    static FirebaseRestApi identityToolkit(std::shared_ptr<FirebaseAuthClient> client);
    // Cloud Messaging: paths begin with "v1/".
    static FirebaseRestApi messaging(std::shared_ptr<FirebaseAuthClient> client);

    QUrl url(const QString &path) const;
    QFuture<Json> send(const QByteArray &verb, const QString &path, const std::optional<Json> &body = std::nullopt) const;
    const QString &basePath() const { return m_basePath; }

private:
    std::shared_ptr<FirebaseAuthClient> m_client;
    QUrl m_root;
    QString m_basePath;
};

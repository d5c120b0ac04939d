#include "domain/services/firebase/firebase_auth_client.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/http_call.h"

namespace {

// A token is renewed this long before the token service says it expires.
constexpr qint64 kRenewAheadSecs = 60;

QNetworkRequest requestFor(const QUrl &url, const FirebaseEndpoints &endpoints) {
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!endpoints.extraTrust.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(endpoints.extraTrust);
        request.setSslConfiguration(tls);
    }
    return request;
}

} // namespace

FirebaseAuthClient::FirebaseAuthClient(ServiceAccountCredentials credentials, QStringList scopes, FirebaseEndpoints endpoints)
    : m_credentials(std::move(credentials)), m_scopes(std::move(scopes)), m_endpoints(std::move(endpoints)),
      m_manager(new QNetworkAccessManager(this)), m_requests(new QObject(this)) {}

FirebaseAuthClient::~FirebaseAuthClient() { close(); }

QFuture<std::shared_ptr<FirebaseAuthClient>> FirebaseAuthClient::obtain(const ServiceAccountCredentials &credentials,
                                                                       const QStringList &scopes, FirebaseEndpoints endpoints) {
    std::shared_ptr<FirebaseAuthClient> client(new FirebaseAuthClient(credentials, scopes, std::move(endpoints)));
    return client->token().then([client](const QString &) { return client; });
}

qint64 FirebaseAuthClient::now() const {
    return m_endpoints.nowSecs ? m_endpoints.nowSecs() : QDateTime::currentSecsSinceEpoch();
}

void FirebaseAuthClient::close() {
    if (m_closed) return;
    m_closed = true;
    m_token = {};
    // Every pending call aborts with the object it was tied to.
    delete m_requests;
    m_requests = nullptr;
}

QFuture<ServiceAccountToken> FirebaseAuthClient::fetchToken() {
    QByteArray body;
    try {
        body = ServiceAccounts::tokenRequestBody(
            ServiceAccounts::assertion(m_credentials, m_scopes, m_endpoints.token.toString(), now()));
    } catch (const AppException &e) {
        return async::failed<ServiceAccountToken>(e);
    }
    QNetworkRequest request = requestFor(m_endpoints.token, m_endpoints);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return HttpCall::send(m_manager, request, "POST", body, m_endpoints.idleMs, 0, m_endpoints.deadlineMs, m_requests)
        .then(this, [this](const HttpResponse &answer) {
            if (answer.status < 200 || answer.status >= 300)
                throw AppException(ServiceAccounts::errorText(answer.status, answer.body));
            return ServiceAccounts::readTokenAnswer(answer.body, now());
        });
}

QFuture<QString> FirebaseAuthClient::token() {
    if (m_closed) return async::failed<QString>(QStringLiteral("The Firebase connection is closed."));
    if (!m_token.accessToken.isEmpty() && now() < m_token.expiresAtSecs - kRenewAheadSecs) return async::ready(m_token.accessToken);
    // Each waiter gets a future of its own: a QFuture takes only one continuation.
    auto promise = async::startedPromise<QString>();
    m_waiters.append(promise);
    if (m_waiters.size() == 1) {
        fetchToken().then(this, [this](QFuture<ServiceAccountToken> done) {
            const auto waiters = std::exchange(m_waiters, {});
            std::exception_ptr error;
            try {
                m_token = done.result();
            } catch (...) {
                error = std::current_exception();
            }
            for (const auto &w : waiters) {
                if (error)
                    w->setException(error);
                else
                    w->addResult(m_token.accessToken);
                w->finish();
            }
        });
    }
    return promise->future();
}

QFuture<Json> FirebaseAuthClient::send(const QByteArray &verb, const QUrl &url, const std::optional<Json> &body) {
    return token()
        .then(this,
              [this, verb, url, body](const QString &accessToken) {
                  if (m_closed) return async::failed<HttpResponse>(QStringLiteral("The Firebase connection is closed."));
                  QNetworkRequest request = requestFor(url, m_endpoints);
                  request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
                  if (m_credentials.quotaProjectId) request.setRawHeader("x-goog-user-project", m_credentials.quotaProjectId->toUtf8());
                  std::optional<QByteArray> payload;
                  if (body) {
                      request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
                      payload = QByteArray::fromStdString(body->dump());
                  }
                  return HttpCall::send(m_manager, request, verb, payload, m_endpoints.idleMs, 0, m_endpoints.deadlineMs, m_requests);
              })
        .unwrap()
        .then(this, [](const HttpResponse &answer) {
            if (answer.status < 200 || answer.status >= 300)
                throw AppException(ServiceAccounts::errorText(answer.status, answer.body));
            if (answer.body.trimmed().isEmpty()) return Json();
            try {
                return Json::parse(answer.body.toStdString());
            } catch (const Json::exception &e) {
                // The reader's own message says where the answer stops being JSON.
                throw AppException(QString::fromUtf8(e.what()));
            }
        });
}

FirebaseRestApi FirebaseRestApi::firestore(std::shared_ptr<FirebaseAuthClient> client) {
    const QUrl root = client->endpoints().firestore;
    return {std::move(client), root, QString()};
}

FirebaseRestApi FirebaseRestApi::identityToolkit(std::shared_ptr<FirebaseAuthClient> client) {
    const QUrl root = client->endpoints().googleApis;
    return {std::move(client), root, QStringLiteral("identitytoolkit/v3/relyingparty/")};
}

FirebaseRestApi FirebaseRestApi::messaging(std::shared_ptr<FirebaseAuthClient> client) {
    const QUrl root = client->endpoints().messaging;
    return {std::move(client), root, QString()};
}

QUrl FirebaseRestApi::url(const QString &path) const {
    QString base = m_root.toString();
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return QUrl(base + m_basePath + path);
}

QFuture<Json> FirebaseRestApi::send(const QByteArray &verb, const QString &path, const std::optional<Json> &body) const {
    return m_client->send(verb, url(path), body);
}

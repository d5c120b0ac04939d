#include "domain/services/deploy/notify_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/http_call.h"
#include "domain/services/deploy/notify_text.h"
#include "platform/preferences.h"

NotifyEndpoints NotifyEndpoints::installed() {
    NotifyEndpoints e;
    e.telegram = Preferences::instance().getString(QString::fromLatin1(kTelegramBaseKey), QStringLiteral("https://api.telegram.org"));
    return e;
}

NotifyService::NotifyService(NotifyEndpoints endpoints) : m_endpoints(std::move(endpoints)) {}

QString NotifyService::buildDeployMessage(const QString &alias, const QString &branch, const QString &serverHost, bool success,
                                          const QString &summary) {
    return NotifyText::buildDeployMessage(alias, branch, serverHost, success, summary);
}

QString NotifyService::buildUptimeMessage(const QString &alias, std::optional<int> latencyMs, bool up, const QString &address) {
    return NotifyText::buildUptimeMessage(alias, latencyMs, up, address);
}

QFuture<void> NotifyService::send(const NotifyTarget &target, const QString &message) const {
    const NotifyText::Request r = NotifyText::request(target, message, m_endpoints.telegram);
    if (!r.missing.isEmpty()) return async::failed<void>(r.missing);
    const QStringList secrets = NotifyText::secretsOf(target);

    const QUrl url(r.url, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return async::failed<void>(NotifyPlatformX::displayName(target.platform) + QStringLiteral(": address cannot be read"));
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    auto promise = async::startedPromise<void>();
    auto *manager = new QNetworkAccessManager();
    const QFuture<HttpResponse> sent = HttpCall::send(manager, req, "POST", r.body, m_endpoints.limitMs, 0, m_endpoints.limitMs);
    async::ended(sent).then(QCoreApplication::instance(), [promise, manager, sent, target, secrets] {
        manager->deleteLater();
        try {
            const HttpResponse answer = async::take(sent);
            if (answer.status / 100 != 2)
                throw AppException(NotifyText::statusFailure(target, answer.status, answer.body, answer.contentType));
        } catch (const AppException &e) {
            promise->setException(AppException(NotifyText::redact(e.message(), secrets)));
        } catch (...) {
            promise->setException(AppException(NotifyText::redact(displayMessage(std::current_exception()), secrets)));
        }
        promise->finish();
    });
    return promise->future();
}

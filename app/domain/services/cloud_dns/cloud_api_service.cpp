#include "domain/services/cloud_dns/cloud_api_service.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>
#include <functional>
#include <memory>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/db/http_call.h"
#include "domain/services/git_hosting/git_hosting_http.h"
#include "platform/preferences.h"

CloudApiEndpoints CloudApiEndpoints::installed() {
    Preferences &prefs = Preferences::instance();
    CloudApiEndpoints e;
    e.godaddy = prefs.getString(QString::fromLatin1(kGodaddyBaseKey), QStringLiteral("https://api.godaddy.com"));
    e.cloudflare = prefs.getString(QString::fromLatin1(kCloudflareBaseKey), QStringLiteral("https://api.cloudflare.com"));
    e.hostinger = prefs.getString(QString::fromLatin1(kHostingerBaseKey), QStringLiteral("https://developers.hostinger.com"));
    return e;
}

QString CloudApiEndpoints::baseFor(CloudDnsProvider provider) const {
    switch (provider) {
    case CloudDnsProvider::godaddy: return godaddy;
    case CloudDnsProvider::cloudflare: return cloudflare;
    case CloudDnsProvider::hostinger: return hostinger;
    }
    return {};
}

CloudApiService::CloudApiService(CloudApiEndpoints endpoints) : m_endpoints(std::move(endpoints)) {}

QFuture<DnsAnswer> CloudApiService::_send(CloudDnsProvider provider, const CloudProviderModel &account, const DnsRequest &request) const {
    QString base = m_endpoints.baseFor(provider);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl url(base + request.path, QUrl::TolerantMode);
    // The credential goes over https only (http to loopback for the test fakes).
    if (!url.isValid() || !GitHostingHttp::allowedAddress(url))
        return async::failed<DnsAnswer>(QStringLiteral("Refused: not an https address: ") +
                                        url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
    QNetworkRequest req(url);
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    req.setRawHeader("Authorization", CloudDns::authorization(account.type, account.apiKey).value_or(QString()).toUtf8());
    for (const auto &[name, value] : request.headers) req.setRawHeader(name, value);

    auto promise = async::startedPromise<DnsAnswer>();
    auto *manager = new QNetworkAccessManager();
    const QFuture<HttpResponse> sent =
        HttpCall::send(manager, req, request.method, request.body, m_endpoints.limitMs, 0, m_endpoints.limitMs);
    async::ended(sent).then(QCoreApplication::instance(), [promise, manager, sent] {
        manager->deleteLater();
        try {
            const HttpResponse r = async::take(sent);
            promise->addResult(DnsAnswer{r.status, r.body});
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<void> CloudApiService::_sendChanges(CloudDnsProvider provider, const CloudProviderModel &account, QList<DnsRequest> requests,
                                            bool isDelete) const {
    // One request after the other; the first failure ends the chain.
    if (requests.isEmpty()) return async::ready();
    auto promise = async::startedPromise<void>();
    auto step = std::make_shared<std::function<void(QList<DnsRequest>)>>();
    *step = [self = *this, provider, account, isDelete, promise, step](QList<DnsRequest> left) {
        const QFuture<DnsAnswer> answer = self._send(provider, account, left.takeFirst());
        async::ended(answer).then(QCoreApplication::instance(), [promise, step, answer, provider, isDelete, left] {
            bool failed = false;
            try {
                CloudDnsRules::checkChange(provider, async::take(answer), isDelete);
            } catch (...) {
                promise->setException(std::current_exception());
                failed = true;
            }
            if (!failed && !left.isEmpty()) return (*step)(left);
            promise->finish();
            *step = nullptr; // the chain held itself through this
        });
    };
    (*step)(std::move(requests));
    return promise->future();
}

QFuture<QList<DomainItem>> CloudApiService::domains(const CloudProviderModel &account) const {
    const auto provider = CloudDnsRules::providerOf(account.type);
    if (!provider) return async::failed<QList<DomainItem>>(QStringLiteral("Unknown provider: ") + account.type);
    const CloudDnsProvider p = *provider;
    return _send(p, account, CloudDnsRules::listDomains(p)).then([p](const DnsAnswer &a) { return CloudDnsRules::domains(p, a); });
}

QFuture<QList<DnsEntry>> CloudApiService::records(const CloudProviderModel &account, const DomainItem &domain) const {
    const auto provider = CloudDnsRules::providerOf(account.type);
    if (!provider) return async::failed<QList<DnsEntry>>(QStringLiteral("Unknown provider: ") + account.type);
    const CloudDnsProvider p = *provider;
    return _send(p, account, CloudDnsRules::listRecords(p, domain)).then([p](const DnsAnswer &a) { return CloudDnsRules::records(p, a); });
}

QFuture<void> CloudApiService::addRecord(const CloudProviderModel &account, const DomainItem &domain, const QString &content,
                                         const QString &name, const QString &type, qint64 ttl) const {
    const auto provider = CloudDnsRules::providerOf(account.type);
    if (!provider) return async::ready();
    return _sendChanges(*provider, account, {CloudDnsRules::add(*provider, domain, type, name, content, ttl)}, false);
}

QFuture<void> CloudApiService::editRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                                          const QString &content, const QString &name, qint64 ttl, const QString &type,
                                          const QList<DnsEntry> &listed) const {
    const auto provider = CloudDnsRules::providerOf(account.type);
    if (!provider) return async::ready();
    Q_UNUSED(type) // the screen passes the record's own type: a record's type is never changed
    try {
        return _sendChanges(*provider, account, CloudDnsRules::edit(*provider, domain, entry, listed, content, name, ttl), false);
    } catch (const AppException &e) {
        return async::failed(e);
    }
}

QFuture<void> CloudApiService::deleteRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                                            const QList<DnsEntry> &listed) const {
    const auto provider = CloudDnsRules::providerOf(account.type);
    if (!provider) return async::ready();
    try {
        return _sendChanges(*provider, account, CloudDnsRules::remove(*provider, domain, entry, listed), true);
    } catch (const AppException &e) {
        return async::failed(e);
    }
}

QFuture<QList<DomainItem>> CloudApiService::fetchDomains(const CloudProviderModel &account) { return CloudApiService().domains(account); }

QFuture<QList<DnsEntry>> CloudApiService::fetchDns(const CloudProviderModel &account, const DomainItem &domain) {
    return CloudApiService().records(account, domain);
}

QFuture<void> CloudApiService::addDnsRecord(const CloudProviderModel &account, const DomainItem &domain, const QString &content,
                                            const QString &name, const QString &type, qint64 ttl) {
    return CloudApiService().addRecord(account, domain, content, name, type, ttl);
}

QFuture<void> CloudApiService::editDnsRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                                             const QString &content, const QString &name, qint64 ttl, const QString &type,
                                             const QList<DnsEntry> &listed) {
    return CloudApiService().editRecord(account, domain, entry, content, name, ttl, type, listed);
}

QFuture<void> CloudApiService::deleteDnsRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                                               const QList<DnsEntry> &listed) {
    return CloudApiService().deleteRecord(account, domain, entry, listed);
}

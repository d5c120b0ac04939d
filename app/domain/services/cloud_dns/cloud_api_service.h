#pragma once
// The DNS and domain client of GoDaddy, Cloudflare and Hostinger: each operation is one HTTPS
// request (two for a GoDaddy rename out of a record set of several) with the account's
// credential, one 15 s limit for the whole request, no retries and no paging. The requests
// and readers are CloudDnsRules; this only sends them.
//
// The base addresses are installation settings (kGodaddyBaseKey, ...) that default to the
// providers' public HTTPS hosts; certificate checks stay on. Tests hand their own addresses
// to the constructor. Credentials and the Authorization header appear in no log line and no
// error text: failures quote the status and the body only.
#include <QFuture>
#include <QList>
#include <QString>

#include "domain/services/cloud_dns/cloud_dns_answers.h"
#include "domain/services/cloud_dns/cloud_dns_records.h"

struct CloudApiEndpoints {
    QString godaddy;
    QString cloudflare;
    QString hostinger;
    int limitMs = 15000;

    static constexpr const char *kGodaddyBaseKey = "cloud_dns_godaddy_base_url";
    static constexpr const char *kCloudflareBaseKey = "cloud_dns_cloudflare_base_url";
    static constexpr const char *kHostingerBaseKey = "cloud_dns_hostinger_base_url";
    // The settings, else https://api.godaddy.com, https://api.cloudflare.com and
    // https://developers.hostinger.com.
    static CloudApiEndpoints installed();
    QString baseFor(CloudDnsProvider provider) const;
};

class CloudApiService {
public:
    explicit CloudApiService(CloudApiEndpoints endpoints = CloudApiEndpoints::installed());

    // "Unknown provider: <type>" for a type outside the three.
    QFuture<QList<DomainItem>> domains(const CloudProviderModel &account) const;
    QFuture<QList<DnsEntry>> records(const CloudProviderModel &account, const DomainItem &domain) const;
    // The record calls send nothing and complete for an unknown type. `listed` is the record
    // list as last shown, which decides the record set an edit or delete acts on.
    QFuture<void> addRecord(const CloudProviderModel &account, const DomainItem &domain, const QString &content,
                            const QString &name, const QString &type, qint64 ttl) const;
    QFuture<void> editRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                             const QString &content, const QString &name, qint64 ttl, const QString &type,
                             const QList<DnsEntry> &listed = {}) const;
    QFuture<void> deleteRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                               const QList<DnsEntry> &listed = {}) const;

    // The same over the installed addresses.
    static QFuture<QList<DomainItem>> fetchDomains(const CloudProviderModel &account);
    static QFuture<QList<DnsEntry>> fetchDns(const CloudProviderModel &account, const DomainItem &domain);
    static QFuture<void> addDnsRecord(const CloudProviderModel &account, const DomainItem &domain, const QString &content,
                                      const QString &name, const QString &type, qint64 ttl);
    static QFuture<void> editDnsRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                                       const QString &content, const QString &name, qint64 ttl, const QString &type,
                                       const QList<DnsEntry> &listed = {});
    static QFuture<void> deleteDnsRecord(const CloudProviderModel &account, const DomainItem &domain, const DnsEntry &entry,
                                         const QList<DnsEntry> &listed = {});

    const CloudApiEndpoints &endpoints() const { return m_endpoints; }

private:
    QFuture<DnsAnswer> _send(CloudDnsProvider provider, const CloudProviderModel &account, const DnsRequest &request) const;
    QFuture<void> _sendChanges(CloudDnsProvider provider, const CloudProviderModel &account, QList<DnsRequest> requests,
                               bool isDelete) const;

    CloudApiEndpoints m_endpoints;
};

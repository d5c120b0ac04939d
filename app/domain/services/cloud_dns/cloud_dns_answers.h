#pragma once
// What the cloud DNS client sends and how it reads the answers, as plain functions: the
// requests of each provider and operation, the answer mappings, the success rules, and the
// reader of one stored account element. No network here, so the fuzz target and the request
// tests reach every rule directly; CloudApiService only sends.
//
// Record sets: GoDaddy's and Hostinger's edit and delete address every record of one type and
// name. When the set as last listed holds more than the chosen record, the requests carry the
// whole set with only the chosen record changed or left out, so the others survive.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "domain/services/cloud_dns/cloud_dns_records.h"

enum class CloudDnsProvider { godaddy, cloudflare, hostinger };

struct DnsRequest {
    QByteArray method;
    QString path; // appended to the provider's base address
    QList<QPair<QByteArray, QByteArray>> headers; // besides Authorization, in the order sent
    std::optional<QByteArray> body;
};

struct DnsAnswer {
    int status = 0;
    QByteArray body;
};

namespace CloudDnsRules {

// By type, tested in the order "hostinger", "cloudflare", "godaddy"; none for any other word.
std::optional<CloudDnsProvider> providerOf(const QString &type);
// "GoDaddy", "Cloudflare", "Hostinger".
QString serviceName(CloudDnsProvider provider);

DnsRequest listDomains(CloudDnsProvider provider);
DnsRequest listRecords(CloudDnsProvider provider, const DomainItem &domain);
DnsRequest add(CloudDnsProvider provider, const DomainItem &domain, const QString &type, const QString &name,
               const QString &content, qint64 ttl);
// `listed` is the domain's record list as last shown; it decides the record set. One request,
// or two for a GoDaddy rename out of a set of several (the set without the record, then the
// record under its new name). Throws AppException for a Cloudflare entry without an id.
QList<DnsRequest> edit(CloudDnsProvider provider, const DomainItem &domain, const DnsEntry &entry,
                       const QList<DnsEntry> &listed, const QString &content, const QString &name, qint64 ttl);
QList<DnsRequest> remove(CloudDnsProvider provider, const DomainItem &domain, const DnsEntry &entry,
                         const QList<DnsEntry> &listed);

// The records of `listed` with the entry's type and name, in list order (the entry itself when
// the list does not hold it).
QList<DnsEntry> recordSetOf(const DnsEntry &entry, const QList<DnsEntry> &listed);

// The answer readers: the list, or AppException with the provider's failure text, the shape
// fault, or the missing required text.
QList<DomainItem> domains(CloudDnsProvider provider, const DnsAnswer &answer);
QList<DnsEntry> records(CloudDnsProvider provider, const DnsAnswer &answer);
// Add, edit and delete: returns when the answer counts as success, else throws.
void checkChange(CloudDnsProvider provider, const DnsAnswer &answer, bool isDelete);

// One element of the stored account list, apiKey still as stored; none when the text is not a
// JSON object with the four texts.
std::optional<CloudProviderModel> readStoredAccount(const QString &text);
QString storedAccountText(const CloudProviderModel &account);

} // namespace CloudDnsRules

#pragma once
// The records of the cloud DNS client: a saved provider account, one domain (a Cloudflare
// zone), one DNS record. Plain values; only the account is stored (cloud_account_store).
#include <QString>
#include <QtGlobal>
#include <optional>

#include "core/utils/json.h"

struct CloudProviderModel {
    QString id;     // a random UUID v4 made when the account is added
    QString name;   // the user's label
    QString type;   // "godaddy", "cloudflare" or "hostinger"
    QString apiKey; // GoDaddy "key:secret"; Cloudflare and Hostinger the token

    // The keys "id", "name", "type", "apiKey" in this order.
    Json toJson() const;
    // All four keys present and texts, no defaults; throws AppException otherwise.
    static CloudProviderModel fromJson(const Json &j);
    bool operator==(const CloudProviderModel &) const = default;
};

struct DomainItem {
    QString id; // Cloudflare's zone id, GoDaddy's domainId, Hostinger's id; empty when absent
    QString name;
    QString status;
    QString expires; // the date part of the expiry, "-" when none, "Auto-renew" for Cloudflare
    bool operator==(const DomainItem &) const = default;
};

struct DnsEntry {
    QString id; // Cloudflare's record id; empty for GoDaddy and Hostinger
    QString type;
    QString name;
    QString content;
    qint64 ttl = 14400;
    bool operator==(const DnsEntry &) const = default;
};

namespace CloudDns {
constexpr qint64 kDefaultTtl = 14400;
// The "Authorization" value for a provider kind; none for a kind outside the three.
std::optional<QString> authorization(const QString &type, const QString &apiKey);
} // namespace CloudDns

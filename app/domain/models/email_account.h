#pragma once
// A saved mail account, its provider preset and its sign-in mode. The JSON layout is read by the
// backup as well ("email_accounts_v1"): keys, their order and value forms must not change.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

// The position is the index of the preset chips.
enum class EmailProvider { gmail, outlook, yahoo, icloud, custom };

struct EmailProviderInfo {
    QString id;
    QString label;
    QString defaultImapHost;
    int defaultImapPort;
    QString defaultSmtpHost;
    int defaultSmtpPort;
    bool defaultSmtpStartTls; // true: plain start upgraded by STARTTLS; false: TLS from the first byte
    bool supportsOAuth;
};

namespace EmailProviders {
QList<EmailProvider> all();
const EmailProviderInfo &info(EmailProvider p);
// The preset with that id; gmail for any other text.
EmailProvider fromId(const QString &id);
} // namespace EmailProviders

enum class EmailAuthMode { password, oauth2 };

namespace EmailAuthModes {
QList<EmailAuthMode> all();
QString id(EmailAuthMode m);
QString label(EmailAuthMode m);
// password for any text that is not a mode's id.
EmailAuthMode fromId(const QString &id);
} // namespace EmailAuthModes

class EmailAccount {
public:
    // A fresh version-4 UUID as id, gmail, password, everything else empty or none.
    static EmailAccount create();

    QString id;
    QString alias;
    QString email;
    QString displayName;
    EmailProvider provider = EmailProvider::gmail;
    EmailAuthMode authMode = EmailAuthMode::password;
    QString password;
    std::optional<QString> oauthRefreshToken;
    std::optional<QString> oauthAccessToken;
    std::optional<QDateTime> oauthExpiry;
    std::optional<QString> storedImapHost; // JSON "imapHost"
    std::optional<int> imapPort;
    std::optional<QString> storedSmtpHost; // JSON "smtpHost"
    std::optional<int> smtpPort;
    std::optional<bool> smtpUseStartTls;
    int sortOrder = 0;
    int usageCount = 0;
    std::optional<QDateTime> lastUsedAt; // local time

    // The stored host when present and not empty, else the preset's.
    QString imapHost() const;
    QString smtpHost() const;

    // All 18 keys in order, a field without a value as JSON null.
    Json toJson() const;
    // "id" must be a text; a value of the wrong JSON type throws AppException (the whole stored
    // list is then unreadable); a time that does not parse gives none.
    static EmailAccount fromJson(const Json &j);

    bool operator==(const EmailAccount &o) const = default;
};

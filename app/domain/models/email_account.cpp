#include "domain/models/email_account.h"

#include <QUuid>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

namespace {
const QList<EmailProviderInfo> &presets() {
    static const QList<EmailProviderInfo> list{
        {"gmail", "Gmail", "imap.gmail.com", 993, "smtp.gmail.com", 465, false, true},
        {"outlook", "Outlook", "outlook.office365.com", 993, "smtp.office365.com", 587, true, false},
        {"yahoo", "Yahoo", "imap.mail.yahoo.com", 993, "smtp.mail.yahoo.com", 465, false, false},
        {"icloud", "iCloud", "imap.mail.me.com", 993, "smtp.mail.me.com", 587, true, false},
        {"custom", "Custom IMAP/SMTP", "", 993, "", 465, false, false},
    };
    return list;
}

std::optional<QDateTime> optionalTime(const Json &j, const char *key) {
    const std::optional<QString> text = json::strict::optionalText(j, key);
    if (!text) return std::nullopt;
    const auto parsed = isoTime::parse(*text);
    if (!parsed) return std::nullopt;
    return parsed->time;
}

std::optional<bool> optionalBool(const Json &j, const char *key) {
    const Json *v = json::strict::find(j, key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) json::strict::typeError(key, "a boolean");
    return v->get<bool>();
}

template <typename T> Json orNull(const std::optional<T> &v) {
    if (!v) return nullptr;
    if constexpr (std::is_same_v<T, QDateTime>)
        return isoTime::format(*v);
    else
        return Json(*v);
}
} // namespace

QList<EmailProvider> EmailProviders::all() {
    return {EmailProvider::gmail, EmailProvider::outlook, EmailProvider::yahoo, EmailProvider::icloud, EmailProvider::custom};
}

const EmailProviderInfo &EmailProviders::info(EmailProvider p) { return presets()[int(p)]; }

EmailProvider EmailProviders::fromId(const QString &id) {
    for (EmailProvider p : all())
        if (info(p).id == id) return p;
    return EmailProvider::gmail;
}

QList<EmailAuthMode> EmailAuthModes::all() { return {EmailAuthMode::password, EmailAuthMode::oauth2}; }

QString EmailAuthModes::id(EmailAuthMode m) {
    return m == EmailAuthMode::oauth2 ? QStringLiteral("oauth2") : QStringLiteral("password");
}

QString EmailAuthModes::label(EmailAuthMode m) {
    return m == EmailAuthMode::oauth2 ? QStringLiteral("OAuth 2.0") : QStringLiteral("Password / App Password");
}

EmailAuthMode EmailAuthModes::fromId(const QString &text) {
    return text == QLatin1String("oauth2") ? EmailAuthMode::oauth2 : EmailAuthMode::password;
}

EmailAccount EmailAccount::create() {
    EmailAccount a;
    a.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return a;
}

QString EmailAccount::imapHost() const {
    return storedImapHost && !storedImapHost->isEmpty() ? *storedImapHost : EmailProviders::info(provider).defaultImapHost;
}

QString EmailAccount::smtpHost() const {
    return storedSmtpHost && !storedSmtpHost->isEmpty() ? *storedSmtpHost : EmailProviders::info(provider).defaultSmtpHost;
}

Json EmailAccount::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["alias"] = alias;
    j["email"] = email;
    j["displayName"] = displayName;
    j["provider"] = EmailProviders::info(provider).id;
    j["authMode"] = EmailAuthModes::id(authMode);
    j["password"] = password;
    j["oauthRefreshToken"] = orNull(oauthRefreshToken);
    j["oauthAccessToken"] = orNull(oauthAccessToken);
    j["oauthExpiry"] = orNull(oauthExpiry);
    j["imapHost"] = orNull(storedImapHost);
    j["imapPort"] = orNull(imapPort);
    j["smtpHost"] = orNull(storedSmtpHost);
    j["smtpPort"] = orNull(smtpPort);
    j["smtpUseStartTls"] = orNull(smtpUseStartTls);
    j["sortOrder"] = sortOrder;
    j["usageCount"] = usageCount;
    j["lastUsedAt"] = orNull(lastUsedAt);
    return j;
}

EmailAccount EmailAccount::fromJson(const Json &j) {
    using namespace json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a mail account is not a map"));
    EmailAccount a;
    a.id = requiredText(j, "id");
    a.alias = optionalText(j, "alias").value_or(QString());
    a.email = optionalText(j, "email").value_or(QString());
    a.displayName = optionalText(j, "displayName").value_or(QString());
    a.provider = EmailProviders::fromId(optionalText(j, "provider").value_or(QString()));
    a.authMode = EmailAuthModes::fromId(optionalText(j, "authMode").value_or(QString()));
    a.password = optionalText(j, "password").value_or(QString());
    a.oauthRefreshToken = optionalText(j, "oauthRefreshToken");
    a.oauthAccessToken = optionalText(j, "oauthAccessToken");
    a.oauthExpiry = optionalTime(j, "oauthExpiry");
    a.storedImapHost = optionalText(j, "imapHost");
    a.imapPort = optionalInt(j, "imapPort");
    a.storedSmtpHost = optionalText(j, "smtpHost");
    a.smtpPort = optionalInt(j, "smtpPort");
    a.smtpUseStartTls = optionalBool(j, "smtpUseStartTls");
    a.sortOrder = optionalInt(j, "sortOrder").value_or(0);
    a.usageCount = optionalInt(j, "usageCount").value_or(0);
    a.lastUsedAt = optionalTime(j, "lastUsedAt");
    return a;
}

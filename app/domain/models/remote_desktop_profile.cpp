#include "domain/models/remote_desktop_profile.h"

#include <chrono>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

namespace {

std::function<qint64()> &profileClock() {
    static std::function<qint64()> c;
    return c;
}

qint64 nowMicros() {
    if (profileClock()) return profileClock()();
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Json optionalJson(const std::optional<QString> &v) { return v ? Json(v->toStdString()) : Json(nullptr); }

QString timeText(const QDateTime &t) { return isoTime::format(t.toLocalTime()); }

std::optional<QDateTime> timeOf(const std::optional<QString> &text) {
    if (!text) return std::nullopt;
    const auto parsed = isoTime::parse(*text);
    if (!parsed) return std::nullopt;
    return parsed->time.toLocalTime();
}

} // namespace

const char *RemoteDesktopProfile::secretKey(Secret s) {
    switch (s) {
    case Secret::password: return "password";
    case Secret::sshPassword: return "sshPassword";
    case Secret::sshPrivateKey: break;
    }
    return "sshPrivateKey";
}

QString RemoteDesktopProfile::_generateId(qint64 micros) {
    const quint64 t = quint64(micros);
    return QStringLiteral("rdp_") + QString::number(t ^ (t >> 16), 36);
}

void RemoteDesktopProfile::setClockForTesting(std::function<qint64()> c) { profileClock() = std::move(c); }

RemoteDesktopProfile RemoteDesktopProfile::create(const Fields &f) {
    RemoteDesktopProfile p;
    const qint64 micros = nowMicros();
    p.id = _generateId(micros);
    p.alias = f.alias;
    p.host = f.host;
    p.password = f.password;
    p.port = f.port;
    p.sshHost = f.sshHost;
    p.sshPassword = f.sshPassword;
    p.sshPort = f.sshPort;
    p.sshUsername = f.sshUsername;
    p.useSshTunnel = f.useSshTunnel;
    p.viewOnly = f.viewOnly;
    p.createdAt = QDateTime::fromMSecsSinceEpoch(micros / 1000);
    return p;
}

RemoteDesktopProfile RemoteDesktopProfile::copyWith(const RemoteDesktopChanges &c) const {
    RemoteDesktopProfile p = *this;
    if (c.alias) p.alias = *c.alias;
    if (c.host) p.host = *c.host;
    if (c.lastConnectedAt) p.lastConnectedAt = c.lastConnectedAt;
    if (c.password) p.password = c.password;
    if (c.port) p.port = *c.port;
    if (c.sshHost) p.sshHost = c.sshHost;
    if (c.sshPassword) p.sshPassword = c.sshPassword;
    if (c.sshPort) p.sshPort = *c.sshPort;
    if (c.sshUsername) p.sshUsername = c.sshUsername;
    if (c.useSshTunnel) p.useSshTunnel = *c.useSshTunnel;
    if (c.viewOnly) p.viewOnly = *c.viewOnly;
    return p;
}

Json RemoteDesktopProfile::toJson() const {
    Json j = Json::object();
    j["id"] = id.toStdString();
    j["alias"] = alias.toStdString();
    j["host"] = host.toStdString();
    j["port"] = port;
    j["password"] = optionalJson(password);
    j["useSshTunnel"] = useSshTunnel;
    j["sshHost"] = optionalJson(sshHost);
    j["sshPort"] = sshPort;
    j["sshUsername"] = optionalJson(sshUsername);
    j["sshPassword"] = optionalJson(sshPassword);
    j["sshPrivateKey"] = optionalJson(sshPrivateKey);
    j["colorDepth"] = colorDepth.toStdString();
    j["viewOnly"] = viewOnly;
    j["sharedSession"] = sharedSession;
    j["createdAt"] = timeText(createdAt).toStdString();
    j["lastConnectedAt"] = lastConnectedAt ? Json(timeText(*lastConnectedAt).toStdString()) : Json(nullptr);
    return j;
}

RemoteDesktopProfile RemoteDesktopProfile::fromJson(const Json &j) {
    using namespace json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a remote desktop profile is not an object"));
    RemoteDesktopProfile p;
    p.id = requiredText(j, "id");
    p.alias = requiredText(j, "alias");
    p.host = requiredText(j, "host");
    p.port = optionalInt(j, "port").value_or(5900);
    p.password = optionalText(j, "password");
    p.useSshTunnel = boolOr(j, "useSshTunnel", false);
    p.sshHost = optionalText(j, "sshHost");
    p.sshPort = optionalInt(j, "sshPort").value_or(22);
    p.sshUsername = optionalText(j, "sshUsername");
    p.sshPassword = optionalText(j, "sshPassword");
    p.sshPrivateKey = optionalText(j, "sshPrivateKey");
    p.colorDepth = optionalText(j, "colorDepth").value_or(QStringLiteral("full"));
    p.viewOnly = boolOr(j, "viewOnly", false);
    p.sharedSession = boolOr(j, "sharedSession", true);
    const auto created = timeOf(requiredText(j, "createdAt"));
    if (!created) throw AppException(QStringLiteral("type error: \"createdAt\" is not an ISO-8601 time"));
    p.createdAt = *created;
    p.lastConnectedAt = timeOf(optionalText(j, "lastConnectedAt"));
    return p;
}

const std::optional<QString> &RemoteDesktopProfile::secret(Secret s) const {
    switch (s) {
    case Secret::password: return password;
    case Secret::sshPassword: return sshPassword;
    case Secret::sshPrivateKey: break;
    }
    return sshPrivateKey;
}

RemoteDesktopProfile RemoteDesktopProfile::withSecret(Secret s, std::optional<QString> value) const {
    RemoteDesktopProfile p = *this;
    switch (s) {
    case Secret::password: p.password = std::move(value); break;
    case Secret::sshPassword: p.sshPassword = std::move(value); break;
    case Secret::sshPrivateKey: p.sshPrivateKey = std::move(value); break;
    }
    return p;
}

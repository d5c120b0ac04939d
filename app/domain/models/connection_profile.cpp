#include "domain/models/connection_profile.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/iso_date_time.h"

using namespace json::strict;

ConnectionProfile::ConnectionProfile(QString id_, QString alias_, QString engine_, QString host_, int port_, QString username_,
                                     QString password_)
    : id(std::move(id_)), alias(std::move(alias_)), engine(std::move(engine_)), host(std::move(host_)), port(port_),
      username(std::move(username_)), password(std::move(password_)) {}

const QStringList &ConnectionProfile::credentialFields() {
    static const QStringList f = {"password", "sshPassword", "sshPrivateKey", "sshKeyPassphrase", "restAuthToken"};
    return f;
}

Json ConnectionProfile::toJson() const {
    const int micros = m_micros != 0 && m_microsOf.isValid() && m_microsOf == updatedAt ? m_micros : 0;
    Json j = Json::object();
    j["id"] = id;
    j["alias"] = alias;
    j["engine"] = engine;
    j["host"] = host;
    j["port"] = port;
    j["username"] = username;
    j["password"] = password;
    j["dbName"] = dbName;
    j["groupId"] = groupId;
    j["sshGroupId"] = sshGroupId;
    j["sortOrder"] = sortOrder;
    j["usageCount"] = usageCount;
    j["environment"] = environment;
    j["readOnly"] = readOnly;
    j["useSsh"] = useSsh;
    j["sshHost"] = sshHost;
    j["sshPort"] = sshPort;
    j["sshUsername"] = sshUsername;
    j["sshPrivateKey"] = sshPrivateKey;
    j["sshKeyPassphrase"] = sshKeyPassphrase;
    j["sshPassword"] = sshPassword;
    j["useSshKey"] = useSshKey;
    j["restBaseUrl"] = restBaseUrl;
    j["restAuthType"] = restAuthType;
    j["restAuthToken"] = restAuthToken;
    j["restCustomHeaders"] = restCustomHeaders;
    j["updatedAt"] = isoTime::format(updatedAt, micros);
    j["orgId"] = orgId;
    j["orgName"] = orgName;
    j["teamResourceId"] = teamResourceId;
    j["orgGroupName"] = orgGroupName;
    j["accessLevel"] = accessLevel;
    return j;
}

ConnectionProfile ConnectionProfile::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a connection profile is not a map"));
    ConnectionProfile p(requiredText(j, "id"), requiredText(j, "alias"), requiredText(j, "engine"), requiredText(j, "host"),
                        requiredInt(j, "port"), requiredText(j, "username"), requiredText(j, "password"));
    p.dbName = optionalText(j, "dbName");
    p.groupId = optionalText(j, "groupId");
    p.sortOrder = optionalInt(j, "sortOrder").value_or(0);
    p.usageCount = optionalInt(j, "usageCount").value_or(0);
    p.environment = optionalText(j, "environment");
    p.readOnly = boolOr(j, "readOnly", false);
    p.useSsh = boolOr(j, "useSsh", false);
    p.sshHost = optionalText(j, "sshHost");
    p.sshPort = optionalInt(j, "sshPort").value_or(22);
    p.sshUsername = optionalText(j, "sshUsername");
    p.sshPrivateKey = optionalText(j, "sshPrivateKey");
    p.sshKeyPassphrase = optionalText(j, "sshKeyPassphrase");
    p.sshPassword = optionalText(j, "sshPassword");
    p.useSshKey = boolOr(j, "useSshKey", true);
    p.sshGroupId = optionalText(j, "sshGroupId");
    p.restBaseUrl = optionalText(j, "restBaseUrl");
    p.restAuthType = optionalText(j, "restAuthType");
    p.restAuthToken = optionalText(j, "restAuthToken");
    p.restCustomHeaders = optionalText(j, "restCustomHeaders");
    if (const auto text = optionalText(j, "updatedAt")) {
        // A text that does not parse keeps the default, as a missing key does.
        if (const auto t = isoTime::parse(*text)) {
            p.updatedAt = t->time;
            p.m_microsOf = t->time;
            p.m_micros = t->micros;
        }
    }
    p.orgId = optionalText(j, "orgId");
    p.orgName = optionalText(j, "orgName");
    p.teamResourceId = optionalText(j, "teamResourceId");
    p.orgGroupName = optionalText(j, "orgGroupName");
    p.accessLevel = optionalText(j, "accessLevel");
    return p;
}

ConnectionProfile ConnectionProfile::copyWith(const Changes &c) const {
    ConnectionProfile p = *this;
    if (c.alias) p.alias = *c.alias;
    if (c.dbName) p.dbName = *c.dbName;
    if (c.groupId) p.groupId = *c.groupId;
    if (c.updatedAt) p.updatedAt = *c.updatedAt;
    return p;
}

QString ConnectionProfile::address() const {
    if (engine == EngineNames::sqlite) return host;
    return host + QLatin1Char(':') + QString::number(port);
}

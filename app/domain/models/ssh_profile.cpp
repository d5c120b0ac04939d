#include "domain/models/ssh_profile.h"

#include <QUuid>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"
#include "domain/models/connection_profile.h"
#include "domain/models/engine_names.h"

using namespace json::strict;

namespace {
int intOr(const Json &j, const char *key, int def) { return optionalInt(j, key).value_or(def); }
QString textOr(const Json &j, const char *key) { return optionalText(j, key).value_or(QString()); }
} // namespace

SshProfile SshProfile::create() {
    SshProfile p;
    p.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return p;
}

Json SshProfile::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["alias"] = alias;
    j["host"] = host;
    j["port"] = port;
    j["username"] = username;
    j["password"] = password;
    j["useKey"] = useKey;
    j["privateKey"] = privateKey;
    j["passphrase"] = passphrase;
    j["groupId"] = groupId;
    j["sortOrder"] = sortOrder;
    j["usageCount"] = usageCount;
    j["orgId"] = orgId;
    j["orgName"] = orgName;
    j["teamResourceId"] = teamResourceId;
    j["accessLevel"] = accessLevel;
    return j;
}

SshProfile SshProfile::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: an SSH host is not a map"));
    SshProfile p;
    p.id = requiredText(j, "id");
    p.alias = textOr(j, "alias");
    p.host = requiredText(j, "host");
    p.port = intOr(j, "port", 22);
    p.username = textOr(j, "username");
    p.password = textOr(j, "password");
    p.useKey = boolOr(j, "useKey", false);
    p.privateKey = textOr(j, "privateKey");
    p.passphrase = textOr(j, "passphrase");
    p.groupId = optionalText(j, "groupId");
    p.sortOrder = intOr(j, "sortOrder", 0);
    p.usageCount = intOr(j, "usageCount", 0);
    p.orgId = optionalText(j, "orgId");
    p.orgName = optionalText(j, "orgName");
    p.teamResourceId = optionalText(j, "teamResourceId");
    p.accessLevel = optionalText(j, "accessLevel");
    return p;
}

ConnectionProfile SshProfile::toConnectionProfile() const {
    ConnectionProfile c(id, alias.isEmpty() ? host : alias, EngineNames::sshOnly, host, port, username, password);
    c.useSsh = false;
    c.sshHost = host;
    c.sshPort = port;
    c.sshUsername = username;
    if (useKey) {
        c.sshPrivateKey = privateKey;
        if (!passphrase.isEmpty()) c.sshKeyPassphrase = passphrase;
    } else {
        c.sshPassword = password;
    }
    c.useSshKey = useKey;
    c.orgId = orgId;
    c.orgName = orgName;
    c.teamResourceId = teamResourceId;
    c.accessLevel = accessLevel;
    return c;
}

QString sshSortModeName(SshSortMode mode) {
    switch (mode) {
    case SshSortMode::byName: return QStringLiteral("byName");
    case SshSortMode::byUsage: return QStringLiteral("byUsage");
    case SshSortMode::manual: break;
    }
    return QStringLiteral("manual");
}

SshSortMode sshSortModeFromName(const QString &name) {
    if (name == QLatin1String("byName")) return SshSortMode::byName;
    if (name == QLatin1String("byUsage")) return SshSortMode::byUsage;
    return SshSortMode::manual;
}

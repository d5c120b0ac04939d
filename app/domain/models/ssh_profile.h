#pragma once
// One saved SSH host, and the orders the host list can be shown in. Tools that open SSH
// connections work on ConnectionProfile; toConnectionProfile gives the "SSH Only" form of a host.
#include <QString>
#include <optional>

#include "core/utils/json.h"

class ConnectionProfile;

class SshProfile {
public:
    QString id;
    QString alias; // empty: screens show the host
    QString host;
    int port = 22;
    QString username;
    QString password; // empty when the host logs in with a key
    bool useKey = false;
    QString privateKey; // a key file path or the pasted key text
    QString passphrase;
    std::optional<QString> groupId; // none or empty: ungrouped
    int sortOrder = 0;
    int usageCount = 0;
    // Sharing fields: only read from storage and carried along.
    std::optional<QString> orgId;
    std::optional<QString> orgName;
    std::optional<QString> teamResourceId;
    std::optional<QString> accessLevel;

    // A new host with a fresh version-4 UUID and every other field at its default.
    static SshProfile create();

    // All 16 keys in field order, none as null.
    Json toJson() const;
    // "id" and "host" must be texts; other keys may be absent or null. A value of another
    // type makes the record unreadable: throws AppException.
    static SshProfile fromJson(const Json &j);

    // The "SSH Only" connection profile of this host, under the same id.
    ConnectionProfile toConnectionProfile() const;

    bool isGrouped() const { return groupId && !groupId->isEmpty(); }
};

enum class SshSortMode { manual, byName, byUsage };
QString sshSortModeName(SshSortMode mode);
// manual for a text that names no mode.
SshSortMode sshSortModeFromName(const QString &name);

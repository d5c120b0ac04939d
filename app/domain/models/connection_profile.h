#pragma once
// One saved connection of any kind (SQL or document database, Firestore project, REST API,
// SSH host, SFTP or FTP server). A plain value: two profiles are the same connection when
// their ids are equal, so there is deliberately no operator==.
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/engine_names.h"

class ConnectionProfile {
public:
    ConnectionProfile(QString id, QString alias, QString engine, QString host, int port, QString username, QString password);

    QString id;
    QString alias;
    QString engine;
    QString host; // SQLite: database file path; Firestore: project id
    int port = 0;
    QString username;
    QString password;               // Firestore: the API key
    std::optional<QString> dbName;  // Firestore: database id, none or empty means "(default)"
    std::optional<QString> groupId; // none or empty: ungrouped
    int sortOrder = 0;
    int usageCount = 0;
    std::optional<QString> environment; // "Development", "Staging", "Production"
    bool readOnly = false;
    bool useSsh = false;
    std::optional<QString> sshHost; // none: host
    int sshPort = 22;
    std::optional<QString> sshUsername;   // none: username
    std::optional<QString> sshPrivateKey; // key file path or pasted key text
    std::optional<QString> sshKeyPassphrase;
    std::optional<QString> sshPassword; // none: password
    bool useSshKey = true;
    std::optional<QString> sshGroupId;
    std::optional<QString> restBaseUrl;
    std::optional<QString> restAuthType; // "None", "Bearer", "ApiKey", "Basic"
    std::optional<QString> restAuthToken;
    std::optional<QString> restCustomHeaders; // JSON object text
    QDateTime updatedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime);
    std::optional<QString> orgId;
    std::optional<QString> orgName;
    std::optional<QString> teamResourceId;
    std::optional<QString> orgGroupName;
    std::optional<QString> accessLevel; // "read_only", "connect", "manage", "full"

    // All 32 keys, always present (none as null), "sshGroupId" right after "groupId".
    Json toJson() const;
    // Throws AppException when a required key is missing or any key has the wrong type.
    static ConnectionProfile fromJson(const Json &j);

    // The fields copyWith can change. A field left empty keeps its old value, so copyWith
    // cannot clear dbName or groupId; pass the empty text to ungroup.
    struct Changes {
        std::optional<QString> alias;
        std::optional<QString> dbName;
        std::optional<QString> groupId;
        std::optional<QDateTime> updatedAt;
    };
    ConnectionProfile copyWith(const Changes &changes) const;

    bool isSshOnly() const { return engine == EngineNames::sshOnly; }
    // Where the database is, as shown to the user: "host:port", or the file path alone for a
    // database file (SQLite), whose port field only holds the form's default.
    QString address() const;

    // The credential fields, as named in the saved map.
    static const QStringList &credentialFields();

private:
    // Microseconds below updatedAt's millisecond, as read from JSON; they belong to the time
    // they were read with and are dropped once updatedAt is set to another time.
    QDateTime m_microsOf;
    int m_micros = 0;
};

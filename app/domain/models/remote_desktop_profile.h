#pragma once
// One saved VNC destination: the server, its password and optionally an SSH server the
// connection is tunnelled through. Immutable; the store protects the three secrets (password,
// sshPassword, sshPrivateKey) before it saves.
//
// JSON: sixteen keys in field order, absent values as null, times as ISO-8601 local text.
// Decoding: "id", "alias", "host" and "createdAt" are required texts; absent or null optional
// values take the defaults below; a value of the wrong JSON type makes the entry unreadable
// (AppException).
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/json.h"

struct RemoteDesktopChanges {
    std::optional<QString> alias;
    std::optional<QString> host;
    std::optional<QDateTime> lastConnectedAt;
    std::optional<QString> password;
    std::optional<int> port;
    std::optional<QString> sshHost;
    std::optional<QString> sshPassword;
    std::optional<int> sshPort;
    std::optional<QString> sshUsername;
    std::optional<bool> useSshTunnel;
    std::optional<bool> viewOnly;
};

class RemoteDesktopProfile {
public:
    enum class Secret { password, sshPassword, sshPrivateKey };
    static constexpr Secret kSecrets[] = {Secret::password, Secret::sshPassword, Secret::sshPrivateKey};
    static const char *secretKey(Secret s); // "password", "sshPassword", "sshPrivateKey"

    QString id;
    QString alias;
    QString host;
    int port = 5900;
    std::optional<QString> password;
    bool useSshTunnel = false;
    std::optional<QString> sshHost;
    int sshPort = 22;
    std::optional<QString> sshUsername;
    std::optional<QString> sshPassword;
    std::optional<QString> sshPrivateKey; // PEM without passphrase; only decoding sets it
    QString colorDepth = QStringLiteral("full");
    bool viewOnly = false;
    bool sharedSession = true;
    QDateTime createdAt;
    std::optional<QDateTime> lastConnectedAt;

    struct Fields {
        QString alias;
        QString host;
        std::optional<QString> password;
        int port = 5900;
        std::optional<QString> sshHost;
        std::optional<QString> sshPassword;
        int sshPort = 22;
        std::optional<QString> sshUsername;
        bool useSshTunnel = false;
        bool viewOnly = false;
    };
    // A new profile: a fresh id, colorDepth "full", sharedSession true, createdAt now.
    static RemoteDesktopProfile create(const Fields &fields);
    // Given values replace the fields; what is not given is kept, so no field can be cleared.
    RemoteDesktopProfile copyWith(const RemoteDesktopChanges &changes) const;

    Json toJson() const;
    static RemoteDesktopProfile fromJson(const Json &j);

    const std::optional<QString> &secret(Secret s) const;
    RemoteDesktopProfile withSecret(Secret s, std::optional<QString> value) const;

    // "rdp_" + base 36 of (t XOR (t >> 16)), t the time in microseconds since the epoch.
    static QString _generateId(qint64 micros);
    // The clock create() reads (microseconds since the epoch); tests set their own.
    static void setClockForTesting(std::function<qint64()> clock);

    bool operator==(const RemoteDesktopProfile &o) const = default;
};

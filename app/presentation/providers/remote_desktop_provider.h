#pragma once
// The remote desktop profiles and the open remote desktop sessions, application-wide.
//
// Stored under "remote_desktop_profiles" as a list of texts, one JSON text of
// RemoteDesktopProfile::toJson per profile; the backup reads that entry directly, so its layout
// stays. The values of "password", "sshPassword" and "sshPrivateKey" are stored protected by
// SecureStore and nothing else is. Loading keeps what it cannot read: entries that do not decode
// are left out and the whole stored value is copied under "remote_desktop_profiles_unreadable_backup"
// first; a secret that does not open is unavailable (the profile connects without it) and its
// protected text is written back unchanged until the user gives a new value; a plain secret
// marks the list for one rewrite. A save whose secrets cannot be protected writes nothing,
// keeps the change in memory, notifies, and fails with our own message.
//
// Sessions (one per profile) belong to this store, not to the live-session registry: they are
// not listed at window close and end with the application (dispose). connect() opens TCP to the
// server (10 s), or an SSH connection of the entry's own (15 s for TCP and the key exchange, 15 s
// for authentication, the one host-key rule) and a loopback listener whose one connection,
// from our own RFB socket only, is piped over a direct-tcpip channel; then the RFB handshake
// (35 s). A session that ends once connected becomes disconnected with its reason in error (the
// SSH layer's text when the tunnel ended first); connect() starts it again.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/remote_desktop_profile.h"
#include "domain/services/rfb/rfb_client.h"
#include "domain/services/security/stored_list.h"
#include "domain/services/ssh/ssh_connect_params.h"
#include "presentation/providers/notify_after_save.h"

class SshClient;
class RdTunnelPipe;

enum class RdConnectionStatus { connecting, connected, failed, disconnected };

struct RdLimits {
    int tcpMs = 10000;
    int sshAuthMs = 15000;
    int loopbackDelayMs = 300;
    int handshakeMs = 35000;
    int probeMs = 3000;
    RfbLimits rfb;
};

struct ActiveRdSession {
    RemoteDesktopProfile profile; // as it was when the attempt started
    std::shared_ptr<RfbClient> client;
    RdConnectionStatus status = RdConnectionStatus::connecting;
    std::optional<QString> error;
    std::shared_ptr<SshClient> sshClient; // only ever an authenticated one
    std::shared_ptr<RdTunnelPipe> pipe;
    bool closed = false; // closeAll was called: what the client reports next is no failure

    // Disconnects the client (without waiting), then closes the SSH connection.
    void closeAll();
    // The tunnel's loopback listener port (0 without one), and how many foreign local
    // connections it closed.
    int tunnelPort() const;
    int refusedPeers() const;
};

class RemoteDesktopProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "remote_desktop_profiles";

    RemoteDesktopProvider();
    ~RemoteDesktopProvider() override;

    void setLimits(const RdLimits &limits) { m_limits = limits; }

    // Loads the list, replaces it in memory (sessions stay) and notifies.
    QFuture<void> init();
    QList<RemoteDesktopProfile> profiles() const { return m_profiles; }
    QMap<QString, std::shared_ptr<ActiveRdSession>> sessions() const { return m_sessions; }

    QFuture<void> addProfile(const RemoteDesktopProfile &profile);
    // Replaces the profile with the same id (none: nothing); saves and notifies either way.
    QFuture<void> updateProfile(const RemoteDesktopProfile &profile);
    QFuture<void> removeProfile(const QString &id);

    // Never fails: the session comes back connected or failed with its error.
    QFuture<std::shared_ptr<ActiveRdSession>> connect(const RemoteDesktopProfile &profile);
    void disconnectSession(const QString &id);

    QFuture<bool> checkPort(const QString &host, int port);
    std::optional<bool> getPortStatus(const QString &host, int port) const;

    // Ends every session's client and SSH connection.
    void dispose();

    // Finishes when every save asked for so far has been written or refused.
    QFuture<void> whenSaved();

    // The entry's own SSH login: sshHost or host on sshPort, sshUsername or "root", the
    // password always offered (empty when absent), the PEM key without passphrase.
    static SshConnectParams sshRecord(const RemoteDesktopProfile &profile);

    // The rule that turns a failure's text form into a session's error.
    static QString sessionError(const QString &failureText);

private:
    struct Retained {
        QString profileId;
        RemoteDesktopProfile::Secret secret;
        QString stored;
    };
    QFuture<void> save();
    QFuture<void> saveThenNotify();
    void watchSession(const std::shared_ptr<ActiveRdSession> &session);

    RdLimits m_limits;
    QList<RemoteDesktopProfile> m_profiles;
    QMap<QString, std::shared_ptr<ActiveRdSession>> m_sessions;
    QHash<QString, bool> m_portStatus;
    QList<Retained> m_retained; // protected secrets that did not open
    bool m_rewrite = false;
    StoredList<RemoteDesktopProfile> m_store;
    StoreSaves::Turns m_saves;
};

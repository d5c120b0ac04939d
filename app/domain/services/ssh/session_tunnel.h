#pragma once
// The loopback tunnel a database session opens in connect when its profile reaches the server
// through an SSH host: an SSH client (host-key rule included) and a listener on 127.0.0.1
// whose every accepted connection gets its own channel to the profile's host and port.
//
//   if (auto ssh = SessionTunnel::paramsFor(profile)) port = m_tunnel.open(*ssh, host, port);
//
// open and close block; call them on the session's worker thread. abort may be called from
// any thread and ends a login or a host-key question under way, so a destructor that waits
// for the worker does not wait for the user.
#include <QMutex>
#include <QString>
#include <memory>
#include <optional>

#include "domain/services/ssh/ssh_client.h"

class ConnectionProfile;
class SshTunnel;

class SessionTunnel {
public:
    SessionTunnel() = default;
    ~SessionTunnel();
    SessionTunnel(const SessionTunnel &) = delete;
    SessionTunnel &operator=(const SessionTunnel &) = delete;

    // The SSH login of a profile with useSsh and an sshHost (an empty text counts as given):
    // user sshUsername and password sshPassword (empty when absent), the private key and its
    // passphrase only when useSshKey. None when the profile connects directly.
    static std::optional<SshConnectParams> paramsFor(const ConnectionProfile &profile);

    // Logs in and listens; answers the local port. Throws SshException (connect, key,
    // host-key and login failures). A failed open leaves nothing open.
    int open(const SshConnectParams &ssh, const QString &targetHost, int targetPort);
    // Closes the listener, every forwarded connection and the client; waits for them.
    void close();
    // Ends what is under way without waiting (any thread); a later open fails at once.
    void abort();

    bool isOpen() const;
    int localPort() const;

private:
    mutable QMutex m_mutex;
    std::shared_ptr<SshTunnel> m_tunnel;
    bool m_aborted = false;
};

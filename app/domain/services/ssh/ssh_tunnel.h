#pragma once
// A loopback tunnel: a listener on "127.0.0.1" with a port the system chooses; every
// connection it accepts gets its own direct-tcpip channel through the SSH client to the
// target host and port. The client (a database engine, a broker panel) then dials 127.0.0.1
// and localPort() instead of the target. Used by the database sessions, the connection test
// and the streaming tools.
//
//   SshTunnel tunnel;
//   tunnel.open(profile, brokerHost, brokerPort).then(this, [](int port) { ... });
//   ...
//   tunnel.close(); // listener, every forwarded connection, and the client it opened
//
// A tunnel that opened its own client closes it again when the listener cannot be opened.
#include <QFuture>
#include <QMutex>
#include <QString>
#include <memory>

#include "domain/services/ssh/ssh_client.h"

class ConnectionProfile;

class SshTunnel {
public:
    SshTunnel();
    ~SshTunnel(); // closes (without waiting)
    SshTunnel(const SshTunnel &) = delete;
    SshTunnel &operator=(const SshTunnel &) = delete;

    // Connects and logs in (host-key rule included), then listens. Answers the local port.
    QFuture<int> open(const SshConnectParams &ssh, const QString &targetHost, int targetPort);
    // The same with the login of SshConnector::connectFromProfile; its failures reach the caller.
    QFuture<int> open(const ConnectionProfile &profile, const QString &targetHost, int targetPort);
    // Listens over a client that is already logged in; close() leaves that client open.
    QFuture<int> open(std::shared_ptr<SshClient> client, const QString &targetHost, int targetPort);

    // Closes the listener and every forwarded connection, then the client when the tunnel
    // opened it. Safe to call at any time, also while open() is under way.
    QFuture<void> close();

    bool isOpen() const;
    int localPort() const; // 0 until open() completed
    static QString host() { return QStringLiteral("127.0.0.1"); }
    std::shared_ptr<SshClient> client() const;
    int activeConnections() const;

private:
    struct State;
    QFuture<int> listen(const QString &targetHost, int targetPort, QFuture<void> ready);
    std::shared_ptr<State> m;
};

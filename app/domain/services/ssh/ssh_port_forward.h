#pragma once
// A local port forward over an SSH client that is already connected and belongs to someone
// else (a terminal tab): a listener on 127.0.0.1 at the asked port (0: any free port) whose
// every accepted connection gets its own direct-tcpip channel to remoteHost:remotePort, as
// seen from the SSH server.
//
//   SshPortForward::open(client, 8080, "localhost", 80).then(this, [](std::shared_ptr<SshPortForward> f) {
//       ... f->actualPort() ...
//   });
//
// A port that cannot be bound (in use, no permission) fails the open at once. A connection
// whose target the server cannot reach is accepted and closed; the listener keeps accepting.
// An ended connection leaves the count at once. close() ends the listener and every
// connection and leaves the client open; only the first call acts.
#include <QFuture>
#include <QMutex>
#include <QString>
#include <memory>

#include "domain/services/ssh/ssh_client.h"

class SshPortForward {
public:
    static QFuture<std::shared_ptr<SshPortForward>> open(std::shared_ptr<SshClient> client, int localPort,
                                                         const QString &remoteHost, int remotePort);
    ~SshPortForward(); // closes (without waiting)
    SshPortForward(const SshPortForward &) = delete;
    SshPortForward &operator=(const SshPortForward &) = delete;

    QFuture<void> close();

    QString remoteHost() const { return m_remoteHost; }
    int remotePort() const { return m_remotePort; }
    int actualPort() const { return m_port; } // the bound port, also when 0 was asked for
    bool isClosed() const;
    int activeConnections() const;

private:
    SshPortForward(std::shared_ptr<SshClient> client, SshClient::LoopbackForward forward, QString remoteHost, int remotePort);

    std::shared_ptr<SshClient> m_client;
    quint64 m_forwardId;
    int m_port;
    QString m_remoteHost;
    int m_remotePort;
    mutable QMutex m_mutex;
    bool m_closed = false;
};

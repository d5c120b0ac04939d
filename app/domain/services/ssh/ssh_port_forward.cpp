#include "domain/services/ssh/ssh_port_forward.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"

SshPortForward::SshPortForward(std::shared_ptr<SshClient> client, SshClient::LoopbackForward forward, QString remoteHost,
                               int remotePort)
    : m_client(std::move(client)), m_forwardId(forward.id), m_port(forward.port), m_remoteHost(std::move(remoteHost)),
      m_remotePort(remotePort) {}

SshPortForward::~SshPortForward() { close(); }

QFuture<std::shared_ptr<SshPortForward>> SshPortForward::open(std::shared_ptr<SshClient> client, int localPort,
                                                              const QString &remoteHost, int remotePort) {
    if (!client)
        return async::failed<std::shared_ptr<SshPortForward>>(
            SshException(SshException::Stage::Session, tr_("sshmsg_not_connected")));
    return client->startLoopbackForward(remoteHost, remotePort, localPort)
        .then([client, remoteHost, remotePort](SshClient::LoopbackForward forward) {
            return std::shared_ptr<SshPortForward>(new SshPortForward(client, forward, remoteHost, remotePort));
        });
}

QFuture<void> SshPortForward::close() {
    {
        QMutexLocker lock(&m_mutex);
        if (m_closed) return async::ready();
        m_closed = true;
    }
    return m_client->stopLoopbackForward(m_forwardId);
}

bool SshPortForward::isClosed() const {
    QMutexLocker lock(&m_mutex);
    return m_closed;
}

int SshPortForward::activeConnections() const { return m_client->forwardedConnectionCount(m_forwardId); }

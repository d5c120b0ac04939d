#include "domain/services/ssh/session_tunnel.h"

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_login.h"
#include "domain/services/ssh/ssh_tunnel.h"

SessionTunnel::~SessionTunnel() { abort(); }

std::optional<SshConnectParams> SessionTunnel::paramsFor(const ConnectionProfile &profile) {
    if (!profile.useSsh || !profile.sshHost.has_value()) return std::nullopt;
    // The SSH login of its own, no fallback to the database's.
    const SshLoginAddress a{*profile.sshHost, profile.sshPort, profile.sshUsername.value_or(QString()),
                            profile.sshPassword.value_or(QString())};
    return SshLogin::record(a, profile, SshPasswordUse::whenNotEmpty, SshKeyLoading::afterConnect);
}

int SessionTunnel::open(const SshConnectParams &ssh, const QString &targetHost, int targetPort) {
    auto tunnel = std::make_shared<SshTunnel>();
    {
        QMutexLocker lock(&m_mutex);
        if (m_aborted) throw SshException(SshException::Stage::Session, QStringLiteral("Tunnel SSH ditutup"));
        m_tunnel = tunnel;
    }
    try {
        return async::take(tunnel->open(ssh, targetHost, targetPort));
    } catch (...) {
        close();
        throw;
    }
}

void SessionTunnel::close() {
    std::shared_ptr<SshTunnel> tunnel;
    {
        QMutexLocker lock(&m_mutex);
        tunnel = std::move(m_tunnel);
    }
    if (!tunnel) return;
    try {
        async::take(tunnel->close());
    } catch (const std::exception &e) {
        wfLog("SessionTunnel") << "closing the tunnel:" << e.what();
    }
}

void SessionTunnel::abort() {
    std::shared_ptr<SshTunnel> tunnel;
    {
        QMutexLocker lock(&m_mutex);
        m_aborted = true;
        tunnel = m_tunnel;
    }
    if (tunnel) tunnel->close();
}

bool SessionTunnel::isOpen() const {
    QMutexLocker lock(&m_mutex);
    return m_tunnel && m_tunnel->isOpen();
}

int SessionTunnel::localPort() const {
    QMutexLocker lock(&m_mutex);
    return m_tunnel ? m_tunnel->localPort() : 0;
}

#include "domain/services/ssh/ssh_tunnel.h"

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_connector.h"

struct SshTunnel::State {
    mutable QMutex mutex;
    std::shared_ptr<SshClient> client;
    bool ownsClient = false;
    bool started = false;
    bool closed = false;
    quint64 forwardId = 0;
    int port = 0;
};

SshTunnel::SshTunnel() : m(std::make_shared<State>()) {}

SshTunnel::~SshTunnel() { close(); }

QFuture<int> SshTunnel::open(const SshConnectParams &ssh, const QString &targetHost, int targetPort) {
    auto client = std::make_shared<SshClient>();
    {
        QMutexLocker lock(&m->mutex);
        if (m->started || m->closed)
            return async::failed<int>(SshException(SshException::Stage::Session, QStringLiteral("Tunnel SSH sudah dipakai")));
        m->started = true;
        m->client = client;
        m->ownsClient = true;
    }
    return listen(targetHost, targetPort, client->connect(ssh));
}

QFuture<int> SshTunnel::open(const ConnectionProfile &profile, const QString &targetHost, int targetPort) {
    return open(SshConnector::paramsFor(profile), targetHost, targetPort);
}

QFuture<int> SshTunnel::open(std::shared_ptr<SshClient> client, const QString &targetHost, int targetPort) {
    {
        QMutexLocker lock(&m->mutex);
        if (m->started || m->closed || !client)
            return async::failed<int>(SshException(SshException::Stage::Session, QStringLiteral("Tunnel SSH sudah dipakai")));
        m->started = true;
        m->client = client;
        m->ownsClient = false;
    }
    return listen(targetHost, targetPort, async::ready());
}

QFuture<int> SshTunnel::listen(const QString &targetHost, int targetPort, QFuture<void> ready) {
    std::shared_ptr<State> state = m;
    std::shared_ptr<SshClient> client = state->client;
    QFuture<SshClient::LoopbackForward> listening =
        ready.then([client, targetHost, targetPort] { return client->startLoopbackForward(targetHost, targetPort); }).unwrap();
    if (state->ownsClient)
        // A listener that cannot be opened leaves a logged-in client nobody would use.
        listening = async::recover<QException>(listening, [client](const QException &e) -> SshClient::LoopbackForward {
            client->close();
            e.raise();
            return {};
        });
    return listening.then([state, client](SshClient::LoopbackForward forward) {
        QMutexLocker lock(&state->mutex);
        if (state->closed) {
            // Closed while opening: the listener must not outlive the tunnel.
            client->stopLoopbackForward(forward.id);
            throw SshException(SshException::Stage::Session, QStringLiteral("Tunnel SSH ditutup"));
        }
        state->forwardId = forward.id;
        state->port = forward.port;
        return forward.port;
    });
}

QFuture<void> SshTunnel::close() {
    std::shared_ptr<SshClient> client;
    bool owns;
    quint64 id;
    {
        QMutexLocker lock(&m->mutex);
        if (m->closed) return async::ready();
        m->closed = true;
        client = m->client;
        owns = m->ownsClient;
        id = m->forwardId;
        m->port = 0;
    }
    if (!client) return async::ready();
    if (owns) return client->close();
    return id ? client->stopLoopbackForward(id) : async::ready();
}

bool SshTunnel::isOpen() const {
    QMutexLocker lock(&m->mutex);
    return !m->closed && m->port > 0 && m->client && m->client->isConnected();
}

int SshTunnel::localPort() const {
    QMutexLocker lock(&m->mutex);
    return m->port;
}

std::shared_ptr<SshClient> SshTunnel::client() const {
    QMutexLocker lock(&m->mutex);
    return m->client;
}

int SshTunnel::activeConnections() const {
    QMutexLocker lock(&m->mutex);
    if (!m->client || m->forwardId == 0) return 0;
    return m->client->forwardedConnectionCount(m->forwardId);
}

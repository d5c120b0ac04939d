#include "presentation/providers/remote_desktop_provider.h"

#include <QHostAddress>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/services/rfb/rfb_failure.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_login.h"
#include "presentation/providers/notify_after_save.h"

using Secret = RemoteDesktopProfile::Secret;

// The tunnel's loopback end: serves one connection, and only from our own RFB socket (any
// other local peer is closed at once and the listener goes on waiting), piped both ways over
// one direct-tcpip channel; each side is closed when the other ends or fails.
class RdTunnelPipe : public QObject {
public:
    RdTunnelPipe(std::shared_ptr<SshClient> ssh, QString host, int port)
        : m_ssh(std::move(ssh)), m_host(std::move(host)), m_port(port) {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] { accept(); });
    }
    ~RdTunnelPipe() override { close(); }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    int port() const { return m_server.serverPort(); }
    // The one socket that may take the tunnel.
    void expect(QTcpSocket *ours) {
        m_ours = ours;
        QObject::connect(ours, &QTcpSocket::connected, this, [this] { accept(); });
    }
    int refused() const { return m_refused; }

    void close() {
        m_server.close();
        if (m_local) m_local->abort();
        if (m_channel) m_channel->abort();
    }

private:
    // Our socket's local port, known once it has called connect; 0 before.
    int ourPort() const {
        if (!m_ours || m_ours->socketDescriptor() < 0) return 0;
        sockaddr_in addr{};
        socklen_t len = sizeof addr;
        if (::getsockname(int(m_ours->socketDescriptor()), reinterpret_cast<sockaddr *>(&addr), &len) != 0) return 0;
        return ntohs(addr.sin_port);
    }

    void accept() {
        while (QTcpSocket *s = m_server.nextPendingConnection()) m_waiting << s;
        const int ours = ourPort();
        if (ours == 0) return; // decided once our socket has connected
        for (QTcpSocket *s : std::exchange(m_waiting, {})) {
            if (m_local || s->peerPort() != ours || !s->peerAddress().isLoopback()) {
                ++m_refused;
                s->abort();
                s->deleteLater();
                continue;
            }
            m_local = s;
            s->setParent(this);
            m_server.close();
            openChannel();
        }
    }

    void openChannel() {
        QPointer<RdTunnelPipe> self(this);
        m_ssh->openDirectTcpip(m_host, m_port).then(this, [self](qintptr fd) {
            if (!self || !self->m_local) {
                ::close(int(fd));
                return;
            }
            self->pipe(fd);
        }).onFailed(this, [self](const std::exception &e) {
            // Nothing is reported: the RFB client's read limit ends the attempt.
            if (self) wfLog("RemoteDesktopProvider") << "tunnel channel failed:" << displayMessage(e);
        });
    }

    void pipe(qintptr fd) {
        m_channel = new QLocalSocket(this);
        if (!m_channel->setSocketDescriptor(fd)) {
            ::close(int(fd));
            m_local->abort();
            return;
        }
        QLocalSocket *channel = m_channel;
        QTcpSocket *local = m_local;
        QObject::connect(local, &QTcpSocket::readyRead, channel, [local, channel] { channel->write(local->readAll()); });
        QObject::connect(channel, &QLocalSocket::readyRead, local, [local, channel] { local->write(channel->readAll()); });
        QObject::connect(local, &QTcpSocket::disconnected, channel, [channel] { channel->disconnectFromServer(); });
        QObject::connect(channel, &QLocalSocket::disconnected, local, [local] { local->disconnectFromHost(); });
        QObject::connect(local, &QTcpSocket::errorOccurred, channel, [channel] { channel->disconnectFromServer(); });
        QObject::connect(channel, &QLocalSocket::errorOccurred, local, [local] { local->disconnectFromHost(); });
        if (local->bytesAvailable() > 0) channel->write(local->readAll());
        if (local->state() != QAbstractSocket::ConnectedState) channel->disconnectFromServer();
    }

    std::shared_ptr<SshClient> m_ssh;
    QString m_host;
    int m_port;
    QTcpServer m_server;
    QPointer<QTcpSocket> m_ours;
    QList<QTcpSocket *> m_waiting;
    QPointer<QTcpSocket> m_local;
    QPointer<QLocalSocket> m_channel;
    int m_refused = 0;
};

void ActiveRdSession::closeAll() {
    closed = true;
    if (client) (void)client->disconnect();
    if (pipe) pipe->close();
    if (sshClient) (void)sshClient->close();
}

int ActiveRdSession::tunnelPort() const { return pipe ? pipe->port() : 0; }
int ActiveRdSession::refusedPeers() const { return pipe ? pipe->refused() : 0; }

SshConnectParams RemoteDesktopProvider::sshRecord(const RemoteDesktopProfile &profile) {
    const QString sshHost = profile.sshHost && !profile.sshHost->isEmpty() ? *profile.sshHost : profile.host;
    const QString user = profile.sshUsername && !profile.sshUsername->isEmpty() ? *profile.sshUsername : QStringLiteral("root");
    return SshLogin::record({sshHost, profile.sshPort, user, profile.sshPassword.value_or(QString())}, profile.sshPrivateKey);
}

namespace {

const char *const kSshAuthTimeout = "SSH authentication timeout (15s).\nPeriksa username, password, atau SSH key.";
const char *const kHandshakeHang = "Koneksi VNC hang selama 35 detik.";

QString generalText(const QString &message) { return RfbFailure{message}.text(); }

std::shared_ptr<RfbClient> newClient() {
    return std::shared_ptr<RfbClient>(new RfbClient, [](RfbClient *c) { c->deleteLater(); });
}

// One TCP connection within a limit: ok gets the connected socket, failed the failure's text form.
void openTcp(QObject *context, const QString &host, int port, int limitMs, std::function<void(QTcpSocket *)> ok,
             std::function<void(const QString &)> failed, std::function<void(QTcpSocket *)> started = {}) {
    auto *socket = new QTcpSocket;
    auto *timer = new QTimer(socket);
    timer->setSingleShot(true);
    auto finished = std::make_shared<bool>(false);
    QObject::connect(socket, &QTcpSocket::connected, context, [context, socket, timer, finished, ok] {
        if (std::exchange(*finished, true)) return;
        timer->deleteLater();
        socket->disconnect(context);
        ok(socket);
    });
    QObject::connect(socket, &QTcpSocket::errorOccurred, context, [socket, finished, failed] {
        if (std::exchange(*finished, true)) return;
        const QString text = socket->errorString();
        socket->deleteLater();
        failed(generalText(text));
    });
    QObject::connect(timer, &QTimer::timeout, context, [socket, finished, failed, host, port, limitMs] {
        if (std::exchange(*finished, true)) return;
        socket->abort();
        socket->deleteLater();
        failed(RfbFailures::timeoutText(limitMs, AppStrings::of(QStringLiteral("rdp_tcp_timeout")).arg(host).arg(port)));
    });
    timer->start(limitMs);
    if (started) started(socket);
    socket->connectToHost(host, quint16(port));
}

} // namespace

namespace {

// Each present secret of each profile through step, one after the other; a failure of step
// goes to onFailure, which answers the value to use instead, or rethrows to fail the walk.
using SecretStep = std::function<QFuture<QString>(const QString &)>;
using SecretFallback = std::function<std::optional<QString>(const RemoteDesktopProfile &, Secret, const QString &, std::exception_ptr)>;
using AbsentFill = std::function<std::optional<QString>(const RemoteDesktopProfile &, Secret)>;

struct SecretWalk {
    QList<RemoteDesktopProfile> profiles;
    SecretStep step;
    SecretFallback fallback;
    AbsentFill absent;
    std::shared_ptr<QPromise<QList<RemoteDesktopProfile>>> promise;
};

void walkSecrets(QObject *context, std::shared_ptr<SecretWalk> walk, int index) {
    const int profile = index / 3, which = index % 3;
    if (profile == walk->profiles.size()) {
        walk->promise->addResult(walk->profiles);
        walk->promise->finish();
        return;
    }
    const Secret secret = RemoteDesktopProfile::kSecrets[which];
    const RemoteDesktopProfile &p = walk->profiles[profile];
    const std::optional<QString> value = p.secret(secret);
    if (!value) {
        if (walk->absent) walk->profiles[profile] = p.withSecret(secret, walk->absent(p, secret));
        walkSecrets(context, walk, index + 1);
        return;
    }
    const QFuture<QString> done = walk->step(*value);
    async::ended(done).then(context, [context, walk, index, done, secret, profile, original = *value] {
        std::optional<QString> result;
        try {
            result = async::take(done);
        } catch (...) {
            try {
                result = walk->fallback(walk->profiles[profile], secret, original, std::current_exception());
            } catch (...) {
                walk->promise->setException(std::current_exception());
                walk->promise->finish();
                return;
            }
        }
        walk->profiles[profile] = walk->profiles[profile].withSecret(secret, result);
        walkSecrets(context, walk, index + 1);
    });
}

QFuture<QList<RemoteDesktopProfile>> withSecrets(QObject *context, const QList<RemoteDesktopProfile> &profiles, SecretStep step,
                                                 SecretFallback fallback, AbsentFill absent = {}) {
    auto walk = std::make_shared<SecretWalk>(
        SecretWalk{profiles, std::move(step), std::move(fallback), std::move(absent), async::startedPromise<QList<RemoteDesktopProfile>>()});
    walkSecrets(context, walk, 0);
    return walk->promise->future();
}

} // namespace

RemoteDesktopProvider::RemoteDesktopProvider()
    : m_store({.key = QString::fromLatin1(kStoreKey),
               .storeName = QStringLiteral("RemoteDesktopProvider"),
               .format = StoredListFormat::TextPerItem,
               .keepGoodElements = true},
              [](const RemoteDesktopProfile &p) { return p.toJson(); }, &RemoteDesktopProfile::fromJson) {}

RemoteDesktopProvider::~RemoteDesktopProvider() { dispose(); }

QFuture<void> RemoteDesktopProvider::init() {
    auto promise = async::startedPromise();
    auto reveal = [this](QList<RemoteDesktopProfile> items) {
        m_retained.clear();
        m_rewrite = false;
        return withSecrets(
            this, items,
            [this](const QString &value) {
                if (SecureStore::isProtected(value)) return SecureStore::reveal(value);
                if (!value.isEmpty()) m_rewrite = true;
                return async::ready(value);
            },
            [this](const RemoteDesktopProfile &p, Secret s, const QString &stored, std::exception_ptr) -> std::optional<QString> {
                // Unavailable: used as absent, its protected text kept for the next saves.
                m_retained.append({p.id, s, stored});
                wfLog("RemoteDesktopProvider") << "a stored secret of" << p.id << "cannot be opened; it is kept as stored";
                return std::nullopt;
            });
    };
    m_store.load(reveal).then(this, [this, promise](const StoredListLoad<RemoteDesktopProfile> &result) {
        if (result.state == StoredListState::Loaded) m_profiles = result.items;
        else if (result.state == StoredListState::Absent) m_profiles.clear();
        if (result.skipped > 0 || result.state == StoredListState::Unreadable)
            wfLog("RemoteDesktopProvider") << result.skipped << "stored profiles could not be read; kept under" << result.backupKey;
        notifyListeners();
        if (std::exchange(m_rewrite, false))
            save().onFailed(this, [](const std::exception &e) {
                wfLog("RemoteDesktopProvider") << "plain secrets stay until a later save:" << displayMessage(e);
            });
        promise->finish();
    });
    return promise->future();
}

QFuture<void> RemoteDesktopProvider::addProfile(const RemoteDesktopProfile &profile) {
    m_profiles << profile;
    return saveThenNotify();
}

QFuture<void> RemoteDesktopProvider::updateProfile(const RemoteDesktopProfile &profile) {
    for (RemoteDesktopProfile &p : m_profiles)
        if (p.id == profile.id) p = profile;
    return saveThenNotify();
}

QFuture<void> RemoteDesktopProvider::removeProfile(const QString &id) {
    disconnectSession(id);
    m_profiles.removeIf([&id](const RemoteDesktopProfile &p) { return p.id == id; });
    m_retained.removeIf([&id](const Retained &r) { return r.profileId == id; });
    return saveThenNotify();
}

QFuture<void> RemoteDesktopProvider::saveThenNotify() {
    return StoreSaves::notifyAfter(save(), this, [this] { notifyListeners(); });
}

// Protects the secrets of the list as it is now; a secret the user gave anew replaces what was
// retained, an absent one that did not open is written back as it was stored. Saves reach the
// stored list in the order they were asked for.
QFuture<void> RemoteDesktopProvider::save() {
    m_retained.removeIf([this](const Retained &r) {
        for (const RemoteDesktopProfile &p : m_profiles)
            if (p.id == r.profileId) return p.secret(r.secret).has_value();
        return true;
    });
    const QList<RemoteDesktopProfile> snapshot = m_profiles;
    const QList<Retained> retained = m_retained;
    auto seal = [this, snapshot, retained] {
        return withSecrets(
            this, snapshot, &SecureStore::protect,
            [](const RemoteDesktopProfile &, Secret, const QString &, std::exception_ptr) -> std::optional<QString> {
                throw SecureStoreException(AppStrings::of(QStringLiteral("rdp_secrets_not_protected")));
            },
            [retained](const RemoteDesktopProfile &p, Secret s) -> std::optional<QString> {
                for (const Retained &r : retained)
                    if (r.profileId == p.id && r.secret == s) return r.stored;
                return std::nullopt;
            });
    };
    return m_saves.save<QList<RemoteDesktopProfile>>(this, seal,
                                                     [this](const QList<RemoteDesktopProfile> &sealed) { return m_store.save(sealed); });
}

QFuture<void> RemoteDesktopProvider::whenSaved() {
    return m_saves.whenSaved(this, [this] { return m_store.whenIdle(); });
}

QString RemoteDesktopProvider::sessionError(const QString &failureText) {
    QString text = failureText;
    if (text.contains(QLatin1String("TimeoutException"))) text.remove(QStringLiteral("TimeoutException:"));
    else text.remove(QStringLiteral("Exception:"));
    return text.trimmed();
}

void RemoteDesktopProvider::disconnectSession(const QString &id) {
    const auto it = m_sessions.find(id);
    if (it == m_sessions.end()) return;
    const auto session = *it;
    m_sessions.erase(it);
    session->closeAll();
    notifyListeners();
}

void RemoteDesktopProvider::dispose() {
    const auto sessions = std::exchange(m_sessions, {});
    for (const auto &s : sessions) s->closeAll();
}

std::optional<bool> RemoteDesktopProvider::getPortStatus(const QString &host, int port) const {
    const auto it = m_portStatus.find(host + QLatin1Char(':') + QString::number(port));
    if (it == m_portStatus.end()) return std::nullopt;
    return *it;
}

QFuture<bool> RemoteDesktopProvider::checkPort(const QString &host, int port) {
    auto promise = async::startedPromise<bool>();
    auto record = [this, promise, key = host + QLatin1Char(':') + QString::number(port)](bool open) {
        m_portStatus.insert(key, open);
        notifyListeners();
        promise->addResult(open);
        promise->finish();
    };
    openTcp(
        this, host, port, m_limits.probeMs,
        [record](QTcpSocket *s) {
            s->abort();
            s->deleteLater();
            record(true);
        },
        [record](const QString &) { record(false); });
    return promise->future();
}

namespace {

struct RdAttempt {
    std::shared_ptr<ActiveRdSession> session;
    std::shared_ptr<QPromise<std::shared_ptr<ActiveRdSession>>> promise;
    bool done = false;
};

} // namespace

QFuture<std::shared_ptr<ActiveRdSession>> RemoteDesktopProvider::connect(const RemoteDesktopProfile &profile) {
    if (m_sessions.contains(profile.id)) disconnectSession(profile.id);
    auto session = std::make_shared<ActiveRdSession>();
    session->profile = profile;
    session->client = newClient();
    session->client->setLimits(m_limits.rfb);
    m_sessions.insert(profile.id, session);
    notifyListeners();

    auto attempt = std::make_shared<RdAttempt>(RdAttempt{session, async::startedPromise<std::shared_ptr<ActiveRdSession>>()});
    const RdLimits limits = m_limits;
    QPointer<RemoteDesktopProvider> self(this);
    auto finish = [self, attempt](std::optional<QString> failureText) {
        if (std::exchange(attempt->done, true)) return;
        if (failureText) {
            attempt->session->status = RdConnectionStatus::failed;
            attempt->session->error = sessionError(*failureText);
        } else {
            attempt->session->status = RdConnectionStatus::connected;
        }
        if (self) self->notifyListeners();
        attempt->promise->addResult(attempt->session);
        attempt->promise->finish();
    };
    auto fail = [finish](const QString &text) { finish(text); };

    // The RFB handshake on an open socket, within its limit; then the state check.
    auto handshake = [self, attempt, limits, finish, fail, profile](QTcpSocket *socket) {
        if (attempt->done || !self) {
            socket->deleteLater();
            return;
        }
        auto *timer = new QTimer(attempt->session->client.get());
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, self, [fail, ms = limits.handshakeMs] {
            fail(RfbFailures::timeoutText(ms, QString::fromUtf8(kHandshakeHang)));
        });
        timer->start(limits.handshakeMs);
        const std::shared_ptr<RfbClient> client = attempt->session->client;
        client->connect(socket, profile.password).then(self, [self, attempt, client, timer, finish, fail, profile] {
            timer->stop();
            if (attempt->done || !self) return;
            if (client->state() != RfbState::connected) {
                fail(generalText(client->errorMessage().value_or(QStringLiteral("Handshake VNC gagal (state: ") +
                                                                  rfbStateName(client->state()) + QLatin1Char(')'))));
                return;
            }
            (void)self->updateProfile(profile.copyWith({.lastConnectedAt = QDateTime::currentDateTime()}));
            self->watchSession(attempt->session);
            finish(std::nullopt);
        });
    };

    if (!profile.useSshTunnel) {
        openTcp(this, profile.host, profile.port, limits.tcpMs, handshake, fail);
        return attempt->promise->future();
    }

    const SshConnectParams params = sshRecord(profile);
    auto ssh = std::make_shared<SshClient>();
    auto *authTimer = new QTimer(session->client.get());
    authTimer->setSingleShot(true);
    QObject::connect(authTimer, &QTimer::timeout, this, [ssh, fail, ms = limits.sshAuthMs] {
        (void)ssh->close(); // an SSH client that did not reach authentication is closed by its attempt
        fail(RfbFailures::timeoutText(ms, QString::fromUtf8(kSshAuthTimeout)));
    });
    authTimer->start(limits.sshAuthMs);
    const QFuture<void> loggedIn = ssh->connect(params);
    async::ended(loggedIn).then(this, [self, attempt, ssh, loggedIn, authTimer, limits, fail, handshake, profile] {
        authTimer->stop();
        if (const std::exception_ptr e = async::errorOf(loggedIn)) {
            (void)ssh->close();
            fail(exceptionText(e));
            return;
        }
        if (attempt->done || !self) {
            (void)ssh->close();
            return;
        }
        attempt->session->sshClient = ssh;
        auto pipe = std::shared_ptr<RdTunnelPipe>(new RdTunnelPipe(ssh, profile.host, profile.port),
                                                  [](RdTunnelPipe *p) { p->deleteLater(); });
        attempt->session->pipe = pipe;
        if (!pipe->listen()) {
            fail(generalText(AppStrings::of(QStringLiteral("rdp_tunnel_listen_failed"))));
            return;
        }
        QTimer::singleShot(limits.loopbackDelayMs, self, [self, attempt, pipe, limits, fail, handshake] {
            if (attempt->done || !self) return;
            openTcp(self, QStringLiteral("127.0.0.1"), pipe->port(), limits.tcpMs, handshake, fail,
                    [pipe](QTcpSocket *ours) { pipe->expect(ours); });
        });
    });
    return attempt->promise->future();
}

// A connected session that ends becomes disconnected with its reason; the SSH layer's text
// when the tunnel's connection ended first.
namespace {
constexpr int kTunnelProbeMs = 5000;
} // namespace

void RemoteDesktopProvider::watchSession(const std::shared_ptr<ActiveRdSession> &session) {
    std::weak_ptr<ActiveRdSession> weak = session;
    QObject::connect(session->client.get(), &RfbClient::stateChange, this, [this, weak](const RfbStateChange &change) {
        const auto s = weak.lock();
        if (!s || s->closed || s->status != RdConnectionStatus::connected) return;
        if (change.state != RfbState::disconnected && change.state != RfbState::error) return;
        auto ended = [this, weak](const QString &reason) {
            const auto s = weak.lock();
            if (!s || s->closed || s->status != RdConnectionStatus::connected) return;
            s->status = RdConnectionStatus::disconnected;
            s->error = sessionError(reason);
            if (s->sshClient) (void)s->sshClient->close();
            notifyListeners();
        };
        const QString reason = change.message.value_or(QString());
        if (!s->sshClient) {
            ended(reason);
            return;
        }
        // Whether the tunnel ended first: the SSH layer may not have read its connection's end
        // yet, but any call on a lost connection fails with its reason.
        SshExecOptions options;
        options.timeoutMs = kTunnelProbeMs;
        const QFuture<SshExecResult> probe = s->sshClient->exec(QStringLiteral("true"), options);
        async::ended(probe).then(this, [probe, reason, ended, client = s->sshClient] {
            // A probe that failed on a live connection (its limit) says nothing of the end.
            const std::exception_ptr e = async::errorOf(probe);
            ended(e && !client->isConnected() ? exceptionText(e) : reason);
        });
    });
}

#include "domain/services/tunnels/reverse_tunnel_service.h"

#include <QMetaObject>
#include <QPointer>
#include <QUrl>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_connector.h"
#include "domain/services/ssh/ssh_exception.h"

// Carries the worker's events of one SSH connection to the tunnel on the UI thread. The worker
// keeps it alive through the events object; the tunnel may be gone by the time one arrives.
class TunnelEventRelay : public QObject {
public:
    explicit TunnelEventRelay(ReverseTunnel *tunnel) : m_tunnel(tunnel) {}
    template <typename F> void post(F &&f) {
        QMetaObject::invokeMethod(
            this,
            [this, f = std::forward<F>(f)] {
                if (m_tunnel) f(m_tunnel.data());
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<ReverseTunnel> m_tunnel;
};

namespace {

class TunnelEvents : public SshRemoteForwardEvents {
public:
    TunnelEvents(ReverseTunnel *tunnel, quint64 session)
        : m_relay(new TunnelEventRelay(tunnel), [](TunnelEventRelay *r) { r->deleteLater(); }), m_session(session) {}
    void accepted(quint64 conn) override {
        m_relay->post([k = key(conn)](ReverseTunnel *t) { t->onAccepted(k); });
    }
    void localOpened(quint64) override {}
    void localFailed(quint64 conn) override {
        m_relay->post([k = key(conn)](ReverseTunnel *t) { t->onLocalFailed(k); });
    }
    void fromVisitor(quint64 conn, qint64 bytes, const QByteArray &first) override {
        m_relay->post([k = key(conn), bytes, first](ReverseTunnel *t) { t->onFromVisitor(k, bytes, first); });
    }
    void fromLocal(quint64 conn, qint64 bytes, const QByteArray &first, qint64 elapsedUs) override {
        m_relay->post(
            [k = key(conn), bytes, first, elapsedUs](ReverseTunnel *t) { t->onFromLocal(k, bytes, first, elapsedUs); });
    }
    void closed(quint64 conn) override {
        m_relay->post([k = key(conn)](ReverseTunnel *t) { t->onClosed(k); });
    }
    void streamFailed(const QString &error) override {
        m_relay->post([error](ReverseTunnel *t) { t->onStreamFailed(error); });
    }

private:
    quint64 key(quint64 conn) const { return (m_session << 32) | (conn & 0xffffffffu); }
    std::shared_ptr<TunnelEventRelay> m_relay;
    quint64 m_session;
};

} // namespace

ReverseTunnel::ReverseTunnel(TunnelConfig config, QObject *parent)
    : Store(parent), m_config(std::move(config)), m_connect(&SshConnector::connectFromProfile) {}

ReverseTunnel::~ReverseTunnel() {
    if (!m_disposed) dispose();
}

QByteArray ReverseTunnel::badGatewayReply() {
    return QByteArrayLiteral("HTTP/1.1 502 Bad Gateway\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n"
                             "Content-Length: 50\r\n"
                             "Connection: close\r\n"
                             "\r\n"
                             "Tunnel aktif, tapi tidak ada servis di port lokal.");
}

QString ReverseTunnel::refusedMessage(const TunnelConfig &config) {
    QString m = QStringLiteral("Server menolak membuka port ") + QString::number(config.remotePort) +
                QStringLiteral(". Port mungkin sudah dipakai proses lain");
    if (config.needsGatewayPorts()) m += QStringLiteral(", atau sshd belum di-set \"GatewayPorts yes\"");
    return m + QLatin1Char('.');
}

QString ReverseTunnel::_friendlyText(const QString &text) {
    if (text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("Connection refused")))
        return QStringLiteral("Tidak bisa menghubungi server SSH. Cek host, port, dan jaringan.");
    if (text.toLower().contains(QLatin1String("auth")))
        return QStringLiteral("Autentikasi SSH ditolak. Cek username, password, atau kunci.");
    return text;
}

QString ReverseTunnel::_friendly(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SshException &e) {
        // Every failure of the TCP connect (refused, unreachable, no such name, the 15 s
        // limit) is the socket case.
        if (e.stage() == SshException::Stage::Connect) return _friendlyText(QStringLiteral("SocketException"));
        return _friendlyText(e.message());
    } catch (const AppException &e) {
        return _friendlyText(e.toString());
    } catch (const std::exception &e) {
        return _friendlyText(QString::fromUtf8(e.what()));
    } catch (...) {
        return _friendlyText(QStringLiteral("Exception"));
    }
}

void ReverseTunnel::notify() {
    if (!m_disposed) notifyListeners();
}

void ReverseTunnel::_set(TunnelState state, const QString &message) {
    m_state = state;
    m_error = message;
    if (state != TunnelState::error) m_hostKeyChange.reset();
    notify();
}

void ReverseTunnel::_fail(const QString &message) {
    (void)_cleanup();
    _set(TunnelState::error, message);
}

QFuture<void> ReverseTunnel::_cleanup() {
    auto client = std::exchange(m_client, {});
    auto forward = std::exchange(m_forward, std::nullopt);
    if (client) {
        ++m_cleanupsRunning;
        QFuture<void> cancelled = forward ? client->cancelRemoteForward(forward->id) : async::ready();
        async::ended(cancelled).then(this, [this, client] {
            async::ended(client->close()).then(this, [this] {
                if (--m_cleanupsRunning > 0) return;
                for (const auto &w : std::exchange(m_cleanupWaiters, {})) w->finish();
            });
        });
    }
    return whenCleanedUp();
}

QFuture<void> ReverseTunnel::whenCleanedUp() {
    if (m_cleanupsRunning == 0) return async::ready();
    auto waiter = async::startedPromise();
    m_cleanupWaiters << waiter;
    return waiter->future();
}

QFuture<void> ReverseTunnel::start(const ConnectionProfile &profile) {
    if (m_disposed || m_state == TunnelState::running || m_state == TunnelState::connecting) return async::ready();
    _set(TunnelState::connecting, QString());
    const quint64 generation = ++m_generation;
    auto done = async::startedPromise();
    QFuture<std::shared_ptr<SshClient>> connecting = m_connect(profile);
    async::ended(connecting).then(this, [this, connecting, generation, done] {
        const std::exception_ptr failure = async::errorOf(connecting);
        if (failure) {
            failStart(generation, failure, done);
            return;
        }
        std::shared_ptr<SshClient> client = QFuture<std::shared_ptr<SshClient>>(connecting).result();
        if (generation != m_generation || m_disposed) {
            (void)client->close(); // stopped meanwhile: nothing of this start stays open
            done->finish();
            return;
        }
        m_client = client;
        SshRemoteForwardOptions options;
        options.localHost = m_config.localHost;
        options.localPort = m_config.localPort;
        options.localConnectTimeoutMs = kLocalConnectMs;
        options.noLocalReply = badGatewayReply();
        options.firstVisitorCopy = m_config.inspect ? int(tunnel_chunks::kRequestBytes) : 0;
        options.firstLocalCopy = m_config.inspect ? int(tunnel_chunks::kStatusBytes) : 0;
        options.events = std::make_shared<TunnelEvents>(this, ++m_session);
        QFuture<SshClient::RemoteForward> asked =
            client->requestRemoteForward(m_config.remoteBind, m_config.remotePort, std::move(options));
        async::ended(asked).then(this, [this, asked, client, generation, done] {
            const std::exception_ptr failure = async::errorOf(asked);
            if (generation != m_generation || m_disposed || m_client != client) {
                if (!failure) (void)client->cancelRemoteForward(QFuture<SshClient::RemoteForward>(asked).result().id);
                (void)client->close();
            } else if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const SshForwardRefused &) {
                    failStart(generation, std::make_exception_ptr(AppException(refusedMessage(m_config))), done);
                } catch (...) {
                    failStart(generation, failure, done);
                }
                return;
            } else {
                forwardGranted(generation, client, QFuture<SshClient::RemoteForward>(asked).result());
            }
            done->finish();
        });
    });
    return done->future();
}

void ReverseTunnel::failStart(quint64 generation, const std::exception_ptr &failure, std::shared_ptr<QPromise<void>> done) {
    if (generation != m_generation || m_disposed) {
        done->finish();
        return;
    }
    std::optional<SshHostKeyChange> change;
    try {
        std::rethrow_exception(failure);
    } catch (const SshHostKeyChanged &e) {
        change = e.change();
    } catch (...) {
    }
    const QString message = _friendly(failure);
    _cleanup().then(this, [this, generation, message, change, done] {
        if (generation == m_generation && !m_disposed) {
            m_hostKeyChange = change;
            _fail(message);
        }
        done->finish();
    });
}

void ReverseTunnel::forwardGranted(quint64, const std::shared_ptr<SshClient> &client, const SshClient::RemoteForward &forward) {
    m_forward = forward;
    m_startedAt = QDateTime::currentDateTime();
    _set(TunnelState::running, QString());
    watchEnd(client);
}

void ReverseTunnel::watchEnd(const std::shared_ptr<SshClient> &client) {
    QFuture<void> ended = client->ended();
    std::weak_ptr<SshClient> watched = client;
    async::ended(ended).then(this, [this, ended, watched] {
        // The end of a connection this tunnel already let go (stop, a failure) is not told.
        const auto current = watched.lock();
        if (!current || current != m_client || m_state != TunnelState::running) return;
        const std::exception_ptr failure = async::errorOf(ended);
        if (!failure) {
            _fail(QStringLiteral("Koneksi SSH terputus."));
            return;
        }
        QString why;
        try {
            std::rethrow_exception(failure);
        } catch (const AppException &e) {
            why = e.message();
        } catch (const std::exception &e) {
            why = QString::fromUtf8(e.what());
        }
        _fail(QStringLiteral("Koneksi SSH terputus: ") + why);
    });
}

QFuture<void> ReverseTunnel::stop() {
    ++m_generation;
    auto done = async::startedPromise();
    _cleanup().then(this, [this, done] {
        m_startedAt.reset();
        m_activeConnections = 0;
        for (Conn &c : m_conns) c.active = false;
        _set(TunnelState::stopped, QString());
        done->finish();
    });
    return done->future();
}

void ReverseTunnel::clearLog() {
    m_log.clear();
    notify();
}

std::chrono::milliseconds ReverseTunnel::uptime() const {
    if (!m_startedAt) return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(m_startedAt->msecsTo(QDateTime::currentDateTime()));
}

void ReverseTunnel::dispose() {
    if (m_disposed) return;
    ++m_generation;
    (void)_cleanup();
    m_disposed = true;
}

void ReverseTunnel::_log(std::shared_ptr<TunnelRequestLog> entry) {
    m_log.prepend(std::move(entry));
    if (m_log.size() > kLogLimit) m_log.resize(kLogLimit);
    notify();
}

void ReverseTunnel::onAccepted(quint64 key) {
    ++m_totalConnections;
    ++m_activeConnections;
    m_conns.insert(key, Conn{});
    notify();
}

void ReverseTunnel::onLocalFailed(quint64 key) {
    const Conn c = m_conns.take(key);
    if (c.active && m_activeConnections > 0) --m_activeConnections;
    auto entry = std::make_shared<TunnelRequestLog>();
    entry->time = QDateTime::currentDateTime();
    entry->method = QStringLiteral("—");
    entry->path = m_config.localHost + QLatin1Char(':') + QString::number(m_config.localPort);
    entry->status = 502;
    _log(std::move(entry));
}

void ReverseTunnel::onFromVisitor(quint64 key, qint64 bytes, const QByteArray &first) {
    m_bytesIn += bytes;
    auto it = m_conns.find(key);
    if (it == m_conns.end()) return;
    if (m_config.inspect && !it->requestSeen) {
        it->requestSeen = true;
        if (auto parsed = tunnel_chunks::_parseRequest(first.constData(), first.size())) {
            it->entry = std::make_shared<TunnelRequestLog>(std::move(*parsed));
            _log(it->entry);
        }
    }
    if (it->entry) it->entry->requestBytes += bytes;
}

void ReverseTunnel::onFromLocal(quint64 key, qint64 bytes, const QByteArray &first, qint64 elapsedUs) {
    m_bytesOut += bytes;
    auto it = m_conns.find(key);
    if (it == m_conns.end() || !m_config.inspect || !it->entry) return;
    it->entry->responseBytes += bytes;
    if (!it->responseSeen) {
        it->responseSeen = true;
        it->entry->status = tunnel_chunks::_parseStatus(first.constData(), first.size());
        it->entry->durationUs = elapsedUs;
        notify();
    }
}

void ReverseTunnel::onClosed(quint64 key) {
    const auto it = m_conns.find(key);
    if (it == m_conns.end()) return;
    if (it->active && m_activeConnections > 0) --m_activeConnections;
    m_conns.erase(it);
    notify();
}

void ReverseTunnel::onStreamFailed(const QString &error) {
    if (m_state == TunnelState::stopped) return;
    _fail(QStringLiteral("Kanal forward putus: ") + error);
}

// ---------------------------------------------------------------------------------------------

namespace TunnelRecipes {

QString _hostOf(const QString &text) {
    const QString withScheme = text.contains(QLatin1String("://")) ? text : QStringLiteral("https://") + text;
    const QUrl url(withScheme, QUrl::StrictMode);
    if (!url.isValid()) return QString();
    return url.host().toLower();
}

QString nginx(const TunnelConfig &config) {
    QString h = config.publicUrl.isEmpty() ? QString() : _hostOf(config.publicUrl);
    if (h.isEmpty()) h = kExampleHost;
    const QString port = QString::number(config.remotePort);
    const QStringList lines = {
        QStringLiteral("# /etc/nginx/sites-available/") + h,
        QStringLiteral("server {"),
        QStringLiteral("    listen 80;"),
        QStringLiteral("    server_name ") + h + QLatin1Char(';'),
        QString(),
        QStringLiteral("    location / {"),
        QStringLiteral("        proxy_pass         http://127.0.0.1:") + port + QLatin1Char(';'),
        QStringLiteral("        proxy_http_version 1.1;"),
        QStringLiteral("        proxy_set_header   Host              $host;"),
        QStringLiteral("        proxy_set_header   X-Real-IP         $remote_addr;"),
        QStringLiteral("        proxy_set_header   X-Forwarded-For   $proxy_add_x_forwarded_for;"),
        QStringLiteral("        proxy_set_header   X-Forwarded-Proto $scheme;"),
        QString(),
        QStringLiteral("        # WebSocket / SSE"),
        QStringLiteral("        proxy_set_header   Upgrade    $http_upgrade;"),
        QStringLiteral("        proxy_set_header   Connection \"upgrade\";"),
        QString(),
        QStringLiteral("        # Callback pihak ketiga kadang lambat; jangan putus di 60 detik."),
        QStringLiteral("        proxy_read_timeout 300s;"),
        QStringLiteral("    }"),
        QStringLiteral("}"),
        QString(),
        QStringLiteral("# Aktifkan lalu pasang HTTPS gratis:"),
        QStringLiteral("#   sudo ln -s /etc/nginx/sites-available/") + h + QStringLiteral(" /etc/nginx/sites-enabled/"),
        QStringLiteral("#   sudo nginx -t && sudo systemctl reload nginx"),
        QStringLiteral("#   sudo certbot --nginx -d ") + h,
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString sshd(const TunnelConfig &config) {
    const QString p = QString::number(config.remotePort);
    const QStringList lines = {
        QStringLiteral("# /etc/ssh/sshd_config — hanya perlu kalau bind bukan 127.0.0.1"),
        QStringLiteral("GatewayPorts yes"),
        QStringLiteral("ClientAliveInterval 30"),
        QStringLiteral("ClientAliveCountMax 3"),
        QString(),
        QStringLiteral("# lalu: sudo systemctl restart ssh"),
        QStringLiteral("# Port ") + p + QStringLiteral(" akan terbuka langsung ke internet, pastikan firewall sadar:"),
        QStringLiteral("#   sudo ufw allow ") + p + QStringLiteral("/tcp"),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace TunnelRecipes

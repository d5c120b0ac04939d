#pragma once
// A running reverse tunnel, and the server texts the tunnel tool shows.
//
// ReverseTunnel runs one TunnelConfig: it logs in with the chosen SSH profile, asks the server
// for a remote forward ("tcpip-forward") of remoteBind:remotePort and carries every connection
// that arrives there to localHost:localPort. The bytes move on the SSH connection's worker
// thread (SshClient::requestRemoteForward); counters, log entries and ends come to this object
// on the UI thread as events, in order. With inspection on it keeps one entry per HTTP
// connection (method, path, status, sizes, time to the first response byte; never bodies),
// newest first, at most 200. A visitor that finds no local service within 8 s gets a fixed
// 502 reply and a "—" entry, inspection or not.
//
// Nothing reconnects on its own: after a failure the tunnel stays in `error` until started
// again. A start whose login or forward completes after a stop (or an update, remove or
// dispose of the store) closes what it opened and changes nothing more.
//
// Owned by TunnelProvider, which alone stops and disposes it.
#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPromise>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/connection_profile.h"
#include "domain/models/tunnel_config.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/tunnels/tunnel_first_chunk.h"

enum class TunnelState { stopped, connecting, running, error };

class ReverseTunnel : public Store {
    Q_OBJECT
public:
    using Connect = std::function<QFuture<std::shared_ptr<SshClient>>(const ConnectionProfile &)>;
    static constexpr int kLogLimit = 200;
    static constexpr int kLocalConnectMs = 8000;

    explicit ReverseTunnel(TunnelConfig config, QObject *parent = nullptr);
    ~ReverseTunnel() override;

    // The login step; SshConnector::connectFromProfile unless replaced (tests shorten limits).
    void setConnect(Connect connect) { m_connect = std::move(connect); }

    const TunnelConfig &config() const { return m_config; }
    TunnelState state() const { return m_state; }
    QString error() const { return m_error; }
    // The refusal behind the error when the server's host key changed (the screen offers to
    // forget the stored key).
    const std::optional<SshHostKeyChange> &hostKeyChange() const { return m_hostKeyChange; }
    std::optional<QDateTime> startedAt() const { return m_startedAt; }
    qint64 totalConnections() const { return m_totalConnections; }
    qint64 activeConnections() const { return m_activeConnections; }
    qint64 bytesIn() const { return m_bytesIn; }
    qint64 bytesOut() const { return m_bytesOut; }
    // Newest first. Entries of connections still open keep growing.
    const QList<std::shared_ptr<TunnelRequestLog>> &log() const { return m_log; }

    // Completes when running or failed; never fails. Ignored while connecting or running.
    QFuture<void> start(const ConnectionProfile &profile);
    // Closes everything and returns to stopped, from any state (notifying again when stopped).
    QFuture<void> stop();
    void clearLog();
    // Zero when never started; keeps counting through an error until stop.
    std::chrono::milliseconds uptime() const;
    // Starts the clean-up without waiting; notifies no one afterwards.
    void dispose();
    // Finishes when the clean-up dispose started has closed the SSH connection.
    QFuture<void> whenCleanedUp();

    // The reply a visitor gets when no local service answers.
    static QByteArray badGatewayReply();
    // The user's text for a failure of start.
    static QString _friendly(const std::exception_ptr &failure);
    static QString _friendlyText(const QString &text);
    // "Server menolak membuka port ..." for a refused forward of this configuration.
    static QString refusedMessage(const TunnelConfig &config);

    // Events of the forward, delivered on the UI thread in the order the worker saw them.
    void onAccepted(quint64 key);
    void onLocalFailed(quint64 key);
    void onFromVisitor(quint64 key, qint64 bytes, const QByteArray &first);
    void onFromLocal(quint64 key, qint64 bytes, const QByteArray &first, qint64 elapsedUs);
    void onClosed(quint64 key);
    void onStreamFailed(const QString &error);

private:
    struct Conn {
        bool active = true;
        bool requestSeen = false;
        bool responseSeen = false;
        std::shared_ptr<TunnelRequestLog> entry;
    };

    void _set(TunnelState state, const QString &message);
    void _fail(const QString &message);
    QFuture<void> _cleanup();
    void _log(std::shared_ptr<TunnelRequestLog> entry);
    void failStart(quint64 generation, const std::exception_ptr &failure, std::shared_ptr<QPromise<void>> done);
    void forwardGranted(quint64 generation, const std::shared_ptr<SshClient> &client, const SshClient::RemoteForward &forward);
    void watchEnd(const std::shared_ptr<SshClient> &client);
    void notify();

    TunnelConfig m_config;
    Connect m_connect;
    std::shared_ptr<SshClient> m_client;
    std::optional<SshClient::RemoteForward> m_forward;
    TunnelState m_state = TunnelState::stopped;
    QString m_error;
    std::optional<SshHostKeyChange> m_hostKeyChange;
    std::optional<QDateTime> m_startedAt;
    qint64 m_totalConnections = 0;
    qint64 m_activeConnections = 0;
    qint64 m_bytesOut = 0;
    qint64 m_bytesIn = 0;
    QList<std::shared_ptr<TunnelRequestLog>> m_log;

    QHash<quint64, Conn> m_conns; // by session << 32 | connection
    quint64 m_generation = 0;     // bumped by stop and dispose: late answers of a start are dropped
    quint64 m_session = 0;        // numbers the SSH connections of this tunnel
    bool m_disposed = false;
    int m_cleanupsRunning = 0;
    QList<std::shared_ptr<QPromise<void>>> m_cleanupWaiters;
};

// The server texts of the recipes sheet. No state.
namespace TunnelRecipes {
// The fallback host of the web-server recipe and the public address hint.
inline const QString kExampleHost = QStringLiteral("tunnel.example.com");
// An nginx site publishing the tunnel's remote port under its public address (26 lines).
QString nginx(const TunnelConfig &config);
// The sshd_config lines a public bind needs (8 lines).
QString sshd(const TunnelConfig &config);
// The host of a public address, with "https://" put in front when it has no scheme; empty
// when it does not parse.
QString _hostOf(const QString &text);
} // namespace TunnelRecipes

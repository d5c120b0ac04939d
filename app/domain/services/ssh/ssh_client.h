#pragma once
// An SSH connection over libssh, and the one place where the system speaks SSH.
//
// Threads. Every libssh call of one connection runs on that connection's own worker thread
// (libssh sessions are not thread-safe); every operation may be called from any thread and
// answers with a future, finished on the worker thread (continue with .then(context, f)).
// After login the worker runs one non-blocking poll loop that serves every channel of the
// connection as a task: command executions, PTY shells (SshShell), SFTP sessions
// (SftpSession), direct-tcpip channels and loopback forwards. A long transfer is many small
// steps of that loop, so a keystroke or a listing of the same connection runs between its
// chunks and the UI thread never blocks.
//
// Host keys. Checked against KnownHostsStore after the key exchange and before anything of the
// user is sent: a stored key must match, a changed key ends the connection, a first-seen key
// is put to the HostKeyPrompt and stored only when the user accepts it. The question waits for
// the user without a limit. The user's OpenSSH config, agent, identity and known-hosts files
// are never read.
//
// Limits. The TCP connect and every wait of the handshake and the login are limited by
// connectTimeoutSeconds (15 s). On an open connection, a channel open, a channel request
// (PTY, shell, exec, subsystem) or an SFTP request that gets no answer within
// requestTimeoutMs (30 s) fails with a time-out error. An SFTP request left unanswered also
// closes the connection: the server stopped serving it. A transfer that keeps moving is
// never cut.
//
// Failures are SshException with the stage they happened in (SftpError for refusals of the
// SFTP server). No failure text and no log line carries a password, a passphrase or key text.
//
// What a connect takes is in ssh_connect_params.h; SshException in ssh_exception.h.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "domain/services/ssh/ssh_connect_params.h"
#include "domain/services/ssh/ssh_exception.h"

class QObject;
class SshShell;
class SftpSession;
struct SshShellOptions;
class SshClientImpl;

// What happens on the connections of a remote forward, told on the connection's worker thread
// in the order it happened (a receiver posts them on to its own thread). `conn` numbers the
// forwarded connections of one client.
class SshRemoteForwardEvents {
public:
    virtual ~SshRemoteForwardEvents() = default;
    // A "forwarded-tcpip" channel arrived; the local connection is being opened.
    virtual void accepted(quint64 conn) = 0;
    // The local connection opened; elapsed times below count from here.
    virtual void localOpened(quint64 conn) = 0;
    // No local connection within the limit: the no-local reply was sent, the channel closed.
    virtual void localFailed(quint64 conn) = 0;
    // Bytes passed on. `first` holds the start of a direction's first chunk (at most the
    // options' copy size; empty when copies are off or for later chunks).
    virtual void fromVisitor(quint64 conn, qint64 bytes, const QByteArray &first) = 0;
    virtual void fromLocal(quint64 conn, qint64 bytes, const QByteArray &first, qint64 elapsedUs) = 0;
    virtual void closed(quint64 conn) = 0;
    // The stream of accepted channels failed; not told when the connection itself ends
    // (SshClient::ended) or the forward is cancelled.
    virtual void streamFailed(const QString &error) = 0;
};

struct SshRemoteForwardOptions {
    QString localHost = QStringLiteral("127.0.0.1");
    int localPort = 0;
    int localConnectTimeoutMs = 8000;
    QByteArray noLocalReply; // sent to a visitor when the local connection cannot be opened
    int firstVisitorCopy = 0; // bytes of each first chunk handed to the events (0: none)
    int firstLocalCopy = 0;
    std::shared_ptr<SshRemoteForwardEvents> events;
};

// The server answered a "tcpip-forward" request with a refusal (port in use, not allowed).
class SshForwardRefused : public SshException {
public:
    explicit SshForwardRefused(QString message) : SshException(Stage::Channel, std::move(message)) {}
    void raise() const override { throw *this; }
    SshForwardRefused *clone() const override { return new SshForwardRefused(*this); }
};

struct SshExecResult {
    int exitCode = -1; // -1 when the server sent no exit status (e.g. killed by a signal)
    QByteArray stdOut;
    QByteArray stdErr;
};

struct SshExecOptions {
    QByteArray stdinData; // sent, then end of input
    // When set, output chunks go here (called on the connection's worker thread) and are
    // not collected in the result; for large outputs such as dumps.
    std::function<void(const QByteArray &)> onStdOut;
    std::function<void(const QByteArray &)> onStdErr;
    int timeoutMs = 0; // 0: no limit for the whole command
    // When set, the channel starts this subsystem (e.g. "sftp") instead of the command.
    QString subsystem;
};

class SshClient {
public:
    SshClient();
    ~SshClient(); // closes the connection without waiting
    SshClient(const SshClient &) = delete;
    SshClient &operator=(const SshClient &) = delete;

    // A new client, connected and authenticated.
    static QFuture<std::shared_ptr<SshClient>> connectTo(const SshConnectParams &params);

    // Once per client. Completes when the login succeeded; fails with SshException. A failed
    // connect closes what it had opened.
    QFuture<void> connect(const SshConnectParams &params);
    bool isConnected() const;

    QString host() const;
    int port() const;
    QString hostKeyType() const;        // after connect
    QString hostKeyFingerprint() const; // "SHA256:..." after connect

    // Runs a command line on the server (the login shell interprets it).
    QFuture<SshExecResult> exec(const QString &command, SshExecOptions options = {});
    // Runs a program with an argument list; each argument is quoted for the remote shell.
    QFuture<SshExecResult> execArgs(const QStringList &argv, SshExecOptions options = {});

    // The login shell, on a pseudo-terminal unless the options say otherwise; answers once
    // the server started it. See ssh_shell.h.
    QFuture<std::shared_ptr<SshShell>> openShell(const SshShellOptions &options);

    // An SFTP (version 3) session on a channel of its own; answers once the server's SFTP
    // subsystem answered. See sftp_session.h.
    QFuture<std::shared_ptr<SftpSession>> openSftp();

    // A direct-tcpip channel from the server to host:port, handed over as the caller's end
    // of a local stream socket pair (wrap it e.g. in QLocalSocket::setSocketDescriptor).
    // The caller owns and closes the descriptor; closing it closes the channel.
    QFuture<qintptr> openDirectTcpip(const QString &host, int port);

    // A listener on 127.0.0.1 at localPort (0: a port the system chooses); each accepted
    // connection gets a channel of its own to targetHost:targetPort (SshTunnel and
    // SshPortForward wrap this). A port that cannot be bound (in use, no permission) fails
    // the future at once. A connection whose channel cannot be opened is closed; the listener
    // keeps accepting.
    struct LoopbackForward {
        quint64 id = 0;
        int port = 0;
    };
    QFuture<LoopbackForward> startLoopbackForward(const QString &targetHost, int targetPort, int localPort = 0);
    // Closes the listener and every connection it accepted.
    QFuture<void> stopLoopbackForward(quint64 id);
    // Live forwarded channels of one loopback forward; with 0, of every forward and
    // direct-tcpip channel of this client. An ended connection leaves the count at once.
    int forwardedConnectionCount(quint64 forwardId = 0) const;

    // Remote forwarding (RFC 4254 7.1): asks the server to listen on bindAddress:port (a
    // reply wanted); every connection arriving there comes back as a forwarded channel whose
    // bytes go, on the worker and unchanged, to a new TCP connection to the options' local
    // address. Each direction stops reading while the other side holds more than 1 MiB unsent.
    // Fails with SshForwardRefused when the server refuses, with a time-out SshException when
    // it does not answer within the request limit.
    struct RemoteForward {
        quint64 id = 0;
        int port = 0;
    };
    QFuture<RemoteForward> requestRemoteForward(const QString &bindAddress, int port, SshRemoteForwardOptions options);
    // Stops accepting, sends "cancel-tcpip-forward" and ends the forward's connections; its
    // errors are ignored.
    QFuture<void> cancelRemoteForward(quint64 id);
    // Completes when the connection ends: normally after close(), with the SshException that
    // ended it when it was lost.
    QFuture<void> ended() const;

    // Ends every channel and the connection. Pending operations fail with
    // "SSH connection closed" (in the running language).
    QFuture<void> close();
    // Waits until every close started so far (close(), a client let go) has ended on its
    // worker; false after the limit. The application's end calls it, so no worker is inside
    // libssh when the process's objects go.
    static bool finishClosing(int timeoutMs);

    using Impl = SshClientImpl;

private:
    std::shared_ptr<Impl> d;
};

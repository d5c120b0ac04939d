#pragma once
// An SSH connection over libssh. Every libssh call of one connection runs on that
// connection's own worker thread (libssh sessions are not thread-safe); callers get futures.
// After login the worker runs one poll loop that serves every channel of the connection at
// once: command executions, direct-tcpip channels and loopback forwards.
//
// Host keys are checked against KnownHostsStore before authentication: a stored key must
// match, a changed key ends the connection, a first-seen key is put to the HostKeyPrompt and
// stored only when the user accepts it.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/utils/app_exception.h"
#include "domain/services/ssh/ssh_key_resolver.h"

class HostKeyPrompt;
class KnownHostsStore;

struct SshConnectParams {
    QString host;
    int port = 22;
    QString username;
    QString password;           // empty: no password login
    QString privateKey;         // pasted key text or a key file path; empty: no key
    QString keyPassphrase;      // empty: none
    QList<SshKeyPair> keyPairs; // keys resolved already, offered before privateKey's
    int connectTimeoutSeconds = 15;
    std::shared_ptr<HostKeyPrompt> hostKeyPrompt; // none: HostKeyPrompt::defaultInstance()
    std::shared_ptr<KnownHostsStore> knownHosts;  // none: KnownHostsStore::instance()
};

// A failure of an SSH step; the stage lets callers word their own messages (the connection
// test tells an unreachable host from a failed login).
class SshException : public AppException {
public:
    enum class Stage { Connect, KeyResolution, HostKey, Authentication, Channel, Session };
    SshException(Stage stage, QString message) : AppException(std::move(message)), m_stage(stage) {}
    Stage stage() const { return m_stage; }
    void raise() const override { throw *this; }
    SshException *clone() const override { return new SshException(*this); }

private:
    Stage m_stage;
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
    int timeoutMs = 0; // 0: no limit
    // When set, the channel starts this subsystem (e.g. "sftp") instead of the command.
    QString subsystem;
};

class SshClient {
public:
    SshClient();
    ~SshClient(); // closes the connection and waits for its worker
    SshClient(const SshClient &) = delete;
    SshClient &operator=(const SshClient &) = delete;

    // A new client, connected and authenticated.
    static QFuture<std::shared_ptr<SshClient>> connectTo(const SshConnectParams &params);

    // Once per client. Completes when the login succeeded; fails with SshException.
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

    // A direct-tcpip channel from the server to host:port, handed over as the caller's end
    // of a local stream socket pair (wrap it e.g. in QLocalSocket::setSocketDescriptor).
    // The caller owns and closes the descriptor; closing it closes the channel.
    QFuture<qintptr> openDirectTcpip(const QString &host, int port);

    // A listener on 127.0.0.1 with a port the system chooses; each accepted connection gets a
    // channel of its own to targetHost:targetPort (SshTunnel wraps this).
    struct LoopbackForward {
        quint64 id = 0;
        int port = 0;
    };
    QFuture<LoopbackForward> startLoopbackForward(const QString &targetHost, int targetPort);
    // Closes the listener and every connection it accepted.
    QFuture<void> stopLoopbackForward(quint64 id);
    // Live forwarded channels of one loopback forward; with 0, of every forward and
    // direct-tcpip channel of this client.
    int forwardedConnectionCount(quint64 forwardId = 0) const;

    // Ends every channel and the connection. Pending operations fail with
    // "Koneksi SSH ditutup".
    QFuture<void> close();

private:
    class Impl;
    Impl *d;
};

#pragma once
// Shared helpers of the SSH tests: a fixture bound to the harness sshd with a private
// known-hosts file and a prompt that accepts, and small loopback servers to forward to.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <arpa/inet.h>
#include <functional>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "core/utils/async.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"
#include "platform/process_table.h"
#include "support/await.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace sshtest {

using testawait::spinUntil;

// The SshException a future failed with; nothing when it succeeded or timed out.
template <typename T> std::optional<SshException> sshError(QFuture<T> f, int timeoutMs = 30000) {
    if (!async::waitFor(f, timeoutMs)) {
        ADD_FAILURE() << "future did not finish";
        return std::nullopt;
    }
    try {
        f.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)f.result();
    } catch (const SshException &e) {
        return e;
    } catch (const std::exception &e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
    }
    return std::nullopt;
}

// Echoes every byte back on the same connection.
class EchoServer : public QTcpServer {
public:
    EchoServer() {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++accepted;
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->write(s->readAll()); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    int accepted = 0;
};

// Sends a fixed payload to each connection and closes it at once.
class SendAndCloseServer : public QTcpServer {
public:
    explicit SendAndCloseServer(QByteArray payload) : m_payload(std::move(payload)) {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                s->write(m_payload);
                s->disconnectFromHost(); // after the buffered bytes are out
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }

private:
    QByteArray m_payload;
};

// Established TCP connections of this process to the loopback port: the server's sessions
// that this test holds.
inline int connectionsTo(int port) {
    QSet<QString> mine;
    static const QRegularExpression socket(QStringLiteral("socket:\\[(\\d+)\\]"));
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const auto m = socket.match(QFile::symLinkTarget(QStringLiteral("/proc/self/fd/") + fd));
        if (m.hasMatch()) mine << m.captured(1);
    }
    int count = 0;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly)) continue;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> cols = lines[i].simplified().split(' ');
            if (cols.size() < 10 || cols[3] != "01") continue; // established
            const int remotePort = cols[2].split(':').value(1).toInt(nullptr, 16);
            if (remotePort == port && mine.contains(QString::fromLatin1(cols[9]))) ++count;
        }
    }
    return count;
}

// A loopback port where nothing listens.
using testpeers::closedPort;

// One local client of a loopback forward that sends a payload once connected and collects
// what comes back.
struct ForwardPeer {
    explicit ForwardPeer(int port, QByteArray payload = {}) : sent(std::move(payload)) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(&socket, &QTcpSocket::connected, [this] {
            connected = true;
            if (!sent.isEmpty()) socket.write(sent);
        });
        socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    }
    QTcpSocket socket;
    QByteArray sent;
    QByteArray received;
    bool connected = false;
    bool closed = false;
};

// A loopback listener whose accept queue is full: the kernel drops further SYNs, so a connect
// to it neither succeeds nor fails until the caller gives up.
class FullBacklogListener {
public:
    FullBacklogListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 0);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Connections nobody accepts fill the queue (a backlog of 0 holds one).
        for (int i = 0; i < 2; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
            m_fillers.push_back(fd);
        }
    }
    ~FullBacklogListener() {
        for (int fd : m_fillers) ::close(fd);
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

// A copy of a private key file in another format and with another passphrase, made by
// ssh-keygen: format "PEM" (PKCS#1), "PKCS8" or "RFC4716" (OpenSSH's own).
inline QString deriveKey(const QString &source, const QString &target, const QString &format, const QString &passphrase,
                         const QString &sourcePassphrase = QString()) {
    QFile::remove(target);
    if (!QFile::copy(source, target)) {
        ADD_FAILURE() << "cannot copy " << source.toStdString();
        return target;
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QProcess keygen;
    keygen.start("ssh-keygen", {"-q", "-p", "-f", target, "-m", format, "-P", sourcePassphrase, "-N", passphrase});
    keygen.waitForFinished(60000);
    EXPECT_EQ(keygen.exitCode(), 0) << keygen.readAllStandardError().toStdString();
    return target;
}

// A fresh folder in the home of the harness login, removed at the end; what it makes belongs
// to that login (as root the server acts as the test user, who must own what it reads and
// writes).
class ServerFolder {
public:
    explicit ServerFolder(const QString &user) {
        const passwd *pw = getpwnam(user.toUtf8().constData());
        if (!pw) {
            ADD_FAILURE() << "no home for " << user.toStdString();
            return;
        }
        m_path = QFile::decodeName(pw->pw_dir) + "/wf-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        folder(QString());
    }
    ~ServerFolder() {
        if (!m_path.isEmpty()) QDir(m_path).removeRecursively();
    }
    const QString &path() const { return m_path; }
    QString operator/(const QString &name) const { return m_path + "/" + name; }
    void folder(const QString &name) const {
        const QString p = name.isEmpty() ? m_path : *this / name;
        QDir().mkpath(p);
        own(p);
    }
    void file(const QString &name, const QByteArray &data) const {
        QFile f(*this / name);
        if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << f.fileName().toStdString();
        f.write(data);
        f.close();
        own(f.fileName());
    }
    static void own(const QString &path) {
        if (geteuid() != 0) return;
        if (const passwd *pw = getpwnam("wftest")) (void)::lchown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid);
    }

private:
    QString m_path;
};

// A key of the same type as the server's that is not the server's.
inline const QString kStaleFingerprint = QStringLiteral("SHA256:notTheServersKeyAAAAAAAAAAAAAAAAAAAAAAAAAAA");

// The server's key as `store` learns it on a first login (accepted by `prompt`), then the stale
// key in its place, so the next connection is refused as changed. Answers the real entry (empty
// after a failure).
inline KnownHostEntry storeStaleHostKey(const testenv::Server &server, const std::shared_ptr<KnownHostsStore> &store,
                                        const std::shared_ptr<HostKeyPrompt> &prompt) {
    SshConnectParams p;
    p.host = server.host;
    p.port = server.port;
    p.username = server.user;
    p.password = server.password;
    if (server.password.isEmpty()) p.privateKey = server.extra;
    p.knownHosts = store;
    p.hostKeyPrompt = prompt;
    auto probe = SshClient::connectTo(p);
    if (!async::waitFor(probe, 30000)) {
        ADD_FAILURE() << "the first login did not finish";
        return {};
    }
    try {
        (void)async::waitFor(probe.result()->close(), 10000);
    } catch (const std::exception &e) {
        ADD_FAILURE() << "the first login failed: " << e.what();
        return {};
    }
    const auto real = store->lookup(server.host, server.port);
    if (real.size() != 1) {
        ADD_FAILURE() << "the first login stored " << real.size() << " keys";
        return {};
    }
    (void)store->forget(server.host, server.port);
    EXPECT_TRUE(store->remember(server.host, server.port, real[0].keyType, kStaleFingerprint));
    return real[0];
}

class SshServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        WF_REQUIRE_SERVER(sshd, "sshd");
        server = sshd;
        ASSERT_TRUE(dir.isValid());
        knownHosts = std::make_shared<KnownHostsStore>(dir.filePath("ssh_known_hosts.json"));
        prompt = std::make_shared<ProgrammableHostKeyPrompt>(true);
    }

    SshConnectParams params() const {
        SshConnectParams p;
        p.host = server.host;
        p.port = server.port;
        p.username = server.user;
        p.password = server.password;
        if (server.password.isEmpty()) p.privateKey = server.extra; // a harness without root: keys only
        p.knownHosts = knownHosts;
        p.hostKeyPrompt = prompt;
        return p;
    }

    std::shared_ptr<SshClient> connectedClient(const SshConnectParams &p) {
        auto f = SshClient::connectTo(p);
        if (!async::waitFor(f, 30000)) {
            ADD_FAILURE() << "connect did not finish";
            return nullptr;
        }
        try {
            return f.result();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "connect failed: " << e.what();
        }
        return nullptr;
    }
    std::shared_ptr<SshClient> connectedClient() { return connectedClient(params()); }

    // For entries that take no store or prompt of their own: this test's become the
    // application's until the test ends.
    void useAsApplicationDefaults() {
        m_previousKnownHosts = KnownHostsStore::instance()->filePath();
        m_previousPrompt = HostKeyPrompt::defaultInstance();
        KnownHostsStore::setInstanceFile(knownHosts->filePath());
        HostKeyPrompt::setDefaultInstance(prompt);
        m_restoreDefaults = true;
    }
    void TearDown() override {
        if (!m_restoreDefaults) return;
        KnownHostsStore::setInstanceFile(m_previousKnownHosts);
        HostKeyPrompt::setDefaultInstance(m_previousPrompt);
    }

    // This process's open connections to the harness sshd. Counting the server's own sessions
    // would also count other test processes that share the server.
    int serverSessions() const { return connectionsTo(server.port); }
    // Waits until serverSessions() is `count`; false after the limit.
    bool serverSessionsBecome(int count, int timeoutMs = 15000) const {
        return spinUntil([&] { return serverSessions() == count; }, timeoutMs);
    }

    // An authorized client key of the harness: "ed25519", "rsa" or "ecdsa".
    QString clientKey(const QString &type) const { return QFileInfo(server.extra).absolutePath() + "/client_" + type; }

    testenv::Server server;
    QTemporaryDir dir;
    bool m_restoreDefaults = false;
    QString m_previousKnownHosts;
    std::shared_ptr<HostKeyPrompt> m_previousPrompt;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
};

} // namespace sshtest

#pragma once
// Shared helpers of the SSH tests: a fixture bound to the harness sshd with a private
// known-hosts file and a prompt that accepts, and small loopback servers to forward to.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

#include "core/utils/async.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "domain/services/ssh/known_hosts_store.h"
#include "domain/services/ssh/ssh_client.h"
#include "support/loopback_peers.h"
#include "support/test_env.h"

namespace sshtest {

inline bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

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

// A loopback port where nothing listens.
using testpeers::closedPort;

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

    testenv::Server server;
    QTemporaryDir dir;
    std::shared_ptr<KnownHostsStore> knownHosts;
    std::shared_ptr<ProgrammableHostKeyPrompt> prompt;
};

} // namespace sshtest

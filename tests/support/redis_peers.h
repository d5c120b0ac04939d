#pragma once
// The Redis client tool's test peers: redis-servers of the test's own (one without a password,
// one with requirepass), a synchronous admin connection to look at and reset them, and a relay
// in front of a server that can withhold its replies.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <memory>
#include <optional>

#include "domain/services/redis/redis_driver.h"
#include "support/test_env.h"

namespace redispeers {

// A synchronous connection for the test's own looks (the module's connection-test client).
inline std::unique_ptr<RedisConnection> admin(const testenv::Server &s, int db = 0) {
    auto c = RedisDrivers::driver().connect(s.host, s.port, 5000);
    if (!s.password.isEmpty()) c->command({"AUTH", s.password.toUtf8()});
    if (db != 0) c->command({"SELECT", QByteArray::number(db)});
    return c;
}

// A redis-server of the fixture's own on a free loopback port. The tests reset their server
// (FLUSHALL) and count its clients, so they never share one with tests running beside them.
class PrivateServer {
public:
    explicit PrivateServer(const QString &password = {}) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("redis-server"));
        if (program.isEmpty() || !m_dir.isValid()) return;
        for (int attempt = 0; attempt < 3 && !m_server; ++attempt) {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost, 0)) continue;
            const int port = probe.serverPort();
            probe.close();
            QStringList args{"--bind", "127.0.0.1", "--port", QString::number(port), "--save", "", "--appendonly", "no", "--dir", m_dir.path()};
            if (!password.isEmpty()) args << "--requirepass" << password;
            m_process = std::make_unique<QProcess>();
            m_process->setStandardOutputFile(QProcess::nullDevice());
            m_process->setStandardErrorFile(QProcess::nullDevice());
            m_process->start(program, args);
            if (!m_process->waitForStarted(5000)) continue;
            // Up when it accepts a connection; bounded, a server that never comes up is a skip.
            for (int i = 0; i < 200 && m_process->state() == QProcess::Running; ++i) {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, quint16(port));
                if (s.waitForConnected(100)) {
                    m_server = testenv::Server{QStringLiteral("127.0.0.1"), port, {}, password, {}};
                    break;
                }
                QThread::msleep(20);
            }
            if (!m_server) stop();
        }
    }
    ~PrivateServer() { stop(); }
    const std::optional<testenv::Server> &server() const { return m_server; }

private:
    void stop() {
        if (!m_process) return;
        m_process->kill();
        m_process->waitForFinished(3000);
        m_process.reset();
    }
    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_process;
    std::optional<testenv::Server> m_server;
};

// The server's clients other than the test's own looks (whose last command is CLIENT LIST).
inline int otherClients(const testenv::Server &s) {
    int n = 0;
    for (const QString &line : admin(s)->command({"CLIENT", "LIST"}).split('\n', Qt::SkipEmptyParts))
        if (!line.contains("cmd=client|list")) ++n;
    return n;
}

// Forwards bytes between each client and the server; while `hold` is set the server's bytes
// wait in the relay.
class RedisRelay : public QTcpServer {
public:
    RedisRelay(QString host, int port) : m_host(std::move(host)), m_port(port) {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection()) {
                auto *upstream = new QTcpSocket(client);
                client->setParent(this);
                upstream->connectToHost(m_host, quint16(m_port));
                QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] { upstream->write(client->readAll()); });
                QObject::connect(upstream, &QTcpSocket::readyRead, client, [this, client, upstream] {
                    m_held += upstream->readAll();
                    if (!hold) client->write(std::exchange(m_held, {}));
                });
                QObject::connect(client, &QTcpSocket::disconnected, this, [this, upstream] {
                    ++closed;
                    upstream->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    bool hold = false;
    int closed = 0; // client connections closed by the client

private:
    QString m_host;
    int m_port;
    QByteArray m_held;
};

} // namespace redispeers

#pragma once
// The Redis client tool's test peers: the harness's two redis-servers (REDIS_OPEN without a
// password, REDIS with requirepass), a synchronous admin connection to look at and reset them,
// and a relay in front of a server that can withhold its replies.
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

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

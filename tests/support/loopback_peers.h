#pragma once
// Loopback peers that misbehave on purpose, and a compact text of result rows for comparisons.
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/utils/row.h"

namespace testpeers {

// A loopback port where nothing listens.
inline int closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// A loopback port whose accept queue is full: a new connection is neither accepted nor refused,
// so a connect waits for its own limit.
class FullBacklogPort {
public:
    FullBacklogPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::listen(m_fd, 0) != 0) return;
        ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        for (int i = 0; i < 3; ++i) {
            auto *s = new QTcpSocket;
            s->connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
            s->waitForConnected(300);
            m_fillers << s;
        }
    }
    ~FullBacklogPort() {
        qDeleteAll(m_fillers);
        ::close(m_fd);
    }
    FullBacklogPort(const FullBacklogPort &) = delete;
    FullBacklogPort &operator=(const FullBacklogPort &) = delete;
    // 0 when the port could not be made.
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    QList<QTcpSocket *> m_fillers;
};

// Accepts connections and never sends a byte.
class SilentServer : public QTcpServer {
public:
    SilentServer() {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                ++accepted;
                s->setParent(this);
                QObject::connect(s, &QTcpSocket::disconnected, this, [this] { ++closed; });
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    int accepted = 0;
    int closed = 0; // accepted connections the peer has closed since
};

// The values of the given keys, "," between values and " | " between rows; <absent> for a
// missing key, NULL for a null value.
inline QString cells(const Rows &rows, const QStringList &keys) {
    QStringList out;
    for (const Row &r : rows) {
        QStringList parts;
        for (const QString &k : keys)
            parts << (!r.contains(k) ? QStringLiteral("<absent>") : r.isNull(k) ? QStringLiteral("NULL") : r.text(k));
        out << parts.join(QLatin1Char(','));
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace testpeers

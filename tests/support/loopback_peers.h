#pragma once
// Loopback peers that misbehave on purpose, and a compact text of result rows for comparisons.
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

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

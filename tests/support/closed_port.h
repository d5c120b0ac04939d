#pragma once
// An address on this machine where nothing listens: a port just let go.
#include <QHostAddress>
#include <QString>
#include <QTcpServer>

namespace testenv {

inline QString closedPortUrl() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

} // namespace testenv

#pragma once
// A loopback RFB "server" that answers every connection with a fixed script (the client reads
// only what it needs, so the whole answer can go at once), optionally closes afterwards, and
// keeps what the client sent. Serves what no real server sends: broken greetings, odd lengths.
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "core/utils/async.h"
#include "domain/services/rfb/rfb_client.h"
#include "support/await.h"

namespace rfbfake {

using testawait::spinUntil;

class FakeRfbServer : public QTcpServer {
public:
    explicit FakeRfbServer(QByteArray script, bool closeAfter = false) : m_script(std::move(script)), m_close(closeAfter) {
        QObject::connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = nextPendingConnection()) {
                peer = s;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { received += s->readAll(); });
                s->write(m_script);
                if (m_close) s->disconnectFromHost();
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    void send(const QByteArray &bytes) {
        if (peer) peer->write(bytes);
    }
    QByteArray received;
    QTcpSocket *peer = nullptr;

private:
    QByteArray m_script;
    bool m_close;
};

// A client connected to port, with what it reported.
struct ClientRun {
    std::unique_ptr<RfbClient> client = std::make_unique<RfbClient>();
    QList<RfbStateChange> states;
    QList<RfbFramebufferUpdate> frames;
    QStringList cutTexts;
    bool finished = false;

    ClientRun(int port, const std::optional<QString> &password, RfbLimits limits = {}) {
        client->setLimits(limits);
        QObject::connect(client.get(), &RfbClient::stateChange, [this](const RfbStateChange &e) { states << e; });
        QObject::connect(client.get(), &RfbClient::framebufferUpdate, [this](const RfbFramebufferUpdate &e) { frames << e; });
        QObject::connect(client.get(), &RfbClient::serverMessage, [this](const RfbServerMessage &e) { cutTexts << e.text; });
        auto *socket = new QTcpSocket;
        socket->connectToHost(QHostAddress::LocalHost, quint16(port));
        if (!socket->waitForConnected(5000)) return;
        client->connect(socket, password).then([this] { finished = true; });
        spinUntil([this] { return finished; }, 40000);
    }
    QString error() const { return client->errorMessage().value_or(QString()); }
};

} // namespace rfbfake

#pragma once
// RFB client over one TCP connection the caller opened (directly, or to the loopback end of an
// SSH tunnel), on the UI thread. RfbProtocol reads the stream; this class feeds it on readyRead,
// keeps the read limits and reports every change as a signal, one per kind of event: a
// listener that connects later sees only later events.
//
// Limits: 15 s for each read (a Raw rectangle is one read under one deadline), none for the
// wait for the next message type: a desktop that does not change sends nothing.
// States and texts: "Connection failed: " + the failure's text form during connect,
// "Receive error: " + it once connected, "Socket error: " + Qt's text, and "Koneksi ditutup oleh
// server" when the server closes. No password reaches a failure text or a log line.
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <optional>

#include "domain/services/rfb/rfb_protocol.h"

struct RfbStateChange {
    RfbState state = RfbState::disconnected;
    std::optional<QString> message;
};
struct RfbFramebufferUpdate {
    QByteArray pixels; // width x height x 4 RGBA bytes, shared until the client writes the next
    int width = 0;
    int height = 0;
};
struct RfbServerMessage {
    QString text; // the server's clipboard text, at most 1 MiB of it
};

struct RfbLimits {
    int readMs = 15000;
};

class RfbClient : public QObject {
    Q_OBJECT
public:
    explicit RfbClient(QObject *parent = nullptr);
    ~RfbClient() override;

    void setLimits(RfbLimits limits) { m_limits = limits; }

    // Takes the open socket. Finishes when the session is established (connected, the receive
    // loop started) or has failed (error, errorMessage set, socket destroyed); never fails.
    QFuture<void> connect(QTcpSocket *socket, const std::optional<QString> &password);
    // Destroys the socket and sets disconnected without a message.
    QFuture<void> disconnect();

    // Only while connected with a socket; otherwise nothing is sent.
    void sendKeyEvent(quint32 keysym, bool down);
    void sendPointerEvent(int x, int y, int buttonMask);
    // Asks for the whole screen again (a non-incremental request); RFB allows it beside the
    // incremental request that is already outstanding.
    void requestFullUpdate();

    RfbState state() const { return m_state; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    int width() const { return m_protocol ? m_protocol->width() : 0; }
    int height() const { return m_protocol ? m_protocol->height() : 0; }
    QByteArray framebuffer() const { return m_protocol ? m_protocol->framebuffer() : QByteArray(); }
    QString desktopName() const { return m_protocol ? m_protocol->desktopName() : QString(); }
    int versionMinor() const { return m_protocol ? m_protocol->versionMinor() : 0; }
    // The socket while it is open (the store checks who connects to its tunnel's listener).
    QTcpSocket *socket() const { return m_socket; }

Q_SIGNALS:
    void stateChange(const RfbStateChange &event);
    void framebufferUpdate(const RfbFramebufferUpdate &event);
    void serverMessage(const RfbServerMessage &event);

private:
    void setState(RfbState state, const std::optional<QString> &message = std::nullopt);
    void handleError(const QString &message, bool endConnect = true);
    void failPendingRead(const char *cause);
    void handleDone();
    void failed(const RfbFailure &failure);
    void readAvailable();
    void armTimer();
    void destroySocket();
    void finishConnect();
    void write(const QByteArray &message);

    RfbLimits m_limits;
    RfbState m_state = RfbState::disconnected;
    std::optional<QString> m_errorMessage;
    QPointer<QTcpSocket> m_socket;
    std::unique_ptr<RfbProtocol> m_protocol;
    std::shared_ptr<QPromise<void>> m_connecting;
    QTimer m_readTimer;
    quint64 m_timerSeq = 0;
};

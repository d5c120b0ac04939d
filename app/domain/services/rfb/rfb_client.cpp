#include "domain/services/rfb/rfb_client.h"

#include <QTcpSocket>

#include "core/utils/async.h"

namespace {
// The fixed texts of a read that ends because the connection went away (drive nothing).
const char *const kClosedDuringRead = "macOS menutup koneksi.\nKemungkinan: dialog persetujuan layar belum disetujui.\nSolusi: "
                                      "matikan \"Anyone may request permission\" di Screen Sharing.";
const char *const kErrorDuringRead = "Terjadi error pada koneksi";
} // namespace

RfbClient::RfbClient(QObject *parent) : QObject(parent) {
    m_readTimer.setSingleShot(true);
    QObject::connect(&m_readTimer, &QTimer::timeout, this, [this] {
        if (!m_protocol || m_protocol->isStopped()) return;
        const RfbFailure failure = m_protocol->timeoutFailure(m_limits.readMs);
        m_protocol->stop();
        failed(failure);
    });
}

RfbClient::~RfbClient() { destroySocket(); }

QFuture<void> RfbClient::connect(QTcpSocket *socket, const std::optional<QString> &password) {
    m_connecting = async::startedPromise();
    const QFuture<void> done = m_connecting->future();
    m_socket = socket;
    socket->setParent(this);
    setState(RfbState::connecting);
    RfbProtocol::Sink sink;
    sink.send = [this](const QByteArray &m) { write(m); };
    sink.reached = [this](RfbState s) {
        setState(s);
        if (s == RfbState::connected) finishConnect();
    };
    sink.frame = [this] {
        Q_EMIT framebufferUpdate({m_protocol->framebuffer(), m_protocol->width(), m_protocol->height()});
    };
    sink.cutText = [this](const QString &text) { Q_EMIT serverMessage({text}); };
    sink.failed = [this](const RfbFailure &f) { failed(f); };
    m_protocol = std::make_unique<RfbProtocol>(password, std::move(sink));
    QObject::connect(socket, &QTcpSocket::readyRead, this, &RfbClient::readAvailable);
    QObject::connect(socket, &QTcpSocket::disconnected, this, &RfbClient::handleDone);
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A close by the server is the end of the stream, not a failure.
        if (e == QAbstractSocket::RemoteHostClosedError || !m_socket) return;
        const QString text = m_socket->errorString();
        handleError(QStringLiteral("Socket error: ") + text, false);
        if (m_connecting) failPendingRead(kErrorDuringRead);
    });
    setState(RfbState::handshaking);
    armTimer();
    if (socket->state() != QAbstractSocket::ConnectedState) handleDone();
    else if (socket->bytesAvailable() > 0) readAvailable();
    return done;
}

QFuture<void> RfbClient::disconnect() {
    destroySocket();
    setState(RfbState::disconnected);
    if (m_connecting && m_protocol) {
        failPendingRead(kClosedDuringRead);
    }
    if (m_protocol) m_protocol->stop();
    m_readTimer.stop();
    return async::ready();
}

void RfbClient::sendKeyEvent(quint32 keysym, bool down) {
    if (m_socket && m_state == RfbState::connected) write(RfbProtocol::keyEvent(keysym, down));
}

void RfbClient::sendPointerEvent(int x, int y, int buttonMask) {
    if (m_socket && m_state == RfbState::connected) write(RfbProtocol::pointerEvent(x, y, buttonMask));
}

void RfbClient::requestFullUpdate() {
    if (m_socket && m_state == RfbState::connected) write(RfbProtocol::updateRequest(false, width(), height()));
}

void RfbClient::write(const QByteArray &message) {
    if (m_socket) m_socket->write(message);
}

void RfbClient::setState(RfbState state, const std::optional<QString> &message) {
    m_state = state;
    Q_EMIT stateChange({state, message});
}

void RfbClient::readAvailable() {
    if (!m_socket || !m_protocol) return;
    while (m_socket && m_socket->bytesAvailable() > 0 && !m_protocol->isStopped()) {
        const QByteArray chunk = m_socket->read(qMin<qint64>(m_socket->bytesAvailable(), 1 << 20));
        m_protocol->feed(chunk);
    }
    armTimer();
}

void RfbClient::armTimer() {
    const RfbProtocol::Wait w = m_protocol ? m_protocol->waiting() : RfbProtocol::Wait{};
    if (!w.limited) {
        m_readTimer.stop();
        m_timerSeq = 0;
    } else if (w.seq != m_timerSeq) {
        m_timerSeq = w.seq;
        m_readTimer.start(m_limits.readMs);
    }
}

void RfbClient::failed(const RfbFailure &failure) {
    m_readTimer.stop();
    if (m_connecting) handleError(QStringLiteral("Connection failed: ") + failure.text());
    else if (m_state == RfbState::connected) handleError(QStringLiteral("Receive error: ") + failure.text());
}

// The read the connect sequence was waiting in fails with cause, as a general failure.
void RfbClient::failPendingRead(const char *cause) {
    if (!m_protocol) return;
    const RfbFailure f = m_protocol->readFailure(QString::fromUtf8(cause));
    m_protocol->stop();
    failed(f);
}

void RfbClient::handleError(const QString &message, bool endConnect) {
    m_errorMessage = message;
    destroySocket();
    if (m_protocol) m_protocol->stop();
    m_readTimer.stop();
    setState(RfbState::error, message);
    if (endConnect) finishConnect();
}

void RfbClient::handleDone() {
    if (!m_socket) return;
    readAvailable(); // what arrived before the close is read first
    if (!m_socket) return;
    destroySocket();
    if (m_state != RfbState::disconnected) setState(RfbState::disconnected, QStringLiteral("Koneksi ditutup oleh server"));
    if (m_connecting && m_protocol && !m_protocol->isStopped()) {
        failPendingRead(kClosedDuringRead);
    }
    if (m_protocol) m_protocol->stop();
    m_readTimer.stop();
}

void RfbClient::destroySocket() {
    if (!m_socket) return;
    QTcpSocket *s = m_socket;
    m_socket = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

void RfbClient::finishConnect() {
    if (!m_connecting) return;
    auto promise = std::move(m_connecting);
    m_connecting.reset();
    promise->finish();
}

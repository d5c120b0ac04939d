#include "domain/services/streaming/kafka_native/kafka_native_client.h"

#include <QDateTime>
#include <QSslConfiguration>
#include <QSslSocket>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"

using KafkaWire::Dec;

namespace {

const QString kNotConnected = QStringLiteral("Belum terkoneksi.");
const QString kClosedByBroker = QStringLiteral("Koneksi ditutup broker.");

template <typename T> QFuture<T> kafkaFailed(const QString &message) { return async::failed<T>(KafkaException(message)); }

} // namespace

KafkaNativeClient::KafkaNativeClient(QString host, int port, bool useTls, std::optional<QString> saslUser,
                                     std::optional<QString> saslPassword, std::optional<QString> tlsPeerName, QObject *parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_useTls(useTls), m_saslUser(std::move(saslUser)),
      m_saslPassword(std::move(saslPassword)), m_tlsPeerName(tlsPeerName.value_or(m_host)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    m_connectTimer.setSingleShot(true);
    m_responseTimer.setSingleShot(true);
    QObject::connect(&m_connectTimer, &QTimer::timeout, this, [this] {
        destroySocket();
        endConnect(tr_("stream_kafka_connect_timeout"));
    });
    QObject::connect(&m_responseTimer, &QTimer::timeout, this,
                     [this] { failWaiter(QStringLiteral("Timeout menunggu respons broker.")); });
}

KafkaNativeClient::~KafkaNativeClient() { close(); }

QFuture<void> KafkaNativeClient::connect() {
    if (m_connecting) return m_connecting->future();
    if (m_socket) return async::ready();
    if (m_port < 1 || m_port > 65535) return async::failed(KafkaException(tr_("stream_kafka_port_out_of_range")));
    m_opened = false;
    m_endReason.clear();
    m_connecting = async::startedPromise<void>();
    QFuture<void> result = m_connecting->future();
    QTcpSocket *socket = nullptr;
    if (m_useTls) {
        auto *tls = new QSslSocket(this);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(m_extraCas);
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        tls->setSslConfiguration(config);
        QObject::connect(tls, &QSslSocket::encrypted, this, &KafkaNativeClient::opened);
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, this, &KafkaNativeClient::onFlushed);
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        QObject::connect(socket, &QTcpSocket::connected, this, &KafkaNativeClient::opened);
        QObject::connect(socket, &QTcpSocket::bytesWritten, this, &KafkaNativeClient::onFlushed);
    }
    m_socket = socket;
    // One listener for the life of the socket.
    QObject::connect(socket, &QTcpSocket::readyRead, this, &KafkaNativeClient::_onData);
    QObject::connect(socket, &QTcpSocket::errorOccurred, this, &KafkaNativeClient::onSocketError);
    QObject::connect(socket, &QTcpSocket::disconnected, this, [this] {
        _onData();
        failWaiter(kClosedByBroker);
        if (!m_opened) {
            destroySocket();
            endConnect(kClosedByBroker);
        } else if (!m_connecting) {
            emit ended(m_endReason.isEmpty() ? kClosedByBroker : m_endReason);
        }
    });
    m_connectTimer.start(m_limits.connectMs);
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        tls->connectToHostEncrypted(m_host, quint16(m_port), m_tlsPeerName);
    else
        socket->connectToHost(m_host, quint16(m_port));
    return result;
}

void KafkaNativeClient::opened() {
    m_connectTimer.stop();
    m_opened = true;
    if (!m_saslUser || m_saslUser->isEmpty()) return endConnect(std::nullopt);
    QFuture<void> sasl = _saslPlain();
    async::ended(sasl).then(this, [this, sasl] {
        if (std::exception_ptr e = async::errorOf(sasl)) {
            destroySocket();
            endConnect(displayMessage(e));
        } else {
            endConnect(std::nullopt);
        }
    });
}

void KafkaNativeClient::endConnect(const std::optional<QString> &failure) {
    m_connectTimer.stop();
    if (!m_connecting) return;
    auto promise = std::move(m_connecting);
    m_connecting.reset();
    if (failure) promise->setException(KafkaException(*failure));
    promise->finish();
}

void KafkaNativeClient::onSocketError(QAbstractSocket::SocketError error) {
    if (!m_socket) return;
    const QString text = m_socket->errorString();
    if (!m_opened) {
        destroySocket();
        return endConnect(text);
    }
    // The end of the stream has its own text, given on disconnected.
    if (error == QAbstractSocket::RemoteHostClosedError) return;
    m_endReason = QStringLiteral("Socket error: ") + text;
    failWaiter(m_endReason);
}

QFuture<void> KafkaNativeClient::_saslPlain() {
    QFuture<Dec> handshake = _send(KafkaWire::apiSaslHandshake, 1, KafkaWire::saslHandshakeBody());
    return handshake
        .then(this,
              [this](Dec d) {
                  KafkaWire::readSaslHandshake(d);
                  return _send(KafkaWire::apiSaslAuthenticate, 1, KafkaWire::saslAuthenticateBody(*m_saslUser, m_saslPassword));
              })
        .unwrap()
        .then(QtFuture::Launch::Sync, [](Dec d) { KafkaWire::readSaslAuthenticate(d); });
}

QFuture<Dec> KafkaNativeClient::_send(qint16 apiKey, qint16 version, const QByteArray &body) {
    if (!m_socket) return kafkaFailed<Dec>(kNotConnected);
    // A connection that ended while nothing waited: Qt's text of why.
    if (m_socket->state() != QAbstractSocket::ConnectedState) return kafkaFailed<Dec>(m_socket->errorString());
    const qint32 id = ++m_correlationId;
    if (m_socket->write(KafkaWire::requestFrame(apiKey, version, id, body)) < 0) return kafkaFailed<Dec>(m_socket->errorString());
    return _readFrame(id).then(QtFuture::Launch::Sync, [](const QByteArray &frame) {
        Dec d(frame);
        d.skip(4);
        return d;
    });
}

QFuture<QByteArray> KafkaNativeClient::_readFrame(qint32 correlationId) {
    m_waiter = async::startedPromise<QByteArray>();
    m_waitingId = correlationId;
    QFuture<QByteArray> result = m_waiter->future();
    // The limit starts at the write and again once the write has left the buffer, so a
    // broker that never reads cannot hold the request past it either.
    m_flushed = false;
    m_responseTimer.start(m_limits.responseMs);
    onFlushed();
    _tryEmit();
    return result;
}

void KafkaNativeClient::onFlushed() {
    if (!m_waiter || m_flushed || !m_socket || m_socket->bytesToWrite() > 0) return;
    if (auto *tls = qobject_cast<QSslSocket *>(m_socket.data()); tls && tls->encryptedBytesToWrite() > 0) return;
    m_flushed = true;
    m_responseTimer.start(m_limits.responseMs);
}

void KafkaNativeClient::_onData() {
    if (!m_socket) return;
    m_buffer.append(m_socket->readAll());
    _tryEmit();
}

void KafkaNativeClient::_tryEmit() {
    if (!m_waiter) return;
    try {
        while (std::optional<QByteArray> frame = m_buffer.next()) {
            if (Dec(*frame).int32() != m_waitingId) continue; // a late answer to a request that timed out
            auto waiter = std::move(m_waiter);
            m_waiter.reset();
            m_responseTimer.stop();
            waiter->addResult(*frame);
            waiter->finish();
            return;
        }
    } catch (const KafkaException &e) {
        failWaiter(e.message());
        if (m_buffer.broken()) destroySocket();
    }
}

void KafkaNativeClient::failWaiter(const QString &message) {
    if (!m_waiter) return;
    auto waiter = std::move(m_waiter);
    m_waiter.reset();
    m_responseTimer.stop();
    waiter->setException(KafkaException(message));
    waiter->finish();
}

void KafkaNativeClient::destroySocket() {
    if (!m_socket) return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

QFuture<void> KafkaNativeClient::close() {
    destroySocket();
    failWaiter(kClosedByBroker);
    endConnect(kClosedByBroker);
    return async::ready();
}

QFuture<KafkaMetadata> KafkaNativeClient::metadata() {
    return _send(KafkaWire::apiMetadata, 1, KafkaWire::metadataBody()).then(QtFuture::Launch::Sync, [](Dec d) {
        return KafkaWire::readMetadata(d);
    });
}

QFuture<qint64> KafkaNativeClient::listOffset(const QString &topic, qint32 partition) {
    return _send(KafkaWire::apiListOffsets, 1, KafkaWire::listOffsetBody(topic, partition))
        .then(QtFuture::Launch::Sync, [](Dec d) { return KafkaWire::readListOffsets(d); });
}

QFuture<qint64> KafkaNativeClient::produce(const QString &topic, qint32 partition, const QString &value,
                                           const std::optional<QString> &key) {
    const QByteArray batch = KafkaWire::_buildRecordBatch(key, value, m_clock());
    return _send(KafkaWire::apiProduce, 3, KafkaWire::produceBody(topic, partition, batch))
        .then(QtFuture::Launch::Sync, [](Dec d) { return KafkaWire::readProduce(d); });
}

QFuture<QList<KafkaRecord>> KafkaNativeClient::fetch(const QString &topic, qint32 partition, qint64 offset) {
    return _send(KafkaWire::apiFetch, 4, KafkaWire::fetchBody(topic, partition, offset))
        .then(QtFuture::Launch::Sync, [](Dec d) { return KafkaWire::readFetch(d); });
}

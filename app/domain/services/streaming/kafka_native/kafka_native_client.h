#pragma once
// A small Kafka client of our own over one TCP connection, optionally in TLS, with optional
// SASL PLAIN: cluster metadata, the earliest offset of a partition, one record produced to a
// partition, the records of a partition from an offset. It talks only to the address it is
// given (a bootstrap broker or the loopback end of an SSH tunnel) and never follows leaders.
//
// On the UI thread, one request at a time (the caller waits for each to finish). Every
// operation returns a future that fails with KafkaException:
// - "Belum terkoneksi." before connect, after close, and after a frame size the client refuses;
// - "Timeout menunggu respons broker." when no answer came within 12 s of the flushed write;
// - "Koneksi ditutup broker." when the connection ends (or close runs) while an answer is due;
// - "Socket error: " + Qt's text for a socket error while an answer is due;
// - the broker's error codes as the wire readers word them (kafka_wire.h);
// - decoding errors of the string table for a short answer, bad UTF-8 or a refused frame size.
// connect fails with Qt's socket or TLS text unchanged, or "stream_kafka_connect_timeout" after
// 8 s for the TCP connect and the TLS handshake together.
//
// Answers are matched to the waiting request by correlation id; any other frame (the late
// answer of a request that timed out) is dropped. A frame size below zero or above 16 MiB
// fails the waiting request and closes the connection.
//
// TLS checks the certificate against the system roots (plus any the caller adds) and against
// `tlsPeerName`, which defaults to `host`: through a tunnel `host` is 127.0.0.1 while the name
// checked is the broker host the user typed.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSslCertificate>
#include <QString>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/streaming/kafka_native/kafka_wire.h"

struct KafkaLimits {
    int connectMs = 8000;
    int responseMs = 12000;
};

class KafkaNativeClient : public QObject {
    Q_OBJECT
public:
    KafkaNativeClient(QString host, int port, bool useTls = false, std::optional<QString> saslUser = std::nullopt,
                      std::optional<QString> saslPassword = std::nullopt, std::optional<QString> tlsPeerName = std::nullopt,
                      QObject *parent = nullptr);
    ~KafkaNativeClient() override;

    // Seams: shorter limits, the clock of produced timestamps (ms since the epoch), and
    // certificates trusted beside the system roots.
    void setLimits(KafkaLimits limits) { m_limits = limits; }
    void setClock(std::function<qint64()> clock) { m_clock = std::move(clock); }
    void setExtraCaCertificates(QList<QSslCertificate> certificates) { m_extraCas = std::move(certificates); }

    const QString &host() const { return m_host; }
    int port() const { return m_port; }
    bool useTls() const { return m_useTls; }
    const QString &tlsPeerName() const { return m_tlsPeerName; }

    // Opens the connection and authenticates when `saslUser` is not empty.
    QFuture<void> connect();
    QFuture<KafkaMetadata> metadata();
    QFuture<qint64> listOffset(const QString &topic, qint32 partition);
    QFuture<qint64> produce(const QString &topic, qint32 partition, const QString &value,
                            const std::optional<QString> &key = std::nullopt);
    QFuture<QList<KafkaRecord>> fetch(const QString &topic, qint32 partition, qint64 offset);
    // Never fails; a request still waiting fails with "Koneksi ditutup broker.".
    QFuture<void> close();

signals:
    // An open connection ended without close(): the broker or a tunnel between hung up
    // ("Koneksi ditutup broker.") or the socket failed ("Socket error: " + Qt's text).
    void ended(const QString &reason);

private:
    QFuture<KafkaWire::Dec> _send(qint16 apiKey, qint16 version, const QByteArray &body);
    QFuture<QByteArray> _readFrame(qint32 correlationId);
    void _onData();
    void _tryEmit();
    QFuture<void> _saslPlain();

    void opened();
    void endConnect(const std::optional<QString> &failure);
    void onSocketError(QAbstractSocket::SocketError error);
    void onFlushed();
    void failWaiter(const QString &message);
    void destroySocket();

    QString m_host;
    int m_port = 0;
    bool m_useTls = false;
    std::optional<QString> m_saslUser;
    std::optional<QString> m_saslPassword;
    QString m_tlsPeerName;
    QPointer<QTcpSocket> m_socket;
    qint32 m_correlationId = 0;
    KafkaWire::FrameReader m_buffer;
    std::shared_ptr<QPromise<QByteArray>> m_waiter;
    qint32 m_waitingId = 0;
    bool m_flushed = false;
    QString m_endReason;

    KafkaLimits m_limits;
    std::function<qint64()> m_clock;
    QList<QSslCertificate> m_extraCas;
    std::shared_ptr<QPromise<void>> m_connecting;
    bool m_opened = false; // TCP connected, and TLS encrypted when asked
    QTimer m_connectTimer;
    QTimer m_responseTimer;
};

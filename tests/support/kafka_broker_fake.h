#pragma once
// A Kafka broker for the tests, on 127.0.0.1, over plain TCP or TLS. It parses every request it
// receives with a reader of its own (not the client's) and records it, and answers with the
// steps the test scripts, one step per request in order: a frame (split into pieces sent apart,
// sent late, or with another correlation id), any bytes (two frames in one write, a broken
// size), silence, or the end of the connection. A request beyond the script gets no answer.
//
// makeKafkaTestTls makes, with the openssl program, a test CA and a broker certificate it signs
// for one DNS name; the client trusts the CA through setExtraCaCertificates.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <optional>

namespace kafkafake {

struct KafkaRequest {
    qint32 size = 0; // the int32 before the header: bytes of header and body
    qint16 apiKey = 0;
    qint16 apiVersion = 0;
    qint32 correlationId = 0;
    std::optional<QString> clientId;
    QByteArray body;
};

struct KafkaStep {
    enum Kind { answer, silent, close };
    Kind kind = answer;
    QByteArray body;                      // the response after the correlation id
    std::optional<QByteArray> frame;      // bytes sent instead of the framed body
    std::optional<qint32> correlationId;  // another id than the request's
    QList<int> cuts;                      // offsets where the bytes are cut into pieces sent 30 ms apart
    int delayMs = 0;                      // wait before the first byte
};

inline KafkaStep answer(QByteArray body) { return KafkaStep{KafkaStep::answer, std::move(body)}; }
inline KafkaStep silence() { return KafkaStep{KafkaStep::silent}; }
inline KafkaStep hangUp() { return KafkaStep{KafkaStep::close}; }

// Big-endian builders for scripted bodies.
QByteArray i8(qint8 v);
QByteArray i16(qint16 v);
QByteArray i32(qint32 v);
QByteArray i64(qint64 v);
QByteArray str(const std::optional<QByteArray> &utf8);
// A response frame: int32 size, correlation id, body.
QByteArray responseFrame(qint32 correlationId, const QByteArray &body);

class KafkaBrokerFake : public QTcpServer {
public:
    explicit KafkaBrokerFake(QList<KafkaStep> script = {}, std::optional<QSslConfiguration> tls = std::nullopt);

    int port() const { return int(serverPort()); }
    void append(KafkaStep step) { m_script.append(std::move(step)); }
    // Ends every open connection at once, whether a request waits or not.
    void hangUpAll();

    QList<KafkaRequest> requests;
    // Every byte the clients sent, in order.
    QByteArray received;
    int connections = 0;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readRequests(QTcpSocket *socket);
    void play(QTcpSocket *socket, const KafkaRequest &request);
    void sendPieces(QPointer<QTcpSocket> socket, QList<QByteArray> pieces, int delayMs);

    QList<KafkaStep> m_script;
    int m_next = 0;
    std::optional<QSslConfiguration> m_tls;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

struct KafkaTestTls {
    QSslConfiguration server;
    QSslCertificate ca;
};
std::optional<KafkaTestTls> makeKafkaTestTls(const QString &folder, const QString &dnsName, QString *error = nullptr);

} // namespace kafkafake

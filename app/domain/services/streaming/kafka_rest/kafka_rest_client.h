#pragma once
// The HTTP side of the Kafka panel's REST mode: one request at a time to a REST proxy through
// QNetworkAccessManager, TLS verified against the system roots (plus any the caller adds), no
// cookie jar, no cache, no redirects followed. The answer's status and body are the caller's to
// read; only a request that got no answer fails, with:
// - "stream_rest_connect_timeout" when the connection and the TLS handshake have not finished
//   within `connectMs` (15 s);
// - "stream_rest_idle_timeout" when no byte moved for `idleMs` (30 s) once the request was sent;
// - "stream_rest_cancelled" when abortAll() ended it;
// - Qt's text of the network error otherwise (refused, TLS, closed without an answer).
//
// Through an SSH tunnel the URL names the tunnel's loopback end; `Peer` then carries the
// proxy's own host and port: the certificate is checked against that host and the Host header
// names them, as if the proxy were reached directly.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPair>
#include <QSslCertificate>
#include <QString>
#include <QUrl>
#include <optional>

struct KafkaRestLimits {
    int connectMs = 15000;
    int idleMs = 30000;
};

struct KafkaRestReply {
    int status = 0;
    QByteArray body;
};

class KafkaRestClient : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    struct Peer {
        QString host;
        int port = 0;
    };

    explicit KafkaRestClient(QObject *parent = nullptr);

    void setLimits(KafkaRestLimits limits) { m_limits = limits; }
    void setExtraCaCertificates(QList<QSslCertificate> certificates) { m_extraCas = std::move(certificates); }
    // The proxy behind a tunnel; none: the URL's own host.
    void setPeer(std::optional<Peer> peer) { m_peer = std::move(peer); }

    QFuture<KafkaRestReply> send(const QByteArray &method, const QUrl &url, const Headers &headers,
                                 const QByteArray &body = {});
    // Ends every request under way; each fails with "stream_rest_cancelled".
    void abortAll();

private:
    QNetworkReply *start(const QByteArray &method, const QUrl &url, const Headers &headers, const QByteArray &body);

    QNetworkAccessManager m_nam;
    KafkaRestLimits m_limits;
    QList<QSslCertificate> m_extraCas;
    std::optional<Peer> m_peer;
};

#include "support/loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QProcess>
#include <QSslKey>
#include <QTcpSocket>
#include <QTimer>

namespace {
QByteArray methodName(QHttpServerRequest::Method m) {
    switch (m) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    case QHttpServerRequest::Method::Connect: return "CONNECT";
    case QHttpServerRequest::Method::Trace: return "TRACE";
    default: return "UNKNOWN";
    }
}
} // namespace

QByteArray HttpExchange::header(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

bool HttpExchange::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_port = listen(QHostAddress::LocalHost, 0);
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler, const QSslConfiguration &tls)
    : m_handler(std::move(handler)), m_tls(true) {
    sslSetup(tls); // before listen(): the listening server is made for TLS then
    m_port = listen(QHostAddress::LocalHost, 0);
}

QString LoopbackHttpServer::baseUrl() const {
    return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
}

QList<HttpExchange> LoopbackHttpServer::requests() const {
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void LoopbackHttpServer::setHandler(Handler handler) {
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

bool LoopbackHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    HttpExchange ex;
    ex.method = methodName(request.method());
    ex.path = request.url().path();
    ex.rawTarget = QString::fromUtf8(request.url().toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    ex.query = request.query();
    ex.headers = request.headers();
    ex.body = request.body();
    ex.peerPort = socket ? socket->peerPort() : 0;
    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests << ex;
        handler = m_handler;
    }
    const HttpAnswer answer = handler ? handler(ex) : HttpAnswer{404, "{}"};
    if (answer.silent) return true; // the socket stays open and nothing is ever sent
    if (answer.delayMs > 0 || answer.closeWithoutAnswer || answer.trickleIntervalMs > 0 || answer.closeAfterBodyBytes >= 0 ||
        answer.noLength) {
        answerLater(answer, socket);
        return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(answer.status));
    if (!answer.contentType.isEmpty()) responder.writeHeader("Content-Type", answer.contentType);
    for (const auto &h : answer.headers) responder.writeHeader(h.first, h.second);
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    responder.writeBody(answer.body);
    return true;
}

// The misbehaving answers are written to the socket by hand, so each byte's time is ours.
void LoopbackHttpServer::answerLater(const HttpAnswer &answer, QTcpSocket *socket) {
    QPointer<QTcpSocket> guard(socket);
    auto start = [guard, answer] {
        if (!guard) return;
        if (answer.closeWithoutAnswer) {
            guard->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Test\r\n";
        if (!answer.contentType.isEmpty()) head += "Content-Type: " + answer.contentType + "\r\n";
        for (const auto &h : answer.headers) head += h.first + ": " + h.second + "\r\n";
        if (answer.noLength) {
            guard->write(head + "Connection: close\r\n\r\n" + answer.body);
            guard->disconnectFromHost();
            return;
        }
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
        guard->write(head);
        if (answer.closeAfterBodyBytes >= 0) {
            guard->write(answer.body.left(answer.closeAfterBodyBytes));
            guard->disconnectFromHost();
            return;
        }
        if (answer.trickleIntervalMs <= 0) {
            guard->write(answer.body);
            return;
        }
        auto *timer = new QTimer(guard);
        auto sent = std::make_shared<qsizetype>(0);
        QObject::connect(timer, &QTimer::timeout, guard, [guard, timer, sent, body = answer.body] {
            if (*sent >= body.size()) {
                timer->deleteLater();
                return;
            }
            guard->write(body.mid((*sent)++, 1));
        });
        timer->start(answer.trickleIntervalMs);
    };
    if (answer.delayMs > 0)
        QTimer::singleShot(answer.delayMs, socket, start);
    else
        start();
}

std::optional<LoopbackTls> makeLoopbackTls(const QString &folder, QString *error) {
    const QString certPath = QDir(folder).filePath(QStringLiteral("loopback-cert.pem"));
    const QString keyPath = QDir(folder).filePath(QStringLiteral("loopback-key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath, "-out", certPath});
    const bool ran = openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit && openssl.exitCode() == 0;
    QFile certFile(certPath), keyFile(keyPath);
    if (!ran || !certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("openssl failed: ") + QString::fromLocal8Bit(openssl.readAllStandardError());
        return std::nullopt;
    }
    LoopbackTls tls;
    tls.certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
    const QSslKey key(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    if (tls.certificate.isNull() || key.isNull()) {
        if (error) *error = QStringLiteral("the certificate or key made by openssl cannot be read");
        return std::nullopt;
    }
    tls.server = QSslConfiguration::defaultConfiguration();
    tls.server.setLocalCertificate(tls.certificate);
    tls.server.setPrivateKey(key);
    tls.server.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

#include "support/loopback_http_server.h"

#include <QDir>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QLocalServer>
#include <QLocalSocket>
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
void closeDevice(QIODevice *d) {
    if (auto *tcp = qobject_cast<QTcpSocket *>(d))
        tcp->disconnectFromHost();
    else if (auto *local = qobject_cast<QLocalSocket *>(d))
        local->disconnectFromServer();
    else
        d->close();
}

QByteArray chunkedBody(const QByteArray &body, int size) {
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += size) {
        const QByteArray piece = body.mid(at, size);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// One request read from a buffer of a plain HTTP/1.1 connection; none until it is whole.
std::optional<HttpExchange> takeRequest(QByteArray &buffer) {
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return std::nullopt;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    HttpExchange ex;
    ex.method = first.value(0);
    ex.rawTarget = QString::fromUtf8(first.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) ex.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    qsizetype at = headEnd + 4;
    if (ex.header("Transfer-Encoding").toLower() == "chunked") {
        for (;;) {
            const qsizetype lineEnd = buffer.indexOf("\r\n", at);
            if (lineEnd < 0) return std::nullopt;
            bool ok = false;
            const qsizetype size = buffer.mid(at, lineEnd - at).trimmed().toLongLong(&ok, 16);
            if (!ok) return std::nullopt;
            if (buffer.size() < lineEnd + 2 + size + 2) return std::nullopt;
            ex.body += buffer.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
            if (size == 0) break;
        }
    } else {
        const qsizetype length = ex.header("Content-Length").toLongLong();
        if (buffer.size() < at + length) return std::nullopt;
        ex.body = buffer.mid(at, length);
        at += length;
    }
    buffer.remove(0, at);
    const QUrl url(QStringLiteral("http://localhost") + ex.rawTarget);
    ex.path = url.path();
    ex.query = QUrlQuery(url.query());
    return ex;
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

bool LoopbackHttpServer::listenLocal(const QString &path) {
    m_local = new QLocalServer(this);
    m_local->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(path);
    if (!m_local->listen(path)) return false;
    m_localPath = path;
    QObject::connect(m_local, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = m_local->nextPendingConnection()) {
            s->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QLocalSocket::readyRead, this, [this, s, buffer] {
                *buffer += s->readAll();
                while (auto ex = takeRequest(*buffer)) {
                    const HttpAnswer answer = answerFor(*ex);
                    if (answer.silent) continue;
                    answerLater(answer, s);
                }
            });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}

int LoopbackHttpServer::heldStreams() const {
    int n = 0;
    for (const auto &d : m_held) {
        if (!d) continue;
        if (auto *tcp = qobject_cast<QTcpSocket *>(d.data()); tcp && tcp->state() != QAbstractSocket::ConnectedState) continue;
        if (auto *local = qobject_cast<QLocalSocket *>(d.data()); local && local->state() != QLocalSocket::ConnectedState) continue;
        ++n;
    }
    return n;
}

void LoopbackHttpServer::closeHeldStreams() {
    const auto held = m_held;
    m_held.clear();
    for (const auto &d : held)
        if (d) closeDevice(d);
}

HttpAnswer LoopbackHttpServer::answerFor(HttpExchange ex) {
    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests << ex;
        handler = m_handler;
    }
    return handler ? handler(ex) : HttpAnswer{404, "{}"};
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
    const HttpAnswer answer = answerFor(ex);
    if (answer.silent) return true; // the socket stays open and nothing is ever sent
    if (answer.delayMs > 0 || answer.closeWithoutAnswer || answer.trickleIntervalMs > 0 || answer.closeAfterBodyBytes >= 0 ||
        answer.noLength || answer.chunked || answer.holdOpen || !answer.raw.isEmpty()) {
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
void LoopbackHttpServer::answerLater(const HttpAnswer &answer, QIODevice *socket) {
    QPointer<QIODevice> guard(socket);
    auto start = [this, guard, answer] {
        if (!guard) return;
        if (answer.closeWithoutAnswer) {
            closeDevice(guard);
            return;
        }
        if (!answer.raw.isEmpty()) {
            guard->write(answer.raw);
            m_held << guard;
            return;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Test\r\n";
        if (!answer.contentType.isEmpty()) head += "Content-Type: " + answer.contentType + "\r\n";
        for (const auto &h : answer.headers) head += h.first + ": " + h.second + "\r\n";
        if (answer.chunked) {
            QByteArray body = chunkedBody(answer.body, std::max(1, answer.chunkSize));
            if (answer.holdOpen) body.chop(5); // no last chunk: the stream goes on
            guard->write(head + "Transfer-Encoding: chunked\r\n\r\n" + body);
            if (answer.holdOpen) m_held << guard;
            return;
        }
        if (answer.noLength || answer.holdOpen) {
            guard->write(head + "Connection: close\r\n\r\n" + answer.body);
            if (answer.holdOpen)
                m_held << guard;
            else
                closeDevice(guard);
            return;
        }
        head += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n\r\n";
        guard->write(head);
        if (answer.closeAfterBodyBytes >= 0) {
            guard->write(answer.body.left(answer.closeAfterBodyBytes));
            closeDevice(guard);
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

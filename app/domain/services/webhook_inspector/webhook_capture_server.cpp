#include "domain/services/webhook_inspector/webhook_capture_server.h"

#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <chrono>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "domain/services/webhook_inspector/webhook_http_reader.h"
#include "platform/preferences.h"

struct WebhookCaptureServer::Connection {
    explicit Connection(qint64 limit) : reader(limit) {}
    QTcpSocket *socket = nullptr;
    WebhookHttpReader reader;
    QList<WebhookHttpRequest> queue;
    bool busy = false;
    bool closing = false;
};

namespace {

QByteArray webhookReason(int status) {
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 413: return "Content Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

const QList<QPair<QByteArray, QByteArray>> &webhookCors() {
    static const QList<QPair<QByteArray, QByteArray>> headers{{"Access-Control-Allow-Origin", "*"},
                                                             {"Access-Control-Allow-Methods", "*"},
                                                             {"Access-Control-Allow-Headers", "*"}};
    return headers;
}

} // namespace

WebhookCaptureServer::WebhookCaptureServer(WebhookServerOptions options, QObject *parent) : QObject(parent), m_options(options) {
    auto &prefs = Preferences::instance();
    if (m_options.bodyLimit < 0) m_options.bodyLimit = qMax(1, prefs.getInt(QString::fromLatin1(kBodyLimitKey), int(kDefaultBodyLimit)));
    if (m_options.connectTimeoutMs < 0)
        m_options.connectTimeoutMs = qMax(100, prefs.getInt(QString::fromLatin1(kConnectTimeoutKey), kDefaultConnectMs));
    if (m_options.totalTimeoutMs < 0) m_options.totalTimeoutMs = qMax(100, prefs.getInt(QString::fromLatin1(kTotalTimeoutKey), kDefaultTotalMs));
}

WebhookCaptureServer::~WebhookCaptureServer() { stop(); }

void WebhookCaptureServer::start(int port, bool localNetwork) {
    if (m_server) return;
    auto *server = new QTcpServer(this);
    if (port < 0 || port > 65535 ||
        !server->listen(localNetwork ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(QHostAddress::LocalHost), quint16(port))) {
        const QString why = port < 0 || port > 65535 ? QStringLiteral("port %1 is out of range").arg(port) : server->errorString();
        delete server;
        throw AppException(why);
    }
    m_server = server;
    connect(server, &QTcpServer::newConnection, this, &WebhookCaptureServer::accept);
}

void WebhookCaptureServer::stop() {
    QTcpServer *server = m_server;
    m_server = nullptr;
    const auto connections = m_connections.values();
    m_connections.clear();
    for (Connection *c : connections) {
        c->socket->disconnect(this);
        c->socket->abort();
        c->socket->deleteLater();
        delete c;
    }
    delete server;
}

int WebhookCaptureServer::port() const { return m_server ? int(m_server->serverPort()) : 0; }

QHostAddress WebhookCaptureServer::boundAddress() const { return m_server ? m_server->serverAddress() : QHostAddress(); }

void WebhookCaptureServer::accept() {
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        socket->setParent(this);
        auto *c = new Connection(m_options.bodyLimit);
        c->socket = socket;
        m_connections.insert(socket, c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Connection *c = m_connections.value(socket)) readFrom(c);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (Connection *c = m_connections.value(socket)) drop(c);
        });
        if (socket->bytesAvailable() > 0) readFrom(c);
    }
}

void WebhookCaptureServer::drop(Connection *c) {
    m_connections.remove(c->socket);
    c->socket->disconnect(this);
    c->socket->deleteLater();
    delete c;
}

void WebhookCaptureServer::readFrom(Connection *c) {
    if (c->closing) {
        c->socket->readAll();
        return;
    }
    c->reader.feed(c->socket->readAll());
    if (c->reader.takeContinueWanted()) c->socket->write("HTTP/1.1 100 Continue\r\n\r\n");
    while (c->reader.hasRequest()) c->queue.append(c->reader.takeRequest());
    next(c);
}

void WebhookCaptureServer::next(Connection *c) {
    if (c->busy || c->closing) return;
    if (!c->queue.isEmpty()) {
        answer(c, c->queue.takeFirst());
        return;
    }
    if (c->reader.failed()) {
        // A request that could not be read: its status, then the connection ends.
        write(c, c->reader.errorStatus(), webhookCors(), QByteArray(), false);
    }
}

void WebhookCaptureServer::answer(Connection *c, const WebhookHttpRequest &request) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const qint64 micros = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    const QString remote = c->socket->peerAddress().isNull() ? QStringLiteral("?") : c->socket->peerAddress().toString();
    const QString note = AppStrings::of(QStringLiteral("webhook_body_too_large")).arg(m_options.bodyLimit / (1024.0 * 1024.0), 0, 'g', 4);
    const WebhookCapture capture =
        WebhookText::captureOf(request, ++m_counter, remote, QDateTime::fromMSecsSinceEpoch(micros / 1000), int(micros % 1000), note);
    emit captured(capture);
    if (!m_connections.contains(c->socket)) return; // stopped by a listener

    if (request.bodyTooLarge) {
        write(c, 413, webhookCors(), note.toUtf8(), false);
        return;
    }
    if (!m_forward) {
        const WebhookReply reply = WebhookText::fixedReply(m_reply);
        auto headers = webhookCors();
        headers.append(qMakePair(QByteArrayLiteral("Content-Type"), reply.contentType));
        write(c, reply.status, headers, reply.body, request.keepAlive);
        return;
    }
    const QUrl target = targetOf(m_forwardUrl, capture.path, capture.query, request.hasQuery);
    const auto forwardError = [](const QString &why) { return QByteArrayLiteral("forward error: ") + why.toUtf8(); };
    const QString self = selfTargetError(target);
    if (!target.isValid() || target.scheme().isEmpty() || target.host().isEmpty() || !self.isEmpty()) {
        const QString why = !self.isEmpty() ? self : target.isValid() ? QStringLiteral("invalid URL: ") + target.toString() : target.errorString();
        auto headers = webhookCors();
        headers.append(qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")));
        write(c, 502, headers, forwardError(why), request.keepAlive);
        return;
    }
    c->busy = true;
    QList<QPair<QString, QString>> headers;
    // The body goes as bytes with a length of its own; the hop-by-hop fields stay here.
    for (const auto &h : capture.headers)
        if (h.first != QLatin1String("content-length") && h.first != QLatin1String("transfer-encoding") &&
            h.first != QLatin1String("connection") && h.first != QLatin1String("expect") && h.first != QLatin1String("keep-alive"))
            headers.append(h);
    QPointer<QTcpSocket> socket(c->socket);
    const bool keepAlive = request.keepAlive;
    proxy(capture.method, target, headers, request.body, m_options, this, [this, socket, keepAlive, forwardError](const WebhookProxyResult &r) {
        Connection *c = socket ? m_connections.value(socket) : nullptr;
        if (!c) return;
        c->busy = false;
        auto out = webhookCors();
        if (!r.ok) {
            out.append(qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("text/plain; charset=utf-8")));
            write(c, 502, out, forwardError(r.error), keepAlive);
        } else {
            for (const auto &h : r.headers) {
                if (h.first == "transfer-encoding" || h.first == "content-length" || h.first == "connection" || h.first == "keep-alive") continue;
                out.erase(std::remove_if(out.begin(), out.end(), [&](const auto &e) { return e.first.toLower() == h.first; }), out.end());
                out.append(h);
            }
            write(c, r.status, out, r.body, keepAlive);
        }
        if (m_connections.contains(socket)) next(c);
    });
}

void WebhookCaptureServer::write(Connection *c, int status, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body,
                                 bool keepAlive) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + webhookReason(status) + "\r\n";
    for (const auto &h : headers) {
        // A value that would break the head is left out.
        if (h.second.contains('\r') || h.second.contains('\n')) continue;
        out += h.first + ": " + h.second + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    if (!keepAlive) out += "Connection: close\r\n";
    out += "\r\n" + body;
    c->socket->write(out);
    if (!keepAlive) {
        c->closing = true;
        c->socket->disconnectFromHost();
        return;
    }
    next(c);
}

QUrl WebhookCaptureServer::targetOf(const QString &forwardUrl, const QString &path, const QString &query, bool hasQuery) {
    return QUrl(forwardUrl.trimmed() + path + (hasQuery ? u'?' + query : QString()), QUrl::TolerantMode);
}

QString WebhookCaptureServer::selfTargetError(const QUrl &target) const {
    if (!m_server) return {};
    if (!WebhookText::pointsAtItself(target, port(), QNetworkInterface::allAddresses())) return {};
    return AppStrings::of(QStringLiteral("webhook_forward_self"));
}

void WebhookCaptureServer::proxy(const QString &method, const QUrl &url, const QList<QPair<QString, QString>> &headers, const QByteArray &body,
                                 const WebhookServerOptions &options, QObject *context, std::function<void(const WebhookProxyResult &)> done) {
    auto *nam = new QNetworkAccessManager;
    nam->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto &h : headers)
        if (h.first.compare(QLatin1String("host"), Qt::CaseInsensitive) != 0) request.setRawHeader(h.first.toUtf8(), h.second.toUtf8());
    QNetworkReply *reply = nam->sendCustomRequest(request, method.toLatin1(), body);
    auto *connectTimer = new QTimer(reply);
    auto *totalTimer = new QTimer(reply);
    auto why = std::make_shared<QString>();
    connectTimer->setSingleShot(true);
    totalTimer->setSingleShot(true);
    QObject::connect(connectTimer, &QTimer::timeout, reply, [reply, why, options] {
        *why = AppStrings::of(QStringLiteral("webhook_forward_connect_timeout")).arg(options.connectTimeoutMs / 1000.0, 0, 'g', 3);
        reply->abort();
    });
    QObject::connect(totalTimer, &QTimer::timeout, reply, [reply, why, options] {
        *why = AppStrings::of(QStringLiteral("webhook_forward_total_timeout")).arg(options.totalTimeoutMs / 1000.0, 0, 'g', 3);
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::encrypted, connectTimer, &QTimer::stop);
    connectTimer->start(options.connectTimeoutMs);
    totalTimer->start(options.totalTimeoutMs);
    QPointer<QObject> guard(context);
    QObject::connect(reply, &QNetworkReply::finished, nam, [reply, nam, why, guard, done = std::move(done)] {
        WebhookProxyResult r;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && why->isEmpty()) {
            r.ok = true;
            r.status = status.toInt();
            for (const auto &h : reply->rawHeaderPairs()) r.headers.append({h.first.toLower(), h.second});
            r.body = reply->readAll();
        } else {
            r.error = why->isEmpty() ? reply->errorString() : *why;
        }
        reply->deleteLater();
        nam->deleteLater();
        if (guard) done(r);
    });
}

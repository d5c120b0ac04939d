#include "support/loopback_http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>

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

QString LoopbackHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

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
    Handler handler;
    {
        QMutexLocker lock(&m_mutex);
        m_requests << ex;
        handler = m_handler;
    }
    const HttpAnswer answer = handler ? handler(ex) : HttpAnswer{404, "{}"};
    if (answer.silent) return true; // the socket stays open and nothing is ever sent
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(answer.status));
    if (!answer.contentType.isEmpty()) responder.writeHeader("Content-Type", answer.contentType);
    for (const auto &h : answer.headers) responder.writeHeader(h.first, h.second);
    responder.writeHeader("Content-Length", QByteArray::number(answer.body.size()));
    responder.writeBody(answer.body);
    return true;
}

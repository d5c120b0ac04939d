#include "domain/services/api_mock_server/api_mock_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

QByteArray mockReason(int status) {
    switch (status / 100) {
    case 1: return "Informational";
    case 2: return status == 204 ? "No Content" : status == 201 ? "Created" : "OK";
    case 3: return "Redirection";
    case 4: return status == 404 ? "Not Found" : "Client Error";
    default: return "Server Error";
    }
}

} // namespace

// Every method and path reaches handleRequest; the routes decide, not the server's router.
class MockHttpListener : public QAbstractHttpServer {
public:
    explicit MockHttpListener(ApiMockServer *owner) : m_owner(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override {
        answer(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override { answer(request, socket); }

private:
    static QString methodName(const QHttpServerRequest &request) {
        const char *key = QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(request.method()));
        return QString::fromLatin1(key ? key : "UNKNOWN").toUpper();
    }

    void answer(const QHttpServerRequest &request, QTcpSocket *socket) {
        const QString method = methodName(request);
        const QString path = request.url().path(QUrl::FullyEncoded);
        QHttpServerResponder responder = makeResponder(request, socket);
        bool statusSent = false;
        bool matched = false;
        int status = 500;
        try {
            const MockAnswer a = MockRoutes::answer(m_owner->m_routes, method, path);
            matched = a.matched;
            status = a.status;
            // Written here, not by the responder: a saved example may carry a status it has no
            // reason phrase for.
            socket->write("HTTP/1.1 " + QByteArray::number(a.status) + ' ' + mockReason(a.status) + "\r\n");
            statusSent = true;
            responder.writeHeader("Access-Control-Allow-Origin", "*");
            responder.writeHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, HEAD, OPTIONS");
            responder.writeHeader("Access-Control-Allow-Headers", "*, Content-Type, Authorization");
            responder.writeHeader("Access-Control-Max-Age", "86400");
            if (a.status != 204) {
                responder.writeHeader("Content-Type", a.contentType);
                responder.writeHeader("Content-Length", QByteArray::number(a.body.size()));
            }
            responder.writeBody(a.body);
        } catch (...) {
            if (!statusSent) {
                try {
                    responder.write(QHttpServerResponder::StatusCode::InternalServerError);
                } catch (...) {
                }
            }
            status = 500;
        }
        m_owner->_log(method, path, status, matched);
    }

    // The listener lives inside its owner and is deleted by stop or the owner's destructor.
    ApiMockServer *m_owner;
};

ApiMockServer::ApiMockServer() = default;

ApiMockServer::~ApiMockServer() { delete m_server; }

void ApiMockServer::start(int port, const QList<MockRoute> &routes) {
    if (m_server) throw MockServerException(QStringLiteral("Server sudah berjalan di port ") + QString::number(m_port.value_or(0)));
    m_routes = routes;
    auto *tcp = new QTcpServer;
    if (port < 0 || port > 65535) {
        delete tcp;
        throw MockServerException(QStringLiteral("Gagal memulai server: ") + QStringLiteral("port ") + QString::number(port));
    }
    if (!tcp->listen(QHostAddress(QHostAddress::LocalHost), quint16(port))) {
        const QString why = tcp->errorString();
        delete tcp;
        throw MockServerException(QStringLiteral("Gagal bind port ") + QString::number(port) + QStringLiteral(": ") + why +
                                  QStringLiteral(". Kemungkinan port sedang dipakai — coba port lain."));
    }
    auto *server = new MockHttpListener(this);
    tcp->setParent(server);
    server->bind(tcp);
    m_server = server;
    m_port = int(tcp->serverPort());
    setRunning(true);
}

void ApiMockServer::stop() {
    MockHttpListener *server = m_server;
    m_server = nullptr;
    m_port.reset();
    setRunning(false);
    // Deleting the listener closes its listening socket and drops the open connections with it.
    delete server;
}

QHostAddress ApiMockServer::boundAddress() const {
    if (!m_server || m_server->servers().isEmpty()) return {};
    return m_server->servers().first()->serverAddress();
}

void ApiMockServer::clearLog() {
    m_log = {};
    if (!m_logReleased) emit logChanged();
}

void ApiMockServer::dispose() {
    m_logReleased = true;
    m_runningReleased = true;
}

void ApiMockServer::_log(const QString &method, const QString &path, int status, bool matched) {
    QList<MockLogEntry> next;
    next.reserve(qMin<qsizetype>(m_log.size() + 1, kLogLimit));
    next.append(MockLogEntry{QDateTime::currentDateTime(), method, path, status, matched});
    for (const MockLogEntry &e : m_log) {
        if (next.size() >= kLogLimit) break;
        next.append(e);
    }
    m_log = std::move(next);
    if (!m_logReleased) emit logChanged();
}

void ApiMockServer::setRunning(bool on) {
    m_running = on;
    if (!m_runningReleased) emit runningChanged();
}

#pragma once
// An HTTP server on 127.0.0.1 for tests of the HTTP-based sessions and probes. A handler
// answers every request; every request is recorded as it arrived. An answer marked silent is
// never sent, so the client runs into its time limit.
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QUrlQuery>
#include <functional>

struct HttpExchange {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded path, e.g. "/v1/projects/p/databases/(default)/documents"
    QString rawTarget; // path and query as sent
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The value of a header (case-insensitive name); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
};

struct HttpAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json"; // empty: no Content-Type header
    bool silent = false;
    QList<QPair<QByteArray, QByteArray>> headers = {}; // more headers, e.g. Location
};

class LoopbackHttpServer : public QAbstractHttpServer {
public:
    using Handler = std::function<HttpAnswer(const HttpExchange &)>;
    explicit LoopbackHttpServer(Handler handler);

    int port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    QList<HttpExchange> requests() const;
    void setHandler(Handler handler);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    mutable QMutex m_mutex;
    Handler m_handler;
    QList<HttpExchange> m_requests;
    int m_port = 0;
};

#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for clients of outside web services: it records every
// request and answers with the next scripted response, or keeps the connection silent to let a
// client time out.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QUrl>

class LoopbackHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent
        QHash<QByteArray, QByteArray> headers;  // lower-cased names
        QByteArray body;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        bool silent = false;  // never answer
    };

    LoopbackHttpServer();
    QUrl baseUrl() const;
    // Answers in order; once they are used up the last one repeats (404 before any).
    void respond(Response r) { m_responses << r; }
    void respondJson(int status, const QByteArray &body) { respond({status, body, false}); }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(class QTcpSocket *socket);
    QTcpServer m_server;
    QList<Response> m_responses;
    Response m_last{404, "{}", false};
    QList<Request> m_requests;
};

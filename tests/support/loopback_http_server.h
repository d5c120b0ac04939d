#pragma once
// An HTTP server on 127.0.0.1 for tests of the HTTP-based sessions and probes. A handler
// answers every request; every request is recorded as it arrived. An answer marked silent is
// never sent, so the client runs into its time limit.
//
// Misbehaviour on purpose (HttpAnswer's later members, each independent of the others):
//   delayMs              the answer starts after this many milliseconds
//   closeWithoutAnswer   the connection is closed (after the delay) and nothing is sent
//   trickleIntervalMs    headers at once, then the body one byte per interval
//   closeAfterBodyBytes  headers, then only this many bytes of the body, then the close
//   chunked              the body in chunked transfer coding (chunkSize bytes a chunk)
//   holdOpen             after the body the connection stays open with nothing more sent,
//                        until closeHeldStreams() (a stream the client follows)
//   raw                  these bytes as the whole answer (status line included), then held
//                        open like holdOpen (an upgraded connection)
// A Unix socket: listenLocal() also accepts plain HTTP/1.1 on a socket file, answered by
// the same handler (its exchanges have peerPort 0).
// TLS: construct with a QSslConfiguration (makeLoopbackTls() makes a certificate for
// 127.0.0.1 with openssl); baseUrl() then starts with "https://". Answers in the four AI
// providers' formats and the routing of AiService to a server are in support/ai_loopback.h.
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <optional>

struct HttpExchange {
    QByteArray method; // "GET", "POST", ...
    QString path;      // decoded path, e.g. "/v1/projects/p/databases/(default)/documents"
    QString rawTarget; // path and query as sent
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    quint16 peerPort = 0; // the client's port: equal ports mean one kept-alive connection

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
    int delayMs = 0;
    bool closeWithoutAnswer = false;
    int trickleIntervalMs = 0;          // 0: the body at once
    qsizetype closeAfterBodyBytes = -1; // -1: the whole body
    bool noLength = false;              // no Content-Length: the body ends when the connection does
    bool chunked = false;
    int chunkSize = 64;
    bool holdOpen = false;
    QByteArray raw;
};

// A self-signed certificate for 127.0.0.1 and its key, as a server configuration.
struct LoopbackTls {
    QSslConfiguration server;
    QSslCertificate certificate; // what a client must trust
};
// Made with the openssl program in `folder`; std::nullopt (and the reason) when it fails.
std::optional<LoopbackTls> makeLoopbackTls(const QString &folder, QString *error = nullptr);

class QLocalServer;

class LoopbackHttpServer : public QAbstractHttpServer {
public:
    using Handler = std::function<HttpAnswer(const HttpExchange &)>;
    explicit LoopbackHttpServer(Handler handler);
    // Speaks HTTPS with this configuration.
    LoopbackHttpServer(Handler handler, const QSslConfiguration &tls);

    int port() const { return m_port; }
    QString baseUrl() const; // "http://127.0.0.1:<port>", "https://..." with TLS
    QList<HttpExchange> requests() const;
    void setHandler(Handler handler);
    // Listens on the socket file `path` as well; false when it cannot.
    bool listenLocal(const QString &path);
    QString localPath() const { return m_localPath; }
    // Connections answered with holdOpen or raw that the client has not closed yet.
    int heldStreams() const;
    // Ends every held connection from the server's side.
    void closeHeldStreams();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &, QTcpSocket *) override {}

private:
    void answerLater(const HttpAnswer &answer, QIODevice *socket);
    HttpAnswer answerFor(HttpExchange ex);
    void readLocal(QIODevice *socket);

    mutable QMutex m_mutex;
    Handler m_handler;
    QList<HttpExchange> m_requests;
    int m_port = 0;
    bool m_tls = false;
    QLocalServer *m_local = nullptr;
    QString m_localPath;
    QList<QPointer<QIODevice>> m_held;
};

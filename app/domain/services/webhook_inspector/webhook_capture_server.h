#pragma once
// The webhook inspector's server: every request is read by WebhookHttpReader (any method as
// received, the body limit acting while reading), reported as a capture once its body is in,
// and answered with the fixed reply or with the reply of the forward URL.
//
// It listens on 127.0.0.1 unless asked for the local network (0.0.0.0). Forwarded requests get
// a new QNetworkAccessManager each, with no cookies kept, redirects not followed, TLS verified,
// and two limits (connect and TLS, then the whole exchange); a forward to the server's own port
// on a local address is refused, since it would capture and forward itself without end.
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

#include "domain/services/webhook_inspector/webhook_capture.h"

class QTcpServer;
class QTcpSocket;

struct WebhookServerOptions {
    qint64 bodyLimit = -1;     // bytes; -1: the setting (10 MiB by default)
    int connectTimeoutMs = -1; // forward connect and TLS; -1: the setting (15 s)
    int totalTimeoutMs = -1;   // the whole forward; -1: the setting (30 s)
};

struct WebhookProxyResult {
    bool ok = false;
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // lower-case names
    QByteArray body;
    QString error;
};

class WebhookCaptureServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kBodyLimitKey = "webhook_body_limit_bytes";
    static constexpr const char *kConnectTimeoutKey = "webhook_forward_connect_ms";
    static constexpr const char *kTotalTimeoutKey = "webhook_forward_total_ms";
    static constexpr qint64 kDefaultBodyLimit = 10 * 1024 * 1024;
    static constexpr int kDefaultConnectMs = 15000;
    static constexpr int kDefaultTotalMs = 30000;

    explicit WebhookCaptureServer(WebhookServerOptions options = {}, QObject *parent = nullptr);
    ~WebhookCaptureServer() override;

    // Throws AppException with the system's text when the port cannot be bound.
    void start(int port, bool localNetwork);
    // Drops open connections at once.
    void stop();
    bool running() const { return m_server != nullptr; }
    int port() const;
    QHostAddress boundAddress() const;
    int counter() const { return m_counter; }
    const WebhookServerOptions &options() const { return m_options; }

    // Read for each request as it arrives.
    void setReplyFields(const WebhookReplyFields &fields) { m_reply = fields; }
    void setForward(bool on, const QString &url) {
        m_forward = on;
        m_forwardUrl = url;
    }

    // Sends one request and calls `done` with the whole answer, unless `context` is gone.
    static void proxy(const QString &method, const QUrl &url, const QList<QPair<QString, QString>> &headers, const QByteArray &body,
                      const WebhookServerOptions &options, QObject *context, std::function<void(const WebhookProxyResult &)> done);
    // The forward target of a request: the URL text trimmed, then path and query.
    static QUrl targetOf(const QString &forwardUrl, const QString &path, const QString &query, bool hasQuery);
    // A refusal of a target that is this server itself, or empty.
    QString selfTargetError(const QUrl &target) const;

signals:
    void captured(const WebhookCapture &capture);

private:
    struct Connection;
    void accept();
    void readFrom(Connection *c);
    void next(Connection *c);
    void answer(Connection *c, const WebhookHttpRequest &request);
    void write(Connection *c, int status, const QList<QPair<QByteArray, QByteArray>> &headers, const QByteArray &body, bool keepAlive);
    void drop(Connection *c);

    WebhookServerOptions m_options;
    QTcpServer *m_server = nullptr;
    QHash<QTcpSocket *, Connection *> m_connections;
    WebhookReplyFields m_reply;
    bool m_forward = false;
    QString m_forwardUrl = QStringLiteral("http://localhost:3000");
    int m_counter = 0;
};

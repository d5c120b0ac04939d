#pragma once
// The HTTP client of one load test run entry: one libcurl multi handle driven by the Qt event
// loop (socket notifiers and one timer), shared by every virtual user of the entry. Qt's own
// client opens at most six connections per host, which would queue the users inside the client
// and overstate latencies; here the connection cache holds one connection per user, so with n
// users at most n connections open and each is kept alive and reused.
//
// Every request: HTTP/1.1 with keep-alive; only http and https, also for redirects (any other
// scheme fails as unsupported, nothing sent); at most 5 redirects, the last response judged;
// custom Authorization and Cookie headers are not sent on to another host or port; TLS verified
// against the system roots (or Options::caFile); no cookie jar; no proxy, not even one named by
// the environment; one limit on the whole request, connect and TLS handshake included.
//
// Threading: the UI thread only. Callbacks run on the event loop after curl's own work, never
// inside it, so they may send the next request. close() (and the destructor) abort what is
// still pending without calling back.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTimer>
#include <curl/curl.h>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace loadtest {

struct HttpRequest {
    QByteArray method = "GET"; // GET, HEAD, POST, PUT, PATCH or DELETE
    QByteArray url;
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body; // sent only for POST, PUT, PATCH and DELETE
};

struct HttpResult {
    bool received = false; // false: no usable response (error holds why)
    QString error;
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        int maxConnections = 5;
        int requestLimitMs = 30000; // the whole request, connect and TLS included
        QString caFile;             // empty: the system's roots
    };
    // What a run's clients start from; tests shorten the limit and inject a CA here.
    static Options &runDefaults();

    explicit HttpClient(Options options, QObject *parent = nullptr);
    ~HttpClient() override;

    // Fails at once (on a later turn) with the reason when libcurl cannot be loaded.
    void send(const HttpRequest &request, std::function<void(HttpResult)> done);
    void close();
    int pending() const { return int(m_transfers.size()); }

private:
    struct Transfer;
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };
    static int onSocketCallback(CURL *easy, curl_socket_t fd, int what, void *client, void *socketp);
    static int onTimerCallback(CURLM *multi, long timeoutMs, void *client);
    void watch(qintptr fd, int what);
    void act(qintptr fd, int events);
    void collectDone();

    Options m_options;
    CURLM *m_multi = nullptr;
    QTimer m_timer;
    QHash<qintptr, Watch> m_watches;
    QHash<CURL *, Transfer *> m_transfers;
    QList<CURL *> m_idleHandles;
    bool m_acting = false;
};

} // namespace loadtest

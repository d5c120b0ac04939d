#include "domain/services/load_tester/load_test_http_client.h"

#include <QSocketNotifier>
#include <QStringEncoder>

#include "core/utils/app_exception.h"
#include "platform/curl_global.h"

namespace loadtest {

struct HttpClient::Transfer {
    CURL *easy = nullptr;
    std::function<void(HttpResult)> done;
    QByteArray url;
    QByteArray method;
    QByteArray body;
    QByteArray received;
    curl_slist *headers = nullptr;
    char error[CURL_ERROR_SIZE] = {};
};

namespace {
size_t appendBody(char *data, size_t size, size_t n, void *userp) {
    static_cast<QByteArray *>(userp)->append(data, qsizetype(size * n));
    return size * n;
}
} // namespace

HttpClient::Options &HttpClient::runDefaults() {
    static Options options;
    return options;
}

HttpClient::HttpClient(Options options, QObject *parent) : QObject(parent), m_options(std::move(options)) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
}

HttpClient::~HttpClient() { close(); }

int HttpClient::onSocketCallback(CURL *, curl_socket_t fd, int what, void *client, void *) {
    static_cast<HttpClient *>(client)->watch(fd, what);
    return 0;
}

int HttpClient::onTimerCallback(CURLM *, long timeoutMs, void *client) {
    auto *self = static_cast<HttpClient *>(client);
    if (timeoutMs < 0)
        self->m_timer.stop();
    else
        self->m_timer.start(int(timeoutMs));
    return 0;
}

void HttpClient::watch(qintptr fd, int what) {
    // Notifiers are kept per descriptor and switched, not deleted: curl removes a socket from
    // inside an activation, and a descriptor number comes back with the next connection.
    Watch &w = m_watches[fd];
    if (!w.read) {
        w.read = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        w.write = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(w.read, &QSocketNotifier::activated, this, [this, fd] { act(fd, CURL_CSELECT_IN); });
        connect(w.write, &QSocketNotifier::activated, this, [this, fd] { act(fd, CURL_CSELECT_OUT); });
    }
    w.read->setEnabled(what == CURL_POLL_IN || what == CURL_POLL_INOUT);
    w.write->setEnabled(what == CURL_POLL_OUT || what == CURL_POLL_INOUT);
}

void HttpClient::act(qintptr fd, int events) {
    if (!m_multi || m_acting) return;
    m_acting = true;
    int running = 0;
    curl().multiSocketAction(m_multi, curl_socket_t(fd), events, &running);
    m_acting = false;
    collectDone();
}

void HttpClient::collectDone() {
    QList<QPair<std::function<void(HttpResult)>, HttpResult>> finished;
    int left = 0;
    while (CURLMsg *msg = m_multi ? curl().multiInfoRead(m_multi, &left) : nullptr) {
        if (msg->msg != CURLMSG_DONE) continue;
        Transfer *t = m_transfers.take(msg->easy_handle);
        if (!t) continue;
        HttpResult r;
        if (msg->data.result == CURLE_OK) {
            long status = 0;
            curl().easyGetinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            char *type = nullptr;
            curl().easyGetinfo(t->easy, CURLINFO_CONTENT_TYPE, &type);
            r.received = true;
            r.status = int(status);
            r.contentType = type ? QByteArray(type) : QByteArray();
            r.body = std::move(t->received);
        } else {
            r.error = QString::fromUtf8(t->error[0] ? t->error : curl().easyStrerror(msg->data.result));
        }
        curl().multiRemoveHandle(m_multi, t->easy);
        curl().slistFreeAll(t->headers);
        m_idleHandles << t->easy;
        finished.append({std::move(t->done), std::move(r)});
        delete t;
    }
    for (auto &[done, result] : finished) done(std::move(result));
}

void HttpClient::send(const HttpRequest &request, std::function<void(HttpResult)> done) {
    auto failLater = [this, done](const QString &why) {
        QTimer::singleShot(0, this, [done, why] { done(HttpResult{.error = why}); });
    };
    try {
        const CurlFunctions &c = CurlGlobal::ensureInit();
        if (!m_multi) {
            m_multi = c.multiInit();
            if (!m_multi) return failLater(QStringLiteral("libcurl could not start a transfer"));
            c.multiSetopt(m_multi, CURLMOPT_SOCKETFUNCTION, &HttpClient::onSocketCallback);
            c.multiSetopt(m_multi, CURLMOPT_SOCKETDATA, this);
            c.multiSetopt(m_multi, CURLMOPT_TIMERFUNCTION, &HttpClient::onTimerCallback);
            c.multiSetopt(m_multi, CURLMOPT_TIMERDATA, this);
            c.multiSetopt(m_multi, CURLMOPT_MAXCONNECTS, long(std::max(1, m_options.maxConnections)));
        }
        CURL *easy = m_idleHandles.isEmpty() ? c.easyInit() : m_idleHandles.takeLast();
        if (!easy) return failLater(QStringLiteral("libcurl could not start a transfer"));
        c.easyReset(easy);
        auto *t = new Transfer;
        t->easy = easy;
        t->done = std::move(done);
        t->url = request.url;
        t->method = request.method;
        c.easySetopt(easy, CURLOPT_PRIVATE, t);
        c.easySetopt(easy, CURLOPT_URL, t->url.constData());
        c.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        c.easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        c.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        c.easySetopt(easy, CURLOPT_MAXREDIRS, 5L);
        c.easySetopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L);
        c.easySetopt(easy, CURLOPT_TIMEOUT_MS, long(m_options.requestLimitMs));
        c.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
        c.easySetopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        c.easySetopt(easy, CURLOPT_PROXY, "");
        c.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        c.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!m_options.caFile.isEmpty()) c.easySetopt(easy, CURLOPT_CAINFO, m_options.caFile.toLocal8Bit().constData());
        c.easySetopt(easy, CURLOPT_ERRORBUFFER, t->error);
        c.easySetopt(easy, CURLOPT_WRITEFUNCTION, &appendBody);
        c.easySetopt(easy, CURLOPT_WRITEDATA, &t->received);

        bool hasContentType = false;
        for (const auto &[name, value] : request.headers) {
            hasContentType = hasContentType || name.compare("content-type", Qt::CaseInsensitive) == 0;
            // "Name;" is curl's way to send a header with an empty value.
            const QByteArray line = value.isEmpty() ? name + ";" : name + ": " + value;
            t->headers = c.slistAppend(t->headers, line.constData());
        }
        const bool sendsBody = t->method == "POST" || t->method == "PUT" || t->method == "PATCH" || t->method == "DELETE";
        if (sendsBody) {
            // No Content-Type or Expect of curl's own: the request carries what the step says.
            if (!hasContentType) t->headers = c.slistAppend(t->headers, "Content-Type:");
            t->headers = c.slistAppend(t->headers, "Expect:");
            t->body = request.body.value_or(QByteArray());
            c.easySetopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t->body.size()));
            c.easySetopt(easy, CURLOPT_POSTFIELDS, t->body.constData());
            if (t->method != "POST") c.easySetopt(easy, CURLOPT_CUSTOMREQUEST, t->method.constData());
        } else if (t->method == "HEAD") {
            c.easySetopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            c.easySetopt(easy, CURLOPT_HTTPGET, 1L);
        }
        c.easySetopt(easy, CURLOPT_HTTPHEADER, t->headers);
        m_transfers.insert(easy, t);
        if (c.multiAddHandle(m_multi, easy) != CURLM_OK) {
            m_transfers.remove(easy);
            auto callback = std::move(t->done);
            c.slistFreeAll(t->headers);
            m_idleHandles << easy;
            delete t;
            QTimer::singleShot(0, this, [callback] { callback(HttpResult{.error = QStringLiteral("libcurl refused the transfer")}); });
        }
    } catch (const AppException &e) {
        failLater(e.message());
    }
}

void HttpClient::close() {
    m_timer.stop();
    if (!m_multi) return;
    const CurlFunctions &c = curl();
    for (Transfer *t : std::as_const(m_transfers)) {
        c.multiRemoveHandle(m_multi, t->easy);
        c.easyCleanup(t->easy);
        c.slistFreeAll(t->headers);
        delete t;
    }
    m_transfers.clear();
    for (CURL *easy : std::as_const(m_idleHandles)) c.easyCleanup(easy);
    m_idleHandles.clear();
    for (const Watch &w : std::as_const(m_watches)) {
        w.read->setEnabled(false);
        w.write->setEnabled(false);
    }
    c.multiCleanup(m_multi);
    m_multi = nullptr;
}

} // namespace loadtest

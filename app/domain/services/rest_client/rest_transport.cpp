#include "domain/services/rest_client/rest_transport.h"

#include <QDir>
#include <QPromise>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <utility>
#include <vector>

#include "core/utils/app_exception.h"
#include "domain/services/rest_client/rest_response.h"
#include "platform/curl_api.h"

namespace {

using WireClock = std::chrono::steady_clock;

// libcurl reads the socket into a buffer of this size: a large download takes few callbacks.
constexpr long kWireReceiveBuffer = 256 * 1024;
// Easy handles kept for the next sends (their buffers and settings are made once).
constexpr size_t kWireIdleHandles = 4;
// The worker wakes at least this often while calls run, to see their inactivity limits.
constexpr int kWireLongestPollMs = 1000;
// How long the worker stays awake after delivering an answer, for a send that follows it.
constexpr auto kWireAwakeAfterAnswer = std::chrono::microseconds(60);

// Pieces handed to the spill writer: large enough that a write costs few calls.
constexpr qsizetype kWireSpillPiece = 4 * 1024 * 1024;

// Writes a spilled body on a thread of its own, so that receiving and writing the file overlap
// (in turn on one thread, a large download took their sum). At most two pieces wait; the
// receiving side waits beyond that, so memory stays bounded whatever the disk does.
class WireSpillWriter {
public:
    explicit WireSpillWriter(QTemporaryFile *file) : m_file(file), m_thread([this] { run(); }) {}
    ~WireSpillWriter() { finish(); }
    // False once a write failed.
    bool add(QByteArray piece) {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [this] { return m_queue.size() < 2 || !m_failure.isEmpty(); });
        if (!m_failure.isEmpty()) return false;
        m_queue.push_back(std::move(piece));
        m_ready.notify_one();
        return true;
    }
    // Waits until every piece is written; the reason of a failed write, else empty.
    QString finish() {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_ready.notify_one();
        if (m_thread.joinable()) m_thread.join();
        return m_failure;
    }

private:
    void run() {
        pthread_setname_np(pthread_self(), "wf-rest-spill");
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
                if (m_queue.empty()) return;
                piece = std::move(m_queue.front());
                m_queue.pop_front();
            }
            m_room.notify_one();
            if (m_file->write(piece) != piece.size()) {
                std::lock_guard lock(m_mutex);
                if (m_failure.isEmpty()) m_failure = m_file->errorString();
                m_queue.clear();
                m_room.notify_one();
            }
        }
    }

    QTemporaryFile *m_file;
    std::mutex m_mutex;
    std::condition_variable m_ready, m_room;
    std::deque<QByteArray> m_queue;
    bool m_closing = false;
    QString m_failure;
    std::thread m_thread; // last: started once the rest is made
};

// What the worker keeps of one call while it runs.
struct WireTransfer {
    RestWireCall wire;
    std::shared_ptr<RestTransport::Call> call;
    QPromise<HttpResponse> promise;
    CURL *easy = nullptr;
    curl_slist *headerList = nullptr;
    HttpResponse answer;
    QString writeFailure;
    WireClock::time_point lastActivity;
    curl_off_t seenDown = 0, seenUp = 0;
    char error[CURL_ERROR_SIZE] = {};
    QByteArray piece; // the spilled body's bytes not yet handed to the writer
    std::unique_ptr<WireSpillWriter> writer; // destroyed before answer's file: declared after it

    void touch() { lastActivity = WireClock::now(); }
    bool expired(WireClock::time_point now) const {
        return wire.inactivityMs > 0 && now - lastActivity >= std::chrono::milliseconds(wire.inactivityMs);
    }
    // Keeps a piece of the body: in memory up to the spill size, then in a temporary file.
    bool take(const char *data, qint64 size) {
        if (!writer && (wire.spillPastBytes <= 0 || answer.body.size() + size <= wire.spillPastBytes)) {
            answer.body.append(data, size);
            return true;
        }
        if (!writer) {
            answer.bodyFile = std::make_shared<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/wrenfold-response-XXXXXX"));
            if (!answer.bodyFile->open()) return stop(answer.bodyFile->errorString());
            writer = std::make_unique<WireSpillWriter>(answer.bodyFile.get());
            piece = std::move(answer.body);
            answer.body = QByteArray();
        }
        if (piece.capacity() < kWireSpillPiece) piece.reserve(kWireSpillPiece);
        piece.append(data, size);
        if (piece.size() >= kWireSpillPiece && !writer->add(std::exchange(piece, QByteArray()))) return stop(writer->finish());
        return true;
    }
    // The body's last bytes written and the file closed for writing; false when a write failed.
    bool endSpill() {
        if (!writer) return true;
        if (!piece.isEmpty() && !writer->add(std::exchange(piece, QByteArray()))) return stop(writer->finish());
        const QString failure = writer->finish();
        writer.reset();
        return failure.isEmpty() || stop(failure);
    }
    bool stop(const QString &reason) {
        writeFailure = QStringLiteral("Jawaban tidak dapat disimpan di file sementara: ") + reason;
        return false;
    }
};

bool sameName(const QByteArray &a, const char *b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

size_t wireHeaderLine(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<WireTransfer *>(user);
    const size_t length = size * count;
    t->touch();
    RestResponseText::readHeaderLine(QByteArrayView(data, qsizetype(length)), t->answer.headers, t->answer.contentType);
    return length;
}

size_t wireBody(char *data, size_t size, size_t count, void *user) {
    auto *t = static_cast<WireTransfer *>(user);
    const qint64 length = qint64(size * count);
    t->touch();
    // One allocation for a body of announced size that stays in memory.
    if (t->answer.body.isEmpty() && !t->answer.bodyFile) {
        curl_off_t announced = -1;
        curl().easyGetinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && (t->wire.spillPastBytes <= 0 || announced <= t->wire.spillPastBytes)) t->answer.body.reserve(qsizetype(announced));
    }
    if (!t->take(data, length)) return 0;
    t->call->received.fetch_add(length, std::memory_order_relaxed);
    return size_t(length);
}

int wireProgress(void *user, curl_off_t downTotal, curl_off_t down, curl_off_t, curl_off_t up) {
    auto *t = static_cast<WireTransfer *>(user);
    if (down != t->seenDown || up != t->seenUp) {
        t->seenDown = down;
        t->seenUp = up;
        t->touch();
    }
    if (downTotal > 0) t->call->expected.store(downTotal, std::memory_order_relaxed);
    return 0;
}

QByteArray headerLine(const QByteArray &name, const QByteArray &value) {
    // "Name;" is how libcurl sends a header with an empty value.
    return value.isEmpty() ? name + ';' : name + ": " + value;
}

bool hasHeader(const RestWireCall &wire, const char *name) {
    return std::any_of(wire.headers.cbegin(), wire.headers.cend(), [name](const auto &h) { return sameName(h.first, name); });
}

} // namespace

struct RestTransport::Worker {
    CurlFunctions c; // a copy: the calls at exit must not depend on the module's object
    CURLM *multi = nullptr;
    std::thread thread;
    std::mutex mutex;
    std::vector<std::unique_ptr<WireTransfer>> incoming; // guarded by mutex
    bool stopping = false;                               // guarded by mutex
    std::atomic<bool> pending{false};  // incoming holds a call (set under mutex)
    std::atomic<bool> spinning{false}; // awake after an answer: a send needs no wake-up
    // The worker thread's own.
    std::vector<std::unique_ptr<WireTransfer>> running;
    std::vector<CURL *> idle;

    void loop();
    bool awaitNextSend(WireClock::time_point from);
    void begin(std::unique_ptr<WireTransfer> t);
    void settleHandle(CURL *easy);
    void configure(WireTransfer &t);
    // Ends running[i]: the handle out of the multi (an unfinished transfer's connection closes).
    std::unique_ptr<WireTransfer> release(size_t i);
    void complete(size_t i, CURLcode code);
    static void failWith(WireTransfer &t, const QString &message);
    static void cancelled(WireTransfer &t);
};

void RestTransport::Worker::failWith(WireTransfer &t, const QString &message) {
    t.promise.setException(AppException(message));
    t.promise.finish();
}

void RestTransport::Worker::cancelled(WireTransfer &t) {
    t.promise.future().cancel();
    t.promise.finish();
}

void RestTransport::Worker::loop() {
    pthread_setname_np(pthread_self(), "wf-rest-wire");
    for (;;) {
        std::vector<std::unique_ptr<WireTransfer>> fresh;
        {
            std::lock_guard lock(mutex);
            if (stopping) break;
            fresh.swap(incoming);
            pending.store(false);
        }
        for (auto &t : fresh) begin(std::move(t));

        int active = 0;
        c.multiPerform(multi, &active);
        std::vector<std::pair<CURL *, CURLcode>> done;
        int queued = 0;
        while (CURLMsg *m = c.multiInfoRead(multi, &queued))
            if (m->msg == CURLMSG_DONE) done.emplace_back(m->easy_handle, m->data.result);
        const bool answered = !done.empty();
        for (const auto &[easy, code] : done) {
            const auto it = std::find_if(running.begin(), running.end(), [easy](const auto &t) { return t->easy == easy; });
            if (it != running.end()) complete(size_t(it - running.begin()), code);
        }

        const auto now = WireClock::now();
        int waitMs = kWireLongestPollMs;
        for (size_t i = 0; i < running.size();) {
            WireTransfer &t = *running[i];
            if (t.call->cancelled.load()) {
                cancelled(*release(i));
                continue;
            }
            if (t.expired(now)) {
                auto gone = release(i);
                failWith(*gone, HttpCall::timeoutText(gone->wire.inactivityMs, gone->wire.url.host()));
                continue;
            }
            if (t.wire.inactivityMs > 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    t.lastActivity + std::chrono::milliseconds(t.wire.inactivityMs) - now);
                waitMs = std::clamp(int(left.count()) + 1, 1, waitMs);
            }
            ++i;
        }
        // Right after an answer the caller's next send usually follows within microseconds:
        // waiting for it awake spares both sides a sleep and a wake-up of this thread.
        if (answered && awaitNextSend(now)) continue;
        c.multiPoll(multi, nullptr, 0, waitMs, nullptr);
    }
    while (!running.empty()) cancelled(*release(running.size() - 1));
    for (CURL *easy : idle) c.easyCleanup(easy);
    idle.clear();
}

bool RestTransport::Worker::awaitNextSend(WireClock::time_point from) {
    spinning.store(true);
    const auto until = from + kWireAwakeAfterAnswer;
    while (!pending.load() && WireClock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    spinning.store(false);
    // A send that saw this thread awake did not wake it: looked at again once it is marked asleep.
    return pending.load();
}

void RestTransport::Worker::begin(std::unique_ptr<WireTransfer> t) {
    if (t->call->cancelled.load()) return cancelled(*t);
    CURL *easy = nullptr;
    if (!idle.empty()) {
        easy = idle.back();
        idle.pop_back();
    } else {
        easy = c.easyInit();
        if (easy) settleHandle(easy);
    }
    if (!easy) return failWith(*t, QStringLiteral("libcurl could not start a transfer"));
    t->easy = easy;
    configure(*t);
    t->touch();
    if (c.multiAddHandle(multi, easy) != CURLM_OK) {
        c.easyCleanup(easy);
        c.slistFreeAll(t->headerList);
        return failWith(*t, QStringLiteral("libcurl could not start a transfer"));
    }
    running.push_back(std::move(t));
}

// What every call shares, set once per handle: a reused handle is not reset, which would free
// its receive buffer and make it again for every send.
void RestTransport::Worker::settleHandle(CURL *e) {
    c.easySetopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    c.easySetopt(e, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(e, CURLOPT_PROXY, "");
    c.easySetopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(kConnectTimeoutMs));
    c.easySetopt(e, CURLOPT_BUFFERSIZE, kWireReceiveBuffer);
    c.easySetopt(e, CURLOPT_HEADERFUNCTION, wireHeaderLine);
    c.easySetopt(e, CURLOPT_WRITEFUNCTION, wireBody);
    c.easySetopt(e, CURLOPT_NOPROGRESS, 0L);
    c.easySetopt(e, CURLOPT_XFERINFOFUNCTION, wireProgress);
    // What the client sent before libcurl: a browser-like agent.
    c.easySetopt(e, CURLOPT_USERAGENT, "Mozilla/5.0");
}

// Everything a call sets, each time, so nothing of the handle's previous call stays.
void RestTransport::Worker::configure(WireTransfer &t) {
    CURL *e = t.easy;
    const RestWireCall &w = t.wire;
    c.easySetopt(e, CURLOPT_URL, w.url.toEncoded().constData());
    c.easySetopt(e, CURLOPT_ERRORBUFFER, t.error);
    c.easySetopt(e, CURLOPT_HEADERDATA, &t);
    c.easySetopt(e, CURLOPT_WRITEDATA, &t);
    c.easySetopt(e, CURLOPT_XFERINFODATA, &t);
    // Compression decoded, unless the request asks for an encoding of its own.
    c.easySetopt(e, CURLOPT_ACCEPT_ENCODING, hasHeader(w, "Accept-Encoding") ? nullptr : "");

    curl_slist *list = nullptr;
    for (const auto &[name, value] : w.headers) list = c.slistAppend(list, headerLine(name, value).constData());
    // libcurl's own additions the request did not ask for: no 100-continue wait, no form type.
    if (!hasHeader(w, "Expect")) list = c.slistAppend(list, "Expect:");
    if (w.body && !hasHeader(w, "Content-Type")) list = c.slistAppend(list, "Content-Type:");
    t.headerList = list;
    c.easySetopt(e, CURLOPT_HTTPHEADER, list);

    // A GET without body first, then what this call changes of it.
    c.easySetopt(e, CURLOPT_HTTPGET, 1L);
    c.easySetopt(e, CURLOPT_CUSTOMREQUEST, static_cast<const char *>(nullptr));
    if (w.method == "HEAD") {
        c.easySetopt(e, CURLOPT_NOBODY, 1L);
        return;
    }
    if (w.body) {
        c.easySetopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(w.body->size()));
        c.easySetopt(e, CURLOPT_POSTFIELDS, w.body->constData());
    }
    if (w.method != "GET") c.easySetopt(e, CURLOPT_CUSTOMREQUEST, w.method.constData());
}

std::unique_ptr<WireTransfer> RestTransport::Worker::release(size_t i) {
    std::unique_ptr<WireTransfer> t = std::move(running[i]);
    running.erase(running.begin() + qsizetype(i));
    c.multiRemoveHandle(multi, t->easy);
    c.slistFreeAll(t->headerList);
    t->headerList = nullptr;
    if (idle.size() < kWireIdleHandles)
        idle.push_back(t->easy);
    else
        c.easyCleanup(t->easy);
    t->easy = nullptr;
    return t;
}

void RestTransport::Worker::complete(size_t i, CURLcode code) {
    long status = 0;
    c.easyGetinfo(running[i]->easy, CURLINFO_RESPONSE_CODE, &status);
    std::unique_ptr<WireTransfer> t = release(i);
    if (code == CURLE_OK) t->endSpill();
    if (!t->writeFailure.isEmpty()) {
        t->writer.reset();
        t->answer.bodyFile.reset();
        return failWith(*t, t->writeFailure);
    }
    if (code == CURLE_OPERATION_TIMEDOUT) return failWith(*t, HttpCall::timeoutText(kConnectTimeoutMs, t->wire.url.host()));
    if (code != CURLE_OK) return failWith(*t, t->error[0] ? QString::fromUtf8(t->error) : QString::fromUtf8(c.easyStrerror(code)));
    if (status <= 0) return failWith(*t, QStringLiteral("The server sent no HTTP answer"));
    HttpResponse answer = std::move(t->answer);
    answer.status = int(status);
    if (answer.bodyFile) {
        answer.bodyFile->flush();
        answer.bodySize = answer.bodyFile->size();
        answer.bodyFile->seek(0);
        // Read and removed on the caller's thread: no thread of its own.
        answer.bodyFile->moveToThread(nullptr);
    } else {
        answer.bodySize = answer.body.size();
    }
    t->promise.addResult(std::move(answer));
    t->promise.finish();
}

RestTransport::RestTransport() : m_worker(std::make_unique<Worker>()) {
    m_worker->c = curl();
    m_worker->multi = m_worker->c.multiInit();
    if (!m_worker->multi) throw AppException(QStringLiteral("libcurl could not be set up"));
    m_worker->thread = std::thread([w = m_worker.get()] { w->loop(); });
}

RestTransport::~RestTransport() {
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->stopping = true;
    }
    m_worker->c.multiWakeup(m_worker->multi);
    m_worker->thread.join();
    for (auto &t : m_worker->incoming) Worker::cancelled(*t);
    m_worker->c.multiCleanup(m_worker->multi);
}

RestTransport &RestTransport::shared() {
    static RestTransport transport;
    return transport;
}

RestTransport::Started RestTransport::send(RestWireCall wire) {
    auto t = std::make_unique<WireTransfer>();
    t->wire = std::move(wire);
    t->call = std::make_shared<Call>();
    t->promise.start();
    Started started{t->promise.future(), t->call};
    // libcurl would guess a scheme for "host:port/path"; the address goes as the client read it.
    const QString scheme = t->wire.url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        Worker::failWith(*t, QStringLiteral("Protocol \"%1\" is not supported: only http and https").arg(t->wire.url.scheme()));
        return started;
    }
    {
        std::lock_guard lock(m_worker->mutex);
        m_worker->incoming.push_back(std::move(t));
        m_worker->pending.store(true);
    }
    if (!m_worker->spinning.load()) m_worker->c.multiWakeup(m_worker->multi);
    return started;
}

void RestTransport::cancel(const std::shared_ptr<Call> &call) {
    if (!call) return;
    call->cancelled.store(true);
    m_worker->c.multiWakeup(m_worker->multi);
}

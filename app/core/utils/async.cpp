#include "core/utils/async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

QFuture<void> async::runSteps(std::vector<std::function<QFuture<void>()>> steps) {
    auto promise = async::startedPromise<void>();
    auto shared = std::make_shared<std::vector<std::function<QFuture<void>()>>>(std::move(steps));
    auto next = std::make_shared<std::function<void(size_t)>>();
    *next = [shared, promise, next](size_t i) {
        const auto stop = [promise, next](std::exception_ptr e) {
            if (e) promise->setException(e);
            promise->finish();
            *next = nullptr; // the chain held itself through this
        };
        if (i >= shared->size()) return stop(nullptr);
        QFuture<void> f;
        try {
            f = (*shared)[i]();
        } catch (...) {
            return stop(std::current_exception());
        }
        async::ended(f).then(QCoreApplication::instance(), [f, next, stop, i] {
            if (auto e = async::errorOf(f)) return stop(e);
            (*next)(i + 1);
        });
    };
    (*next)(0);
    return promise->future();
}

struct SerialWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::packaged_task<void()>> queue;
    bool stop = false;
    bool busy = false;
    std::thread thread;
    std::thread::id threadId;
};

namespace {
void workerLoop(std::shared_ptr<SerialWorker::State> st) {
    std::unique_lock lock(st->mutex);
    for (;;) {
        st->wake.wait(lock, [&] { return st->stop || !st->queue.empty(); });
        if (st->queue.empty()) return; // stop requested and nothing left
        auto task = std::move(st->queue.front());
        st->queue.pop_front();
        st->busy = true;
        lock.unlock();
        task();
        // The job and what it captured go before the lock is taken again: a captured
        // object's destructor may post to this same worker.
        task = {};
        lock.lock();
        st->busy = false;
        if (st->queue.empty()) st->idle.notify_all();
    }
}
} // namespace

SerialWorker::SerialWorker() : m_state(std::make_shared<State>()) {}

SerialWorker::~SerialWorker() {
    std::unique_lock lock(m_state->mutex);
    m_state->stop = true;
    m_state->wake.notify_all();
    if (!m_state->thread.joinable()) return;
    if (isCurrentThread()) {
        m_state->thread.detach(); // the loop holds the state alive and ends after this job
        return;
    }
    lock.unlock();
    m_state->thread.join();
}

void SerialWorker::post(std::packaged_task<void()> task) {
    std::lock_guard lock(m_state->mutex);
    m_state->queue.push_back(std::move(task));
    if (!m_state->thread.joinable()) {
        m_state->thread = std::thread(workerLoop, m_state);
        m_state->threadId = m_state->thread.get_id();
    }
    m_state->wake.notify_one();
}

void SerialWorker::waitForDone() {
    if (isCurrentThread()) return;
    std::unique_lock lock(m_state->mutex);
    m_state->idle.wait(lock, [&] { return m_state->queue.empty() && !m_state->busy; });
}

bool SerialWorker::isCurrentThread() const {
    return m_state->thread.joinable() && std::this_thread::get_id() == m_state->threadId;
}

namespace async {
bool waitFor(const QFuture<void> &f, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!f.isFinished()) {
        if (deadline.hasExpired()) return false;
        if (QThread::currentThread() == qApp->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        else
            QThread::msleep(5);
    }
    // Deliver continuations attached with a context on this thread.
    if (QThread::currentThread() == qApp->thread()) QCoreApplication::processEvents();
    return true;
}
} // namespace async

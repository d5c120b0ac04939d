#pragma once
// Small helpers over QFuture: every operation that touches files, processes, sockets or the
// network returns a QFuture; failures travel as exceptions inside it.
#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "core/utils/app_exception.h"

namespace async {

template <typename T> QFuture<T> ready(T value) {
    QPromise<T> p;
    p.start();
    p.addResult(std::move(value));
    p.finish();
    return p.future();
}

inline QFuture<void> ready() {
    QPromise<void> p;
    p.start();
    p.finish();
    return p.future();
}

template <typename T = void> QFuture<T> failed(const QException &e) {
    QPromise<T> p;
    p.start();
    p.setException(e);
    p.finish();
    return p.future();
}

template <typename T = void> QFuture<T> failed(const QString &message) { return failed<T>(AppException(message)); }

// A started promise to share with the continuations that settle it later.
template <typename T = void> std::shared_ptr<QPromise<T>> startedPromise() {
    auto p = std::make_shared<QPromise<T>>();
    p->start();
    return p;
}

// Gives a started promise its one answer; a later answer (a dialog closed after it was
// answered) is dropped.
template <typename T> void settleOnce(const std::shared_ptr<QPromise<T>> &promise, T value) {
    if (promise->future().isFinished()) return;
    promise->addResult(std::move(value));
    promise->finish();
}

// Settles `promise` with the outcome of the ended future `done`: its result or its failure.
template <typename T> void settle(QPromise<T> &promise, QFuture<T> done) {
    try {
        if constexpr (std::is_void_v<T>)
            done.waitForFinished();
        else
            promise.addResult(done.result());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
}

// Finishes (never failed, never cancelled) once `future` ends in any way. A continuation on
// an object, future.then(context, f), is skipped for a cancelled future; put it on this
// instead when every ending must be seen, and read the original future inside.
template <typename T> QFuture<void> ended(const QFuture<T> &future) {
    return QFuture<T>(future).then([](QFuture<T>) {}).onCanceled([] {});
}

// Runs f(future) on the GUI thread once `future` ends in any way, always on a later turn of the
// event loop, and nothing when `context` is gone by then. Qt 6.4's future.then(context, ...)
// dereferences a context deleted before the future ends; put a continuation here when the
// context may go first (a call cancelled by its owner's deletion still ends later).
template <typename T, typename F> void onEnded(QObject *context, const QFuture<T> &future, F f) {
    ended(future).then([guard = QPointer<QObject>(context), future, f = std::move(f)]() mutable {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app) return; // the process is ending
        QMetaObject::invokeMethod(
            app,
            [guard, future, f = std::move(f)]() mutable {
                if (guard) f(future);
            },
            Qt::QueuedConnection);
    });
}

// The value of `handler(e)` in place of a failure of type E, like .onFailed(handler) for a
// future with a result, except that a cancelled future stays cancelled: Qt 6.4's onFailed()
// reads the missing result of a cancelled one and crashes.
template <typename E = std::exception, typename T, typename F> QFuture<T> recover(const QFuture<T> &future, F handler) {
    return QFuture<T>(future).then([handler = std::move(handler)](QFuture<T> done) mutable -> T {
        try {
            return done.result();
        } catch (const E &e) {
            return handler(e);
        }
    });
}

// Runs the steps one after another, each started on the UI thread once the one before has
// ended; the first failure (thrown or in its future) ends the run with it.
QFuture<void> runSteps(std::vector<std::function<QFuture<void>()>> steps);

// Waits for a future while keeping the event loop running (tests and shutdown paths only;
// screens continue with .then(context, ...)). Returns false on time-out.
bool waitFor(const QFuture<void> &f, int timeoutMs);
template <typename T> bool waitFor(const QFuture<T> &f, int timeoutMs) { return waitFor(QFuture<void>(f), timeoutMs); }

// Result of a finished future, rethrowing its exception.
template <typename T> T take(QFuture<T> f) {
    f.waitForFinished();
    if constexpr (std::is_void_v<T>) {
        // waitForFinished() rethrows a stored exception for void futures too.
        return;
    } else {
        return f.result();
    }
}

// Result or the exception text (tests).
template <typename T> std::exception_ptr errorOf(QFuture<T> f) {
    try {
        f.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)f.result();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

template <typename X> struct FutureValue;
template <typename R> struct FutureValue<QFuture<R>> {
    using type = R;
};

// Once `first` has its value, `next(value)` runs on the UI thread and the result ends as the
// future `next` returns; a failure of either, thrown or in its future, ends it with that failure.
template <typename T, typename F> std::invoke_result_t<F, T> andThen(const QFuture<T> &first, F next) {
    using Next = std::invoke_result_t<F, T>;
    auto promise = startedPromise<typename FutureValue<Next>::type>();
    ended(first).then(QCoreApplication::instance(), [promise, first, next = std::move(next)]() mutable {
        Next second;
        try {
            second = next(take(first));
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        ended(second).then(QCoreApplication::instance(), [promise, second] { settle(*promise, second); });
    });
    return promise->future();
}

} // namespace async

// One worker thread that runs jobs in submission order. Blocking client libraries
// (libpq, libmariadb, sqlite3, libssh, libmongoc) run on one of these per connection,
// never on the UI thread. A thread of our own rather than a QThreadPool: waiting on a
// pool future may run a job that has not started yet on the waiting thread, which would
// break both the order and the one-thread rule.
class SerialWorker {
public:
    SerialWorker();
    // Runs the jobs already queued, then ends the thread. When the last owner lets go from
    // inside one of this worker's own jobs, the thread is left to finish on its own.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    template <typename F> auto run(F &&job) -> QFuture<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<QPromise<R>>();
        QFuture<R> future = promise->future();
        promise->start();
        post(std::packaged_task<void()>([promise, job = std::forward<F>(job)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                } else {
                    promise->addResult(job());
                }
            } catch (const QException &e) {
                promise->setException(e);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        }));
        return future;
    }
    // Waits until every queued job has run (no-op on the worker's own thread).
    void waitForDone();
    // True on this worker's own thread, inside one of its jobs.
    bool isCurrentThread() const;

    struct State;

private:
    void post(std::packaged_task<void()> task);
    std::shared_ptr<State> m_state;
};

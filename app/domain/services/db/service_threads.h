#pragma once
// Threads for services that wait on blocking clients (the connection test, project database
// provisioning): a pool of their own, so the caller's thread never runs or waits for the work,
// and a wait with a time limit for futures on such a thread.
#include <QFuture>
#include <QPromise>
#include <functional>
#include <memory>

namespace ServiceThreads {

// Runs job on a pool thread at once.
void start(std::function<void()> job);

// Runs job on a pool thread; its result or exception completes the future.
template <typename T> QFuture<T> run(std::function<T()> job) {
    auto promise = std::make_shared<QPromise<T>>();
    promise->start();
    QFuture<T> future = promise->future();
    start([promise, job = std::move(job)] {
        try {
            if constexpr (std::is_void_v<T>) {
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
    });
    return future;
}

// Waits (on a service thread, never the UI thread) until f finishes; false after limitMs.
// Time during which paused() answers true does not count.
bool waitLimited(const QFuture<void> &f, int limitMs, const std::function<bool()> &paused = {});
template <typename T> bool waitLimited(const QFuture<T> &f, int limitMs, const std::function<bool()> &paused = {}) {
    return waitLimited(QFuture<void>(f), limitMs, paused);
}

} // namespace ServiceThreads

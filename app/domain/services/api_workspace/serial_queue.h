#pragma once
// Runs asynchronous jobs one after another: a job starts when the one before it has ended in
// any way, so two read-change-write jobs on one preference entry never interleave.
#include <QFuture>
#include <functional>
#include <type_traits>

#include "core/utils/async.h"

class SerialQueue {
public:
    template <typename R> QFuture<R> run(std::function<QFuture<R>()> job) {
        auto promise = async::startedPromise<R>();
        QFuture<void> previous = m_tail;
        m_tail = async::ended(promise->future());
        async::ended(previous).then([job = std::move(job), promise] {
            QFuture<R> started;
            try {
                started = job();
            } catch (...) {
                promise->setException(std::current_exception());
                promise->finish();
                return;
            }
            started.then([promise](QFuture<R> done) { async::settle(*promise, done); });
        });
        return promise->future();
    }

private:
    QFuture<void> m_tail = async::ready();
};

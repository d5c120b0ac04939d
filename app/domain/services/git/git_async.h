#pragma once
// Chaining the git client's asynchronous steps on a context object: the next step starts on the
// context's thread when the previous future ends, and the returned future ends when the future
// the next step gives ends (a step whose context is gone ends nothing further).
#include <QFuture>
#include <QObject>
#include <atomic>
#include <memory>

#include "core/utils/async.h"

namespace GitAsync {

template <typename T, typename F> QFuture<void> step(QObject *ctx, QFuture<T> f, F next) {
    auto p = async::startedPromise<void>();
    f.then(ctx, [p, next = std::move(next)](T v) mutable {
        QFuture<void> n = next(std::move(v));
        async::ended(n).then([p] { p->finish(); });
    });
    return p->future();
}

template <typename F> QFuture<void> stepVoid(QObject *ctx, QFuture<void> f, F next) {
    auto p = async::startedPromise<void>();
    async::ended(f).then(ctx, [p, next = std::move(next)]() mutable {
        QFuture<void> n = next();
        async::ended(n).then([p] { p->finish(); });
    });
    return p->future();
}

// Ends once every one of `futures` has ended.
inline QFuture<void> allEnded(const QList<QFuture<void>> &futures) {
    auto p = async::startedPromise<void>();
    auto left = std::make_shared<std::atomic<int>>(int(futures.size()));
    if (futures.isEmpty()) p->finish();
    for (const QFuture<void> &f : futures)
        async::ended(f).then([p, left] {
            if (--*left == 0) p->finish();
        });
    return p->future();
}

} // namespace GitAsync

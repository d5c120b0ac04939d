#pragma once
// One call on a pooled session: acquire, call, give the lease back as soon as the call returns
// (or fails), then hand the answer or the error's text on. The continuations run on the pool's
// thread (the UI thread) whether or not whoever asked is still there, so the lease always goes
// back; `apply` and `fail` check that themselves.
#include <QFuture>
#include <QString>
#include <functional>

#include "core/utils/app_exception.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"

template <typename T>
void pooledCall(SessionPool *pool, const ConnectionProfile &profile, std::function<QFuture<T>(BaseSession &)> call,
                std::function<void(const T &)> apply, std::function<void(const QString &)> fail) {
    pool->acquire(profile).then(pool, [pool, call = std::move(call), apply = std::move(apply), fail = std::move(fail)](QFuture<SessionLease> acquired) {
        SessionLease lease;
        try {
            lease = acquired.result();
        } catch (...) {
            fail(displayMessage(std::current_exception()));
            return;
        }
        QFuture<T> answered;
        try {
            answered = call(*lease);
        } catch (...) {
            pool->release(lease);
            fail(displayMessage(std::current_exception()));
            return;
        }
        answered.then(pool, [pool, lease, apply, fail](QFuture<T> done) {
            pool->release(lease);
            try {
                apply(done.result());
            } catch (...) {
                fail(displayMessage(std::current_exception()));
            }
        });
    });
}

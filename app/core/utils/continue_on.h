#pragma once
// Continuing on the UI thread with a context object that may be gone by the time the work is
// done. Qt 6.4's future.then(context, f) asserts in debug code when the context was destroyed
// before the future finished; this drops f instead.
#include <QCoreApplication>
#include <QFuture>
#include <QPointer>

namespace async {

// Runs f(finishedFuture) on the UI thread once `future` finishes, only if `context` still
// exists then.
template <typename T, typename F> void continueOn(QObject *context, QFuture<T> future, F f) {
    QPointer<QObject> guard(context);
    future.then([guard, f = std::move(f)](QFuture<T> done) mutable {
        // The guard is read on the UI thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, f = std::move(f), done]() mutable {
                if (guard) f(done);
            },
            Qt::AutoConnection);
    });
}

} // namespace async

#pragma once
// Continues a future on the UI thread for as long as `context` lives. Unlike
// future.then(context, ...), a context that is destroyed first simply drops the continuation
// (Qt 6.4 asserts on a destroyed context in debug builds).
#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <type_traits>

namespace shellui {

template <typename T, typename F> void whenReady(QFuture<T> future, QObject *context, F fn) {
    QPointer<QObject> guard(context);
    if constexpr (std::is_void_v<T>) {
        future.then([guard, fn]() mutable {
            QMetaObject::invokeMethod(qApp, [guard, fn]() mutable {
                if (guard) fn();
            }, Qt::QueuedConnection);
        });
    } else {
        future.then([guard, fn](T value) mutable {
            QMetaObject::invokeMethod(qApp, [guard, fn, value]() mutable {
                if (guard) fn(value);
            }, Qt::QueuedConnection);
        });
    }
}

} // namespace shellui

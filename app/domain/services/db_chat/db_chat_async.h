#pragma once
// Continues a future on the GUI thread while `context` lives: fn(the ended future). The guard
// is read on the GUI thread only (then(context, ...) of Qt 6.4 reads it where the future ends).
#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPointer>

#include "core/utils/async.h"

namespace db_chat {

template <typename T, typename F> void after(QObject *context, QFuture<T> future, F fn) {
    async::ended(future).then([guard = QPointer<QObject>(context), future, fn = std::move(fn)]() mutable {
        QMetaObject::invokeMethod(
            qApp,
            [guard, future, fn = std::move(fn)]() mutable {
                if (guard) fn(future);
            },
            Qt::QueuedConnection);
    });
}

// The failure of an ended future, or null when it has a result (a cancelled one fails).
template <typename T> std::exception_ptr failureOf(QFuture<T> done) {
    try {
        done.waitForFinished();
        if (done.isCanceled()) throw AppException(QStringLiteral("cancelled"));
        if constexpr (!std::is_void_v<T>)
            if (done.resultCount() == 0) throw AppException(QStringLiteral("cancelled"));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace db_chat

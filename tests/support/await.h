#pragma once
// Waiting on futures in tests: the event loop keeps running, every wait has a limit.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QString>
#include <functional>
#include <stdexcept>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"

namespace testawait {

// Runs the event loop until done() holds; false after the limit.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The result of a future; throws when it did not finish in time or failed.
template <typename T> T await(QFuture<T> f, int timeoutMs = 30000) {
    if (!async::waitFor(f, timeoutMs)) throw std::runtime_error("future did not finish in time");
    return async::take(f);
}

// The message a future failed with (without the "Exception: " prefix); empty when it succeeded.
template <typename T> QString failureOf(QFuture<T> f, int timeoutMs = 30000) {
    if (!async::waitFor(f, timeoutMs)) return QStringLiteral("<did not finish>");
    const auto e = async::errorOf(f);
    return e ? displayMessage(e) : QString();
}

// The full text form of the failure ("Exception: ...", "Unsupported operation: ...").
template <typename T> QString failureTextOf(QFuture<T> f, int timeoutMs = 30000) {
    if (!async::waitFor(f, timeoutMs)) return QStringLiteral("<did not finish>");
    try {
        f.waitForFinished();
        if constexpr (!std::is_void_v<T>) (void)f.result();
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

} // namespace testawait

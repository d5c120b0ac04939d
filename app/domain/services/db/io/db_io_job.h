#pragma once
// Import and export jobs of the database explorer run on a pool of their own: they block on
// session futures and on child processes for as long as a dump takes, so they must not hold
// the shared pools. Their log lines reach the UI thread through a queued call.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent>
#include <functional>
#include <memory>

class BaseSession;

namespace db_io {

// Runs `job` on the import/export pool. `keepAlive` (a session, for instance) lives until the
// job has ended and is then let go on the UI thread.
QFuture<void> runJob(std::function<void()> job, std::shared_ptr<void> keepAlive = nullptr);

// Closes a session from a job (blocking), ignoring a failure.
void disposeQuietly(BaseSession &session);

// The pool itself, for short blocking steps (opening a connection) that answer a value.
QThreadPool *pool();
template <typename F> auto runTask(F &&task) { return QtConcurrent::run(pool(), std::forward<F>(task)); }

// A function that may be called from any thread and runs `action` with its argument on the
// thread of `context`, while `context` lives; later calls are dropped.
template <typename T> std::function<void(T)> onThreadOf(QObject *context, std::function<void(T)> action) {
    QPointer<QObject> guard(context);
    return [guard, action = std::move(action)](T value) {
        QObject *target = guard.data();
        if (!target) return;
        QMetaObject::invokeMethod(
            target,
            [guard, action, value = std::move(value)] {
                if (guard) action(value);
            },
            Qt::QueuedConnection);
    };
}

} // namespace db_io

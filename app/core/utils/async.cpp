#include "core/utils/async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace async {
bool waitFor(const QFuture<void> &f, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!f.isFinished()) {
        if (deadline.hasExpired()) return false;
        if (QThread::currentThread() == qApp->thread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        else
            QThread::msleep(5);
    }
    // Deliver continuations attached with a context on this thread.
    if (QThread::currentThread() == qApp->thread()) QCoreApplication::processEvents();
    return true;
}
} // namespace async

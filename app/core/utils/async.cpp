#include "core/utils/async.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <thread>

namespace {
thread_local const SerialWorker *t_currentWorker = nullptr;
}

SerialWorker::SerialWorker() : m_pool(new QThreadPool) {
    m_pool->setMaxThreadCount(1);
    m_pool->setExpiryTimeout(-1);
}

SerialWorker::~SerialWorker() {
    if (isCurrentThread()) {
        QThreadPool *pool = m_pool;
        std::thread([pool] { delete pool; }).detach();
        return;
    }
    delete m_pool;
}

void SerialWorker::waitForDone() {
    if (!isCurrentThread()) m_pool->waitForDone();
}

bool SerialWorker::isCurrentThread() const { return t_currentWorker == this; }

SerialWorker::CurrentGuard::CurrentGuard(const SerialWorker *w) : previous(t_currentWorker) { t_currentWorker = w; }
SerialWorker::CurrentGuard::~CurrentGuard() { t_currentWorker = previous; }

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

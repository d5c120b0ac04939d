#include "domain/services/db/service_threads.h"

#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>

namespace {
QThreadPool &pool() {
    static QThreadPool *p = [] {
        auto *pool = new QThreadPool;
        pool->setMaxThreadCount(16);
        pool->setExpiryTimeout(30000);
        return pool;
    }();
    return *p;
}
} // namespace

void ServiceThreads::start(std::function<void()> job) { pool().start(std::move(job)); }

bool ServiceThreads::waitLimited(const QFuture<void> &f, int limitMs, const std::function<bool()> &paused) {
    QElapsedTimer clock;
    clock.start();
    qint64 spent = 0, last = 0;
    while (!f.isFinished()) {
        QThread::msleep(5);
        const qint64 now = clock.elapsed();
        if (!paused || !paused()) spent += now - last;
        last = now;
        if (spent >= limitMs) return false;
    }
    return true;
}

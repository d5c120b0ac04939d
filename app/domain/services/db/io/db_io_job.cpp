#include "domain/services/db/io/db_io_job.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent>

#include "domain/services/db/base_session.h"

namespace db_io {

QThreadPool *pool() {
    static QThreadPool *p = [] {
        auto *pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(4);
        pool->setObjectName(QStringLiteral("db-io"));
        return pool;
    }();
    return p;
}

void disposeQuietly(BaseSession &session) {
    try {
        session.dispose().waitForFinished();
    } catch (const std::exception &) {}
}

QFuture<void> runJob(std::function<void()> job, std::shared_ptr<void> keepAlive) {
    return QtConcurrent::run(pool(), [job = std::move(job), keepAlive = std::move(keepAlive)]() mutable {
        job();
        job = nullptr;
        if (keepAlive && QCoreApplication::instance()) {
            // The last owner of a session lets go on the UI thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [held = std::move(keepAlive)]() mutable { held.reset(); }, Qt::QueuedConnection);
        }
    });
}

} // namespace db_io

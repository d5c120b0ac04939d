#include "domain/services/db/compare/script_runner.h"

#include <QObject>
#include <QTimer>
#include <algorithm>
#include <memory>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"

namespace {

struct ScriptRun {
    SessionPool *pool = nullptr;
    SessionLease lease;
    std::optional<QString> database;
    QStringList statements;
    QList<int> indices;
    qsizetype next = 0;
    ScriptRunHandlers handlers;
    std::shared_ptr<QPromise<void>> done = async::startedPromise<void>();
    QObject *context = new QObject; // continuations run on the UI thread
    ~ScriptRun() { context->deleteLater(); }

    void finish() {
        if (!lease.isNull()) pool->release(std::exchange(lease, SessionLease()));
        done->finish();
    }
};

void step(const std::shared_ptr<ScriptRun> &run) {
    if (run->next >= run->indices.size()) {
        run->finish();
        return;
    }
    const int index = run->indices[run->next++];
    QFuture<void> sent;
    try {
        QString text = run->statements.value(index);
        if (!run->handlers.semicolonWhenMissing || !text.endsWith(QLatin1Char(';'))) text += QLatin1Char(';');
        sent = run->lease->executeRawSql(text, run->database);
    } catch (...) {
        sent = async::failed(displayMessage(std::current_exception()));
    }
    sent.then(run->context, [run, index](QFuture<void> f) {
        QString error;
        bool ok = true;
        try {
            f.waitForFinished();
        } catch (...) {
            ok = false;
            error = displayMessage(std::current_exception());
        }
        if (run->handlers.outcome) run->handlers.outcome(index, ok, error);
        step(run);
    });
}

} // namespace

QFuture<void> runScriptStatements(SessionPool &pool, const ConnectionProfile &profile, const QString &database,
                                  const QStringList &statements, QList<int> indices, ScriptRunHandlers handlers) {
    auto run = std::make_shared<ScriptRun>();
    run->pool = &pool;
    run->statements = statements;
    std::sort(indices.begin(), indices.end());
    run->indices = std::move(indices);
    run->handlers = std::move(handlers);
    QFuture<void> result = run->done->future();
    // Started from the event loop: a continuation on a future that is already finished runs at
    // once, so a fast run could otherwise end before the caller has shown it under way.
    QTimer::singleShot(0, run->context, [run, profile, database] {
        run->pool->acquire(profile).then(run->context, [run, database](QFuture<SessionLease> f) {
            try {
                run->lease = f.result();
            } catch (...) {
                if (run->handlers.connectFailed) run->handlers.connectFailed(displayMessage(std::current_exception()));
                run->done->finish();
                return;
            }
            if (run->lease->capabilities().browsesAllDatabases && !database.isEmpty()) run->database = database;
            step(run);
        });
    });
    return result;
}

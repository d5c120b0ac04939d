// The reading half of the comparisons: two pooled sessions, one call after another, both
// released on every path.
#include "domain/services/db/compare/database_diff_service.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <algorithm>

#include "core/utils/async.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/session_pool.h"

namespace {

QFuture<Rows> orEmpty(QFuture<Rows> f) {
    return async::recover(f, [](const std::exception &) { return Rows{}; });
}

// The state of one comparison: the leases, a context object on the UI thread for the
// continuations, and the promise. fail() and finish() release the leases exactly once.
template <typename R> struct Run {
    SessionPool *pool = nullptr;
    QObject *context = new QObject; // deleted later: a continuation on it may be what ends the run
    Run() = default;
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;
    ~Run() { context->deleteLater(); }
    SessionLease source, target;
    std::shared_ptr<QPromise<R>> promise = async::startedPromise<R>();

    void releaseAll() {
        if (!source.isNull()) pool->release(std::exchange(source, SessionLease()));
        if (!target.isNull()) pool->release(std::exchange(target, SessionLease()));
    }
    void fail(std::exception_ptr e) {
        releaseAll();
        promise->setException(e);
        promise->finish();
    }
    void finish(R value) {
        releaseAll();
        promise->addResult(std::move(value));
        promise->finish();
    }
    // Continues with `next(result)` on the UI thread; a failure ends the run.
    template <typename T, typename F> void then(QFuture<T> f, const std::shared_ptr<Run> &self, F next) {
        f.then(context, [self, next = std::move(next)](QFuture<T> done) mutable {
             try {
                 if constexpr (std::is_void_v<T>) {
                     done.waitForFinished();
                     next();
                 } else {
                     next(done.result());
                 }
             } catch (...) {
                 self->fail(std::current_exception());
             }
         }).onCanceled(context, [self] { self->fail(std::make_exception_ptr(AppException(QStringLiteral("cancelled")))); });
    }
    // Acquires the source, then the target session, then calls `start`.
    template <typename F>
    void acquire(const std::shared_ptr<Run> &self, const ConnectionProfile &s, const ConnectionProfile &t, F start) {
        then(pool->acquire(s), self, [self, t, start = std::move(start)](SessionLease lease) mutable {
            self->source = std::move(lease);
            self->then(self->pool->acquire(t), self, [self, start = std::move(start)](SessionLease lease) mutable {
                self->target = std::move(lease);
                start();
            });
        });
    }
};

struct SchemaState {
    QString sourceDb, targetDb;
    QStringList names;
    QSet<QString> inSource, inTarget;
    qsizetype next = 0;
    QList<TableSchemaDiff> tables;
    Rows sCols, tCols, sIdx, tIdx, sFk;
};
using SchemaRun = Run<SchemaDiffResult>;

QSet<QString> namesOf(const Rows &rows, QStringList &into) {
    QSet<QString> out;
    for (const Row &r : rows) {
        const QVariant v = r.value(QStringLiteral("name"));
        if (v.typeId() != QMetaType::QString) throw AppException(QStringLiteral("table row without a name"));
        out.insert(v.toString());
        into << v.toString();
    }
    return out;
}

// The session's rows, with the PostgreSQL types made whole (character varying(255)).
QFuture<Rows> fetchColumns(const std::shared_ptr<SchemaRun> &run, const SessionLease &lease, const QString &db, const QString &table) {
    auto promise = async::startedPromise<Rows>();
    run->then(orEmpty(lease->getTableSchema(db, table)), run, [run, lease, db, table, promise](Rows rows) {
        if (lease->dialect() != SqlDialect::postgreSql) {
            promise->addResult(rows);
            promise->finish();
            return;
        }
        run->then(orEmpty(lease->queryData(DatabaseDiffService::pgTypeQuery(db, table))), run, [rows, promise](Rows types) mutable {
            QHash<QString, QString> composed;
            for (const Row &t : types) composed.insert(t.text(QStringLiteral("column_name")), DatabaseDiffService::_composePgType(t));
            for (Row &r : rows) {
                const QString type = composed.value(DatabaseDiffService::_colName(r));
                if (!type.isEmpty()) r.set(QStringLiteral("Type"), type);
            }
            promise->addResult(rows);
            promise->finish();
        });
    });
    return promise->future();
}

QFuture<QString> fetchMysqlCreate(const SessionLease &lease, const QString &db, const QString &table) {
    const QString sql = QStringLiteral("SHOW CREATE TABLE ") + DatabaseDiffService::_tblRef(SqlDialect::mySql, db, table);
    return async::recover(lease->queryData(sql).then([](Rows rows) {
        if (rows.isEmpty()) return QString();
        const Row &r = rows.first();
        if (r.contains(QStringLiteral("Create Table"))) return r.text(QStringLiteral("Create Table"));
        return r.isEmpty() ? QString() : r.valueAt(r.size() - 1).toString();
    }),
                          [](const std::exception &) { return QString(); });
}

void nextTable(const std::shared_ptr<SchemaRun> &run, const std::shared_ptr<SchemaState> &st) {
    if (st->next >= st->names.size()) {
        run->finish(DatabaseDiffService::assemble(std::move(st->tables), run->target->dialect()));
        return;
    }
    const QString name = st->names[st->next++];
    TableSchemaDiff d;
    d.tableName = name;
    if (!st->inSource.contains(name)) {
        d.status = DiffStatus::onlyInTarget;
        st->tables << d;
        nextTable(run, st);
        return;
    }
    const SessionLease s = run->source, t = run->target;
    if (!st->inTarget.contains(name)) {
        run->then(fetchColumns(run, s, st->sourceDb, name), run, [=](Rows cols) {
            run->then(orEmpty(s->getTableIndexes(st->sourceDb, name)), run, [=](Rows idx) {
                run->then(orEmpty(s->getForeignKeys(st->sourceDb, name)), run, [=](Rows fks) {
                    auto done = [=](QString create) {
                        TableSchemaDiff only{name, DiffStatus::onlyInSource, {}, {}, {}, create, cols, idx,
                                             DatabaseDiffService::mergeForeignKeyRows(fks)};
                        st->tables << only;
                        nextTable(run, st);
                    };
                    if (s->dialect() == SqlDialect::mySql)
                        run->then(fetchMysqlCreate(s, st->sourceDb, name), run, done);
                    else
                        done(QString());
                });
            });
        });
        return;
    }
    run->then(fetchColumns(run, s, st->sourceDb, name), run, [=](Rows sCols) {
        run->then(fetchColumns(run, t, st->targetDb, name), run, [=](Rows tCols) {
            run->then(orEmpty(s->getTableIndexes(st->sourceDb, name)), run, [=](Rows sIdx) {
                run->then(orEmpty(t->getTableIndexes(st->targetDb, name)), run, [=](Rows tIdx) {
                    run->then(orEmpty(s->getForeignKeys(st->sourceDb, name)), run, [=](Rows sFk) {
                        run->then(orEmpty(t->getForeignKeys(st->targetDb, name)), run, [=](Rows tFk) {
                            TableSchemaDiff both;
                            both.tableName = name;
                            both.columns = DatabaseDiffService::_compareColumns(sCols, tCols);
                            both.indexes = DatabaseDiffService::_compareIndexes(sIdx, tIdx);
                            both.foreignKeys = DatabaseDiffService::_compareForeignKeys(sFk, tFk);
                            both.sourceColumns = sCols;
                            const bool changed =
                                std::any_of(both.columns.begin(), both.columns.end(), [](const ColumnDiff &c) { return c.status != DiffStatus::same; }) ||
                                both.hasIndexChanges() || both.hasFkChanges();
                            both.status = changed ? DiffStatus::different : DiffStatus::same;
                            st->tables << both;
                            nextTable(run, st);
                        });
                    });
                });
            });
        });
    });
}

} // namespace

QFuture<SchemaDiffResult> DatabaseDiffService::compareSchema(const ConnectionProfile &sourceProfile, const QString &sourceDb,
                                                             const ConnectionProfile &targetProfile, const QString &targetDb,
                                                             SessionPool *pool) {
    auto run = std::make_shared<SchemaRun>();
    run->pool = pool ? pool : &SessionPool::instance();
    auto st = std::make_shared<SchemaState>();
    st->sourceDb = sourceDb;
    st->targetDb = targetDb;
    run->acquire(run, sourceProfile, targetProfile, [run, st] {
        run->then(run->source->getTables(st->sourceDb), run, [run, st](Rows sRows) {
            run->then(run->target->getTables(st->targetDb), run, [run, st, sRows](Rows tRows) {
                QStringList all;
                st->inSource = namesOf(sRows, all);
                st->inTarget = namesOf(tRows, all);
                all.removeDuplicates();
                std::sort(all.begin(), all.end());
                st->names = all;
                nextTable(run, st);
            });
        });
    });
    return run->promise->future();
}

QFuture<TableDataDiffResult> DatabaseDiffService::compareTableData(int limit, const QString &pkColumn,
                                                                   const ConnectionProfile &sourceProfile,
                                                                   const ConnectionProfile &targetProfile, const QString &sourceDb,
                                                                   const QString &targetDb, const QString &sourceTable,
                                                                   const QString &targetTable, SessionPool *pool) {
    using DataRun = Run<TableDataDiffResult>;
    auto run = std::make_shared<DataRun>();
    run->pool = pool ? pool : &SessionPool::instance();
    TableDataOptions order;
    order.orderByColumn = pkColumn;
    order.orderAsc = true;
    run->acquire(run, sourceProfile, targetProfile, [=] {
        run->then(run->source->getTableData(sourceDb, sourceTable, limit, order), run, [=](Rows sRows) {
            run->then(run->target->getTableData(targetDb, targetTable, limit, order), run, [=](Rows tRows) {
                TableDataDiffResult r = pairRows(sRows, tRows, pkColumn, limit);
                r.tableName = sourceTable;
                r.targetTable = targetTable;
                r.targetDialect = run->target->dialect();
                run->finish(std::move(r));
            });
        });
    });
    return run->promise->future();
}

#include "presentation/screens/erd_viewer/erd_loader.h"

#include <QDebug>
#include <QPointer>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/base_session.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

using ErdPromise = std::shared_ptr<QPromise<void>>;

void erdFinish(const ErdPromise &promise) {
    if (promise->future().isFinished()) return;
    promise->finish();
}

// The names of the table list, in order; rows without a name are left out.
QStringList erdTableNames(const Rows &rows) {
    QStringList names;
    for (const Row &row : rows) {
        const QVariant value = row.value(catalog::TableRow::name);
        if (value.isNull()) continue;
        if (value.metaType().id() != QMetaType::QString) throw AppException(QStringLiteral("Table name is not text"));
        const QString name = value.toString();
        if (!name.isEmpty()) names.append(name);
    }
    return names;
}

} // namespace

ErdLoader::ErdLoader(ActiveSessionProvider *registry, SessionPool *pool, QObject *parent)
    : QObject(parent), m_registry(registry), m_pool(pool) {}

ErdLoader::~ErdLoader() { giveBackLease(); }

SessionPool &ErdLoader::pool() const { return m_pool ? *m_pool : SessionPool::instance(); }

void ErdLoader::giveBackLease() {
    if (!m_lease.isNull()) pool().release(m_lease);
    m_lease = SessionLease();
    m_pooledProfileId.reset();
}

void ErdLoader::useSession(std::shared_ptr<BaseSession> session, const ConnectionProfile &profile) {
    m_session = std::move(session);
    m_profile = profile;
    Q_EMIT changed();
}

QFuture<QStringList> ErdLoader::listDatabases() {
    if (!m_session) return async::ready(QStringList{});
    auto promise = async::startedPromise<QStringList>();
    table_tools::onSettled(
        this, m_session->getDatabases(),
        [this, promise](const QStringList &databases) {
            m_databases = databases;
            Q_EMIT changed();
            promise->addResult(databases);
            promise->finish();
        },
        [promise](const QString &) {
            promise->addResult(QStringList{});
            promise->finish();
        });
    return promise->future();
}

QFuture<void> ErdLoader::_connectAndLoad(const ConnectionProfile &profile) {
    const quint64 request = ++m_connectRequest;
    m_connecting = true;
    m_profile = profile;
    m_error.reset();
    Q_EMIT changed();

    std::shared_ptr<BaseSession> registered;
    ActiveSessionProvider *registry = m_registry;
    if (!registry && StoreRegistry::current()) registry = &stores<ActiveSessionProvider>();
    if (registry)
        if (auto entry = registry->getByProfileId(profile.id)) registered = entry->session;
    if (m_pooledProfileId && *m_pooledProfileId != profile.id) giveBackLease();

    auto promise = async::startedPromise<void>();
    const auto failed = [this, promise, request](const QString &message) {
        if (request == m_connectRequest) {
            m_connecting = false;
            m_error = message;
            Q_EMIT changed();
        }
        erdFinish(promise);
    };
    const auto listWith = [this, promise, request, failed](const std::shared_ptr<BaseSession> &chosen) {
        table_tools::onSettled(
            this, chosen->getDatabases(),
            [this, promise, request, chosen](const QStringList &databases) {
                if (request == m_connectRequest) {
                    m_session = chosen;
                    m_databases = databases;
                    m_connecting = false;
                    Q_EMIT changed();
                }
                erdFinish(promise);
            },
            failed);
    };

    if (registered) {
        listWith(registered);
    } else if (m_pooledProfileId == profile.id && !m_lease.isNull()) {
        listWith(m_lease.session());
    } else {
        // The pool is the context, so a lease that arrives after this loader went (or after a
        // later connect) is still given back.
        QPointer<ErdLoader> self(this);
        QPointer<SessionPool> from(&pool());
        table_tools::onSettled(
            from.data(), from->acquire(profile),
            [self, from, request, profile, listWith, promise](const SessionLease &lease) {
                if (!self || request != self->m_connectRequest) {
                    if (from) from->release(lease);
                    erdFinish(promise);
                    return;
                }
                self->giveBackLease();
                self->m_lease = lease;
                self->m_pooledProfileId = profile.id;
                listWith(lease.session());
            },
            [self, failed, promise](const QString &message) {
                if (self) failed(message);
                else erdFinish(promise);
            });
    }
    return promise->future();
}

QFuture<void> ErdLoader::_loadErd(const QString &database) {
    if (!m_session) return async::ready();
    const quint64 request = ++m_loadRequest;
    m_selectedDb = database;
    m_loadingTables = true;
    m_error.reset();
    Q_EMIT changed();

    struct Job {
        std::shared_ptr<BaseSession> session;
        QString database;
        QStringList names;
        QList<_ErdTable> tables;
        QList<_ErdRelation> relations;
        std::function<void(int)> readSchema;
        std::function<void(int)> readKeys;
    };
    auto job = std::make_shared<Job>();
    job->session = m_session;
    job->database = database;
    auto promise = async::startedPromise<void>();
    QPointer<ErdLoader> self(this);
    const auto current = [self, request] { return self && request == self->m_loadRequest; };

    // The steps hold their job weakly (it holds them); the pending calls keep it alive.
    const std::weak_ptr<Job> weak = job;
    const auto fail = [self, current, promise, weak](const QString &message) {
        const auto job = weak.lock();
        if (!job) return;
        if (current()) {
            self->m_loadingTables = false;
            self->m_error = message;
            Q_EMIT self->changed();
        }
        erdFinish(promise);
    };
    const auto succeed = [self, current, promise, weak] {
        const auto job = weak.lock();
        if (!job) return;
        if (current()) {
            self->m_tables = job->tables;
            self->m_relations = job->relations;
            self->m_loadingTables = false;
            Q_EMIT self->changed();
            Q_EMIT self->loaded();
        }
        erdFinish(promise);
    };

    const bool qualify = m_session->dialect() == SqlDialect::postgreSql;
    job->readKeys = [self, current, weak, qualify, succeed](int i) {
        const auto job = weak.lock();
        if (!job) return;
        if (!current()) return succeed();
        if (i >= job->tables.size()) return succeed();
        auto &table = job->tables[i];
        table_tools::onSettled(
            self.data(), job->session->getForeignKeys(job->database, table.name),
            [job, i, qualify, succeed](const Rows &rows) {
                try {
                    auto &t = job->tables[i];
                    const auto found = erd::relationsFromForeignKeys(t.name, rows, qualify);
                    job->relations += found;
                    erd::markForeignKeys(t, found);
                } catch (const std::exception &e) {
                    qDebug().noquote() << QStringLiteral("Error fetching foreign keys: ") + displayMessage(e);
                    return succeed();
                }
                job->readKeys(i + 1);
            },
            [succeed](const QString &message) {
                qDebug().noquote() << QStringLiteral("Error fetching foreign keys: ") + message;
                succeed();
            });
    };
    job->readSchema = [self, current, weak, fail](int i) {
        const auto job = weak.lock();
        if (!job) return;
        if (!current()) return fail(QString());
        if (i >= job->names.size()) {
            job->tables = erd::placeOnGrid(job->tables);
            return job->readKeys(0);
        }
        table_tools::onSettled(
            self.data(), job->session->getTableSchema(job->database, job->names[i]),
            [job, i](const Rows &rows) {
                job->tables.append(_ErdTable{job->names[i], erd::columnsFromSchema(rows), {}});
                job->readSchema(i + 1);
            },
            fail);
    };
    table_tools::onSettled(
        this, m_session->getTables(database),
        [job, fail](const Rows &rows) {
            try {
                job->names = erdTableNames(rows);
            } catch (const std::exception &e) {
                return fail(displayMessage(e));
            }
            job->readSchema(0);
        },
        fail);
    return promise->future();
}

void ErdLoader::moveTable(int index, QPointF position) {
    if (index < 0 || index >= m_tables.size()) return;
    m_tables[index] = m_tables[index].copyWith(position);
    Q_EMIT moved();
}

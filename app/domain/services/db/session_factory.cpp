#include "domain/services/db/session_factory.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include "domain/models/engine_names.h"

namespace {
struct Registry {
    QMutex mutex;
    QHash<int, SessionFactory::Creator> creators;
};

// Function-local so that registrars in other files may run in any static-init order.
Registry &registry() {
    static Registry r;
    return r;
}
} // namespace

SessionKind SessionFactory::kindFor(const QString &engine) {
    if (EngineNames::isPostgresFamily(engine)) return SessionKind::postgreSql;
    if (engine == EngineNames::mongodb) return SessionKind::mongoDb;
    if (engine == EngineNames::sqlite) return SessionKind::sqlite;
    if (engine == EngineNames::firestore) return SessionKind::firestore;
    if (engine == EngineNames::restApi) return SessionKind::restApi;
    return SessionKind::mySqlProtocol;
}

QString SessionFactory::className(SessionKind kind) {
    switch (kind) {
    case SessionKind::mySqlProtocol: return QStringLiteral("DatabaseSession");
    case SessionKind::postgreSql: return QStringLiteral("PostgreSQLSession");
    case SessionKind::sqlite: return QStringLiteral("SQLiteSession");
    case SessionKind::mongoDb: return QStringLiteral("MongoDBSession");
    case SessionKind::firestore: return QStringLiteral("FirestoreSession");
    case SessionKind::restApi: return QStringLiteral("RestApiSession");
    }
    return QString();
}

std::unique_ptr<BaseSession> SessionFactory::create(const QString &engine) { return create(kindFor(engine)); }

std::unique_ptr<BaseSession> SessionFactory::create(SessionKind kind) {
    Creator creator;
    {
        Registry &r = registry();
        QMutexLocker lock(&r.mutex);
        creator = r.creators.value(int(kind));
    }
    std::unique_ptr<BaseSession> session = creator ? creator() : nullptr;
    if (!session) throw UnsupportedOperation(QStringLiteral("%1 is not available in this build").arg(className(kind)));
    return session;
}

SessionFactory::Creator SessionFactory::registerCreator(SessionKind kind, Creator creator) {
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    Creator previous = r.creators.take(int(kind));
    if (creator) r.creators.insert(int(kind), std::move(creator));
    return previous;
}

bool SessionFactory::hasCreator(SessionKind kind) {
    Registry &r = registry();
    QMutexLocker lock(&r.mutex);
    return r.creators.contains(int(kind));
}

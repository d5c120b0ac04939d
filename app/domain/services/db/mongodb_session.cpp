#include "domain/services/db/mongodb_session.h"

#include <QRegularExpression>

#include "core/utils/json.h"
#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/mongodb_driver.h"
#include "domain/services/db/session_factory.h"

namespace {
const SessionFactory::Registrar mongoDbRegistrar(SessionKind::mongoDb, [] { return std::make_unique<MongoDBSession>(); });

constexpr int kFindLimit = 500;

} // namespace

MongoDBSession::MongoDBSession() = default;

MongoDBSession::~MongoDBSession() {
    m_tunnel.abort(); // ends a login or host-key question, so the worker finishes
    waitForWorker();
}

QString MongoDBSession::buildUri(const QString &username, const QString &password, const QString &host, int port,
                                 const QString &database) {
    const QString base = DatabaseService::buildMongoUri(username, password, host, port, database);
    return username.isEmpty() ? base : base + QStringLiteral("?authSource=admin");
}

QString MongoDBSession::notConnectedInfo() { return QStringLiteral("Belum terkoneksi ke database MongoDB."); }

QString MongoDBSession::usageHint() {
    return QStringLiteral("Gunakan: db.<collection>.aggregate([ ... ]) atau db.<collection>.find({ ... }). Argumen "
                          "harus JSON valid — key & operator pakai tanda kutip, mis. \"$match\".");
}

QString MongoDBSession::current() const {
    QMutexLocker lock(&m_mutex);
    return m_current;
}

QString MongoDBSession::currentDatabase() const { return current(); }

QString MongoDBSession::scrub(const QString &text) const {
    QString out = text;
    if (m_password.size() >= 3) {
        out.replace(m_password, QStringLiteral("****"));
        out.replace(DatabaseService::uriComponent(m_password), QStringLiteral("****"));
    }
    return out;
}

template <typename F> auto MongoDBSession::scrubbed(F call) const {
    try {
        return call();
    } catch (const AppException &e) {
        throw AppException(scrub(e.message()));
    }
}

void MongoDBSession::moveTo(const QString &database) {
    QMutexLocker lock(&m_mutex);
    if (database != m_current) m_current = database;
}

QFuture<void> MongoDBSession::connect(const ConnectionProfile &profile) {
    const std::optional<SshConnectParams> ssh = SessionTunnel::paramsFor(profile);
    const QString host = profile.host, user = profile.username, password = profile.password;
    const int port = profile.port;
    const QString database = profile.dbName && !profile.dbName->isEmpty() ? *profile.dbName : QStringLiteral("admin");
    {
        QMutexLocker lock(&m_mutex);
        m_profileDb = profile.dbName.value_or(QString());
    }
    return runBlocking([this, ssh, host, port, user, password, database] {
        m_password = password;
        QString dbHost = host;
        int dbPort = port;
        try {
            if (ssh) {
                dbPort = m_tunnel.open(*ssh, host, port);
                dbHost = QStringLiteral("127.0.0.1");
            }
            MongoConnectOptions options;
            options.uri = buildUri(user, password, dbHost, dbPort, database);
            options.database = database;
            options.timeoutMs = m_connectTimeoutMs.load();
            options.appName = QStringLiteral("Wrenfold");
            m_client = scrubbed([&] { return MongoDrivers::driver().connect(options); });
            {
                QMutexLocker lock(&m_mutex);
                m_current = database;
            }
            m_dbPort = dbPort;
            setState(SessionState::connected);
        } catch (...) {
            m_tunnel.close();
            throw;
        }
    });
}

QFuture<void> MongoDBSession::dispose() {
    return runBlocking([this] {
        m_client.reset();
        m_tunnel.close();
        setState(SessionState::disposed);
    });
}

QFuture<QStringList> MongoDBSession::getDatabases() {
    return runBlocking([this]() -> QStringList {
        if (!m_client) return {};
        QStringList names;
        try {
            // The login was checked against admin, so the one connection may ask admin.
            for (const QString &n : m_client->databaseNames())
                if (!n.isEmpty() && n != QLatin1String("config")) names << n;
        } catch (...) {
            names.clear();
        }
        if (!names.isEmpty()) {
            std::sort(names.begin(), names.end());
            return names;
        }
        QMutexLocker lock(&m_mutex);
        if (!m_current.isEmpty()) return {m_current};
        if (!m_profileDb.isEmpty()) return {m_profileDb};
        return {QStringLiteral("test")};
    });
}

QFuture<Rows> MongoDBSession::getTables(const QString &database) {
    return runBlocking([this, database]() -> Rows {
        if (!m_client) return {};
        moveTo(database);
        Rows rows;
        for (const QString &name : scrubbed([&] { return m_client->collectionNames(database); })) {
            if (name.isEmpty() || name.startsWith(QLatin1String("system."))) continue;
            rows << Row{{QString(catalog::TableRow::name), name},
                        {QString(catalog::TableRow::rows), QString(catalog::TableRow::noCount)}};
        }
        return rows;
    });
}

QFuture<Rows> MongoDBSession::getTableSchema(const QString &database, const QString &collection) {
    return runBlocking([this, database, collection]() -> Rows {
        if (!m_client) return {};
        moveTo(database);
        Rows rows;
        for (const auto &[field, type] : scrubbed([&] { return m_client->firstDocumentFields(database, collection); })) {
            using C = catalog::ColumnRow;
            const QString key = field == QLatin1String("_id") ? QString(C::primaryKey) : QString();
            rows << Row{{QString(C::Field), field},          {QString(C::Type), type},
                        {QString(C::Null), QString(C::yes)}, {QString(C::Key), key},
                        {QString(C::Default), QString()},    {QString(C::column_name), field},
                        {QString(C::data_type), type},       {QString(C::is_nullable), QString(C::yes)},
                        {QString(C::column_key), key}};
        }
        return rows;
    });
}

QFuture<Rows> MongoDBSession::getTableIndexes(const QString &, const QString &) { return async::ready(Rows{}); }
QFuture<Rows> MongoDBSession::getForeignKeys(const QString &, const QString &) { return async::ready(Rows{}); }

QFuture<Rows> MongoDBSession::getTableData(const QString &database, const QString &collection, int limit,
                                           const TableDataOptions &options) {
    const int offset = options.offset;
    return runBlocking([this, database, collection, limit, offset]() -> Rows {
        if (!m_client) return {};
        moveTo(database);
        return scrubbed([&] { return m_client->find(database, collection, "{}", qMax(0, offset), qMax(0, limit)); });
    });
}

QFuture<Rows> MongoDBSession::queryData(const QString &text) {
    return runBlocking([this, text]() -> Rows {
        if (!m_client) return {Row{{QStringLiteral("info"), notConnectedInfo()}}};
        static const QRegularExpression aggregate(
            QStringLiteral("^db\\.([A-Za-z0-9_.$-]+)\\.aggregate\\s*\\(([\\s\\S]*)\\)\\s*;?$"));
        static const QRegularExpression find(QStringLiteral("^db\\.([A-Za-z0-9_.$-]+)\\.find\\s*\\(([\\s\\S]*)\\)\\s*;?$"));
        const QString statement = text.trimmed();
        QRegularExpressionMatch m = aggregate.match(statement);
        const bool isAggregate = m.hasMatch();
        if (!isAggregate) m = find.match(statement);
        if (!m.hasMatch()) return {Row{{QStringLiteral("info"), usageHint()}}};
        const QString collection = m.captured(1);
        const QString argument = m.captured(2).trimmed();
        try {
            const QString db = current();
            if (isAggregate) {
                const Json pipeline = Json::parse(argument.toStdString());
                if (!pipeline.is_array()) throw AppException(QStringLiteral("pipeline aggregate harus berupa array JSON"));
                for (const Json &stage : pipeline)
                    if (!stage.is_object()) throw AppException(QStringLiteral("setiap tahap pipeline harus berupa objek JSON"));
                return m_client->aggregate(db, collection, pipeline.dump());
            }
            std::string filter = "{}";
            if (!argument.isEmpty()) {
                const Json parsed = Json::parse(argument.toStdString());
                if (!parsed.is_object()) throw AppException(QStringLiteral("filter find harus berupa objek JSON"));
                filter = parsed.dump();
            }
            return m_client->find(db, collection, filter, -1, kFindLimit);
        } catch (const std::exception &e) {
            return {Row{{QStringLiteral("error"), QStringLiteral("MongoDB query gagal: ") + scrub(displayMessage(e))}}};
        }
    });
}

QFuture<void> MongoDBSession::executeRawSql(const QString &, const std::optional<QString> &) {
    return async::failed(UnsupportedOperation(QStringLiteral("MongoDB tidak mendukung raw DDL SQL")));
}

QFuture<qint64> MongoDBSession::insertRow(const QString &database, const QString &collection, const Row &values) {
    return runBlocking([this, database, collection, values]() -> qint64 {
        if (!m_client || values.isEmpty()) return 0;
        moveTo(database);
        return scrubbed([&] { return m_client->insertOne(database, collection, values); }) > 0 ? 1 : 0;
    });
}

QFuture<qint64> MongoDBSession::updateRow(const QString &database, const QString &collection, const Row &where,
                                          const Row &changes) {
    return runBlocking([this, database, collection, where, changes]() -> qint64 {
        if (!m_client || changes.isEmpty()) return 0;
        moveTo(database);
        return scrubbed([&] { return m_client->updateOne(database, collection, where, changes); });
    });
}

QFuture<qint64> MongoDBSession::deleteRow(const QString &database, const QString &collection, const Row &where) {
    return runBlocking([this, database, collection, where]() -> qint64 {
        if (!m_client || where.isEmpty()) return 0;
        moveTo(database);
        return scrubbed([&] { return m_client->deleteOne(database, collection, where); });
    });
}

QFuture<void> MongoDBSession::createDatabase(const QString &name, const QString &, const QString &) {
    return runBlocking([this, name] {
        if (!m_client) throw AppException(QString(session_messages::notConnected));
        // A database exists once it holds a collection.
        scrubbed([&] { m_client->createCollection(name, QStringLiteral("_init")); });
    });
}

QFuture<void> MongoDBSession::dropDatabase(const QString &name) {
    return runBlocking([this, name] {
        if (!m_client) throw AppException(QString(session_messages::notConnected));
        scrubbed([&] { m_client->dropDatabase(name); });
    });
}

#include "domain/services/db/mongodb_session.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <mongoc/mongoc.h>
#include <mutex>

#include "core/utils/json.h"
#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/database_service.h"
#include "domain/services/db/session_factory.h"

namespace {
const SessionFactory::Registrar mongoDbRegistrar(SessionKind::mongoDb, [] { return std::make_unique<MongoDBSession>(); });

constexpr int kFindLimit = 500;

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        mongoc_init();
        // libmongoc's own log lines could carry addresses; ours say what matters.
        mongoc_log_set_handler(nullptr, nullptr);
    });
}

struct BsonDeleter {
    void operator()(bson_t *b) const { bson_destroy(b); }
};
// bson_t carries an alignment attribute that a template argument cannot keep; the pointer does
// not need it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"
using Bson = std::unique_ptr<bson_t, BsonDeleter>;
#pragma GCC diagnostic pop

QString utf8Of(const bson_iter_t *it) {
    uint32_t len = 0;
    const char *s = bson_iter_utf8(it, &len);
    return QString::fromUtf8(s, qsizetype(len));
}

QString oidText(const bson_oid_t *oid) {
    char hex[25];
    bson_oid_to_string(oid, hex);
    return QString::fromLatin1(hex);
}

QString dateText(int64_t ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); }

Json toJson(bson_iter_t *it);

Json documentJson(const uint8_t *data, uint32_t len, bool array) {
    Json out = array ? Json::array() : Json::object();
    bson_t doc;
    if (!bson_init_static(&doc, data, len)) return out;
    bson_iter_t child;
    if (!bson_iter_init(&child, &doc)) return out;
    while (bson_iter_next(&child)) {
        if (array)
            out.push_back(toJson(&child));
        else
            out[bson_iter_key(&child)] = toJson(&child);
    }
    return out;
}

// JSON form of a value inside an embedded document: object ids as their hexadecimal text,
// dates as ISO-8601 text, binary data as base64, the rarer kinds as text.
Json toJson(bson_iter_t *it) {
    switch (bson_iter_type(it)) {
    case BSON_TYPE_DOUBLE: return bson_iter_double(it);
    case BSON_TYPE_UTF8: {
        uint32_t len = 0;
        const char *s = bson_iter_utf8(it, &len);
        return std::string(s, len);
    }
    case BSON_TYPE_DOCUMENT:
    case BSON_TYPE_ARRAY: {
        const uint8_t *data = nullptr;
        uint32_t len = 0;
        const bool array = bson_iter_type(it) == BSON_TYPE_ARRAY;
        if (array)
            bson_iter_array(it, &len, &data);
        else
            bson_iter_document(it, &len, &data);
        return documentJson(data, len, array);
    }
    case BSON_TYPE_BINARY: {
        bson_subtype_t sub;
        uint32_t len = 0;
        const uint8_t *data = nullptr;
        bson_iter_binary(it, &sub, &len, &data);
        return QByteArray(reinterpret_cast<const char *>(data), qsizetype(len)).toBase64().toStdString();
    }
    case BSON_TYPE_OID: return oidText(bson_iter_oid(it)).toStdString();
    case BSON_TYPE_BOOL: return bson_iter_bool(it);
    case BSON_TYPE_DATE_TIME: return dateText(bson_iter_date_time(it)).toStdString();
    case BSON_TYPE_NULL:
    case BSON_TYPE_UNDEFINED: return nullptr;
    case BSON_TYPE_INT32: return bson_iter_int32(it);
    case BSON_TYPE_INT64: return bson_iter_int64(it);
    case BSON_TYPE_DECIMAL128: {
        bson_decimal128_t d;
        bson_iter_decimal128(it, &d);
        char text[BSON_DECIMAL128_STRING];
        bson_decimal128_to_string(&d, text);
        return std::string(text);
    }
    case BSON_TYPE_TIMESTAMP: {
        uint32_t t = 0, i = 0;
        bson_iter_timestamp(it, &t, &i);
        return Json{{"t", t}, {"i", i}};
    }
    case BSON_TYPE_REGEX: {
        const char *options = nullptr;
        const char *pattern = bson_iter_regex(it, &options);
        return "/" + std::string(pattern ? pattern : "") + "/" + std::string(options ? options : "");
    }
    case BSON_TYPE_CODE:
    case BSON_TYPE_CODEWSCOPE: {
        uint32_t len = 0;
        const char *code = bson_iter_type(it) == BSON_TYPE_CODE ? bson_iter_code(it, &len) : nullptr;
        if (!code) {
            const uint8_t *scope = nullptr;
            uint32_t scopeLen = 0;
            code = bson_iter_codewscope(it, &len, &scopeLen, &scope);
        }
        return std::string(code ? code : "", code ? len : 0);
    }
    case BSON_TYPE_SYMBOL: {
        uint32_t len = 0;
        const char *s = bson_iter_symbol(it, &len);
        return std::string(s ? s : "", s ? len : 0);
    }
    case BSON_TYPE_MINKEY: return "MinKey";
    case BSON_TYPE_MAXKEY: return "MaxKey";
    default: return nullptr;
    }
}

// Text form of a top-level value: object ids as hexadecimal text, null as null, embedded
// documents and arrays as JSON text, everything else as its text.
QVariant cellValue(bson_iter_t *it) {
    switch (bson_iter_type(it)) {
    case BSON_TYPE_NULL:
    case BSON_TYPE_UNDEFINED: return QVariant();
    case BSON_TYPE_OID: return oidText(bson_iter_oid(it));
    case BSON_TYPE_UTF8: return utf8Of(it);
    case BSON_TYPE_DATE_TIME: return dateText(bson_iter_date_time(it));
    default: break;
    }
    const Json j = toJson(it);
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    return QString::fromStdString(j.dump());
}

Row documentRow(const bson_t *doc) {
    Row row;
    bson_iter_t it;
    if (!bson_iter_init(&it, doc)) return row;
    while (bson_iter_next(&it)) row.set(QString::fromUtf8(bson_iter_key(&it)), cellValue(&it));
    return row;
}

QString kindName(bson_type_t type) {
    switch (type) {
    case BSON_TYPE_UTF8: return QStringLiteral("String");
    case BSON_TYPE_INT32:
    case BSON_TYPE_INT64: return QStringLiteral("int");
    case BSON_TYPE_DOUBLE: return QStringLiteral("double");
    case BSON_TYPE_BOOL: return QStringLiteral("bool");
    case BSON_TYPE_OID: return QStringLiteral("ObjectId");
    case BSON_TYPE_DATE_TIME: return QStringLiteral("DateTime");
    case BSON_TYPE_NULL: return QStringLiteral("null");
    case BSON_TYPE_DOCUMENT: return QStringLiteral("Object");
    case BSON_TYPE_ARRAY: return QStringLiteral("Array");
    case BSON_TYPE_BINARY: return QStringLiteral("BinData");
    case BSON_TYPE_DECIMAL128: return QStringLiteral("Decimal128");
    case BSON_TYPE_TIMESTAMP: return QStringLiteral("Timestamp");
    case BSON_TYPE_REGEX: return QStringLiteral("RegExp");
    case BSON_TYPE_CODE:
    case BSON_TYPE_CODEWSCOPE: return QStringLiteral("Code");
    case BSON_TYPE_SYMBOL: return QStringLiteral("Symbol");
    case BSON_TYPE_MINKEY: return QStringLiteral("MinKey");
    case BSON_TYPE_MAXKEY: return QStringLiteral("MaxKey");
    case BSON_TYPE_UNDEFINED: return QStringLiteral("undefined");
    default: return QStringLiteral("unknown");
    }
}

// A value of a row map written as BSON, as given: text stays text, numbers stay numbers.
void appendValue(bson_t *doc, const QString &key, const QVariant &value) {
    const QByteArray k = key.toUtf8();
    const char *kp = k.constData();
    const int kl = int(k.size());
    if (!value.isValid() || value.isNull()) {
        bson_append_null(doc, kp, kl);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool: bson_append_bool(doc, kp, kl, value.toBool()); return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char: bson_append_int32(doc, kp, kl, value.toInt()); return;
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: bson_append_int64(doc, kp, kl, value.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: bson_append_double(doc, kp, kl, value.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        bson_append_binary(doc, kp, kl, BSON_SUBTYPE_BINARY, reinterpret_cast<const uint8_t *>(b.constData()),
                           uint32_t(b.size()));
        return;
    }
    case QMetaType::QVariantMap: {
        bson_t child;
        bson_append_document_begin(doc, kp, kl, &child);
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) appendValue(&child, it.key(), it.value());
        bson_append_document_end(doc, &child);
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        bson_t child;
        bson_append_array_begin(doc, kp, kl, &child);
        const QVariantList list = value.toList();
        for (int i = 0; i < list.size(); ++i) appendValue(&child, QString::number(i), list[i]);
        bson_append_array_end(doc, &child);
        return;
    }
    case QMetaType::QDateTime: bson_append_date_time(doc, kp, kl, value.toDateTime().toMSecsSinceEpoch()); return;
    default: {
        const QByteArray text = value.toString().toUtf8();
        bson_append_utf8(doc, kp, kl, text.constData(), int(text.size()));
    }
    }
}

Bson documentOf(const Row &values) {
    Bson doc(bson_new());
    for (const auto &e : values.entries()) appendValue(doc.get(), e.first, e.second);
    return doc;
}

int64_t replyCount(const bson_t *reply, const char *key) {
    bson_iter_t it;
    if (bson_iter_init_find(&it, reply, key) && BSON_ITER_HOLDS_NUMBER(&it)) return bson_iter_as_int64(&it);
    return 0;
}

Bson parseJson(const std::string &text) {
    bson_error_t error;
    bson_t *doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(text.data()), ssize_t(text.size()), &error);
    if (!doc) throw AppException(QString::fromUtf8(error.message));
    return Bson(doc);
}

Rows cursorRows(mongoc_cursor_t *cursor) {
    Rows rows;
    const bson_t *doc = nullptr;
    while (mongoc_cursor_next(cursor, &doc)) rows << documentRow(doc);
    bson_error_t error;
    if (mongoc_cursor_error(cursor, &error)) throw AppException(QString::fromUtf8(error.message));
    return rows;
}

} // namespace

MongoDBSession::~MongoDBSession() {
    m_tunnel.abort(); // ends a login or host-key question, so the worker finishes
    waitForWorker();
    if (m_client) mongoc_client_destroy(m_client);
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

void MongoDBSession::fail(const bson_error_t &error) const { throw AppException(scrub(QString::fromUtf8(error.message))); }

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
            initLibrary();
            bson_error_t error;
            mongoc_uri_t *uri =
                mongoc_uri_new_with_error(buildUri(user, password, dbHost, dbPort, database).toUtf8().constData(), &error);
            if (!uri) fail(error);
            auto freeUri = qScopeGuard([uri] { mongoc_uri_destroy(uri); });
            const int limit = m_connectTimeoutMs.load();
            mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SERVERSELECTIONTIMEOUTMS, limit);
            mongoc_uri_set_option_as_int32(uri, MONGOC_URI_CONNECTTIMEOUTMS, limit);
            mongoc_uri_set_appname(uri, "Wrenfold");
            mongoc_client_t *client = mongoc_client_new_from_uri_with_error(uri, &error);
            if (!client) fail(error);
            mongoc_client_set_error_api(client, MONGOC_ERROR_API_VERSION_2);
            // Opening: server selection and the login, within the limit.
            Bson ping(BCON_NEW("ping", BCON_INT32(1)));
            bson_t reply;
            const bool ok =
                mongoc_client_command_simple(client, database.toUtf8().constData(), ping.get(), nullptr, &reply, &error);
            bson_destroy(&reply);
            if (!ok) {
                mongoc_client_destroy(client);
                fail(error);
            }
            if (m_client) mongoc_client_destroy(m_client);
            m_client = client;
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
        if (m_client) {
            mongoc_client_destroy(m_client);
            m_client = nullptr;
        }
        m_tunnel.close();
        setState(SessionState::disposed);
    });
}

QFuture<QStringList> MongoDBSession::getDatabases() {
    return runBlocking([this]() -> QStringList {
        if (!m_client) return {};
        QStringList names;
        try {
            Bson command(BCON_NEW("listDatabases", BCON_INT32(1), "nameOnly", BCON_BOOL(true)));
            bson_t reply;
            bson_error_t error;
            // The login was checked against admin, so the one connection may ask admin.
            const bool ok = mongoc_client_command_simple(m_client, "admin", command.get(), nullptr, &reply, &error);
            auto freeReply = qScopeGuard([&reply] { bson_destroy(&reply); });
            bson_iter_t it, child;
            if (ok && bson_iter_init_find(&it, &reply, "databases") && BSON_ITER_HOLDS_ARRAY(&it) &&
                bson_iter_recurse(&it, &child)) {
                while (bson_iter_next(&child)) {
                    bson_iter_t name;
                    if (!BSON_ITER_HOLDS_DOCUMENT(&child) || !bson_iter_recurse(&child, &name) ||
                        !bson_iter_find(&name, "name") || !BSON_ITER_HOLDS_UTF8(&name))
                        continue;
                    const QString n = utf8Of(&name);
                    if (!n.isEmpty() && n != QLatin1String("config")) names << n;
                }
            }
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
        mongoc_database_t *db = mongoc_client_get_database(m_client, database.toUtf8().constData());
        auto freeDb = qScopeGuard([db] { mongoc_database_destroy(db); });
        Bson opts(BCON_NEW("nameOnly", BCON_BOOL(true)));
        mongoc_cursor_t *cursor = mongoc_database_find_collections_with_opts(db, opts.get());
        auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
        Rows rows;
        const bson_t *doc = nullptr;
        while (mongoc_cursor_next(cursor, &doc)) {
            bson_iter_t it;
            if (!bson_iter_init_find(&it, doc, "name") || !BSON_ITER_HOLDS_UTF8(&it)) continue;
            const QString name = utf8Of(&it);
            if (name.isEmpty() || name.startsWith(QLatin1String("system."))) continue;
            rows << Row{{QString(catalog::TableRow::name), name},
                        {QString(catalog::TableRow::rows), QString(catalog::TableRow::noCount)}};
        }
        bson_error_t error;
        if (mongoc_cursor_error(cursor, &error)) fail(error);
        return rows;
    });
}

QFuture<Rows> MongoDBSession::getTableSchema(const QString &database, const QString &collection) {
    return runBlocking([this, database, collection]() -> Rows {
        if (!m_client) return {};
        moveTo(database);
        mongoc_collection_t *coll =
            mongoc_client_get_collection(m_client, database.toUtf8().constData(), collection.toUtf8().constData());
        auto freeColl = qScopeGuard([coll] { mongoc_collection_destroy(coll); });
        Bson filter(bson_new());
        Bson opts(BCON_NEW("limit", BCON_INT64(1)));
        mongoc_cursor_t *cursor = mongoc_collection_find_with_opts(coll, filter.get(), opts.get(), nullptr);
        auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
        const bson_t *doc = nullptr;
        Rows rows;
        if (mongoc_cursor_next(cursor, &doc)) {
            bson_iter_t it;
            if (bson_iter_init(&it, doc)) {
                while (bson_iter_next(&it)) {
                    using C = catalog::ColumnRow;
                    const QString field = QString::fromUtf8(bson_iter_key(&it));
                    const QString type = kindName(bson_iter_type(&it));
                    const QString key = field == QLatin1String("_id") ? QString(C::primaryKey) : QString();
                    rows << Row{{QString(C::Field), field},          {QString(C::Type), type},
                                {QString(C::Null), QString(C::yes)}, {QString(C::Key), key},
                                {QString(C::Default), QString()},    {QString(C::column_name), field},
                                {QString(C::data_type), type},       {QString(C::is_nullable), QString(C::yes)},
                                {QString(C::column_key), key}};
                }
            }
        }
        bson_error_t error;
        if (mongoc_cursor_error(cursor, &error)) fail(error);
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
        mongoc_collection_t *coll =
            mongoc_client_get_collection(m_client, database.toUtf8().constData(), collection.toUtf8().constData());
        auto freeColl = qScopeGuard([coll] { mongoc_collection_destroy(coll); });
        Bson filter(bson_new());
        Bson opts(BCON_NEW("skip", BCON_INT64(qMax(0, offset)), "limit", BCON_INT64(qMax(0, limit))));
        mongoc_cursor_t *cursor = mongoc_collection_find_with_opts(coll, filter.get(), opts.get(), nullptr);
        auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
        try {
            return cursorRows(cursor);
        } catch (const AppException &e) {
            throw AppException(scrub(e.message()));
        }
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
            const QByteArray db = current().toUtf8();
            mongoc_collection_t *coll = mongoc_client_get_collection(m_client, db.constData(), collection.toUtf8().constData());
            auto freeColl = qScopeGuard([coll] { mongoc_collection_destroy(coll); });
            mongoc_cursor_t *cursor = nullptr;
            if (isAggregate) {
                const Json pipeline = Json::parse(argument.toStdString());
                if (!pipeline.is_array()) throw AppException(QStringLiteral("pipeline aggregate harus berupa array JSON"));
                for (const Json &stage : pipeline)
                    if (!stage.is_object()) throw AppException(QStringLiteral("setiap tahap pipeline harus berupa objek JSON"));
                // The dump is one valid JSON value, so wrapping it cannot add keys.
                Bson wrapped = parseJson("{\"pipeline\":" + pipeline.dump() + "}");
                cursor = mongoc_collection_aggregate(coll, MONGOC_QUERY_NONE, wrapped.get(), nullptr, nullptr);
            } else {
                Bson filter(bson_new());
                if (!argument.isEmpty()) {
                    const Json parsed = Json::parse(argument.toStdString());
                    if (!parsed.is_object()) throw AppException(QStringLiteral("filter find harus berupa objek JSON"));
                    filter = parseJson(parsed.dump());
                }
                Bson opts(BCON_NEW("limit", BCON_INT64(kFindLimit)));
                cursor = mongoc_collection_find_with_opts(coll, filter.get(), opts.get(), nullptr);
            }
            auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
            return cursorRows(cursor);
        } catch (const std::exception &e) {
            return {Row{{QStringLiteral("error"), QStringLiteral("MongoDB query gagal: ") + scrub(displayMessage(e))}}};
        }
    });
}

QFuture<void> MongoDBSession::executeRawSql(const QString &, const std::optional<QString> &) {
    return async::failed(UnsupportedOperation(QStringLiteral("MongoDB tidak mendukung raw DDL SQL")));
}

namespace {
// The selector of updateRow and deleteRow: an "_id" key names one object id; otherwise
// every entry of where must hold.
Bson selectorOf(const Row &where) {
    Bson selector(bson_new());
    if (where.contains(QStringLiteral("_id"))) {
        const QByteArray hex = BaseSession::valueText(where.value(QStringLiteral("_id"))).toUtf8();
        if (!bson_oid_is_valid(hex.constData(), size_t(hex.size())))
            throw AppException(
                QStringLiteral("ObjectId tidak valid: \"%1\" (harus 24 digit heksadesimal)").arg(QString::fromUtf8(hex)));
        bson_oid_t oid;
        bson_oid_init_from_string(&oid, hex.constData());
        BSON_APPEND_OID(selector.get(), "_id", &oid);
        return selector;
    }
    for (const auto &e : where.entries()) appendValue(selector.get(), e.first, e.second);
    return selector;
}
} // namespace

QFuture<qint64> MongoDBSession::insertRow(const QString &database, const QString &collection, const Row &values) {
    return runBlocking([this, database, collection, values]() -> qint64 {
        if (!m_client || values.isEmpty()) return 0;
        moveTo(database);
        mongoc_collection_t *coll =
            mongoc_client_get_collection(m_client, database.toUtf8().constData(), collection.toUtf8().constData());
        auto freeColl = qScopeGuard([coll] { mongoc_collection_destroy(coll); });
        Bson doc = documentOf(values);
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_collection_insert_one(coll, doc.get(), nullptr, &reply, &error);
        const qint64 inserted = ok ? replyCount(&reply, "insertedCount") : 0;
        bson_destroy(&reply);
        if (!ok) fail(error);
        return inserted > 0 ? 1 : 0;
    });
}

QFuture<qint64> MongoDBSession::updateRow(const QString &database, const QString &collection, const Row &where,
                                          const Row &changes) {
    return runBlocking([this, database, collection, where, changes]() -> qint64 {
        if (!m_client || changes.isEmpty()) return 0;
        moveTo(database);
        Bson selector = selectorOf(where);
        Bson update(bson_new());
        bson_t set;
        bson_append_document_begin(update.get(), "$set", 4, &set);
        for (const auto &e : changes.entries()) appendValue(&set, e.first, e.second);
        bson_append_document_end(update.get(), &set);
        mongoc_collection_t *coll =
            mongoc_client_get_collection(m_client, database.toUtf8().constData(), collection.toUtf8().constData());
        auto freeColl = qScopeGuard([coll] { mongoc_collection_destroy(coll); });
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_collection_update_one(coll, selector.get(), update.get(), nullptr, &reply, &error);
        const qint64 modified = ok ? replyCount(&reply, "modifiedCount") : 0;
        bson_destroy(&reply);
        if (!ok) fail(error);
        return modified;
    });
}

QFuture<qint64> MongoDBSession::deleteRow(const QString &database, const QString &collection, const Row &where) {
    return runBlocking([this, database, collection, where]() -> qint64 {
        if (!m_client || where.isEmpty()) return 0;
        moveTo(database);
        Bson selector = selectorOf(where);
        mongoc_collection_t *coll =
            mongoc_client_get_collection(m_client, database.toUtf8().constData(), collection.toUtf8().constData());
        auto freeColl = qScopeGuard([coll] { mongoc_collection_destroy(coll); });
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_collection_delete_one(coll, selector.get(), nullptr, &reply, &error);
        const qint64 deleted = ok ? replyCount(&reply, "deletedCount") : 0;
        bson_destroy(&reply);
        if (!ok) fail(error);
        return deleted;
    });
}

QFuture<void> MongoDBSession::createDatabase(const QString &name, const QString &, const QString &) {
    return runBlocking([this, name] {
        if (!m_client) throw AppException(QString(session_messages::notConnected));
        // A database exists once it holds a collection.
        mongoc_database_t *db = mongoc_client_get_database(m_client, name.toUtf8().constData());
        auto freeDb = qScopeGuard([db] { mongoc_database_destroy(db); });
        bson_error_t error;
        mongoc_collection_t *coll = mongoc_database_create_collection(db, "_init", nullptr, &error);
        if (!coll) fail(error);
        mongoc_collection_destroy(coll);
    });
}

QFuture<void> MongoDBSession::dropDatabase(const QString &name) {
    return runBlocking([this, name] {
        if (!m_client) throw AppException(QString(session_messages::notConnected));
        mongoc_database_t *db = mongoc_client_get_database(m_client, name.toUtf8().constData());
        auto freeDb = qScopeGuard([db] { mongoc_database_destroy(db); });
        bson_error_t error;
        if (!mongoc_database_drop(db, &error)) fail(error);
    });
}

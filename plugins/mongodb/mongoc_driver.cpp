#include "mongoc_driver.h"

#include <QDateTime>
#include <QScopeGuard>
#include <mongoc/mongoc.h>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "domain/services/db/base_session.h"

namespace {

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

[[noreturn]] void fail(const bson_error_t &error) { throw AppException(QString::fromUtf8(error.message)); }

QByteArray utf8(const QString &text) { return text.toUtf8(); }

// One client; every call runs on the thread that uses the connection.
class MongocConnection : public MongoConnection {
public:
    explicit MongocConnection(mongoc_client_t *client) : m_client(client) {}
    ~MongocConnection() override { mongoc_client_destroy(m_client); }

    QStringList databaseNames() override {
        Bson command(BCON_NEW("listDatabases", BCON_INT32(1), "nameOnly", BCON_BOOL(true)));
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_client_command_simple(m_client, "admin", command.get(), nullptr, &reply, &error);
        auto freeReply = qScopeGuard([&reply] { bson_destroy(&reply); });
        if (!ok) fail(error);
        QStringList names;
        bson_iter_t it, child;
        if (bson_iter_init_find(&it, &reply, "databases") && BSON_ITER_HOLDS_ARRAY(&it) && bson_iter_recurse(&it, &child)) {
            while (bson_iter_next(&child)) {
                bson_iter_t name;
                if (!BSON_ITER_HOLDS_DOCUMENT(&child) || !bson_iter_recurse(&child, &name) || !bson_iter_find(&name, "name") ||
                    !BSON_ITER_HOLDS_UTF8(&name))
                    continue;
                names << utf8Of(&name);
            }
        }
        return names;
    }

    QStringList collectionNames(const QString &database) override {
        mongoc_database_t *db = mongoc_client_get_database(m_client, utf8(database).constData());
        auto freeDb = qScopeGuard([db] { mongoc_database_destroy(db); });
        Bson opts(BCON_NEW("nameOnly", BCON_BOOL(true)));
        mongoc_cursor_t *cursor = mongoc_database_find_collections_with_opts(db, opts.get());
        auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
        QStringList names;
        const bson_t *doc = nullptr;
        while (mongoc_cursor_next(cursor, &doc)) {
            bson_iter_t it;
            if (bson_iter_init_find(&it, doc, "name") && BSON_ITER_HOLDS_UTF8(&it)) names << utf8Of(&it);
        }
        bson_error_t error;
        if (mongoc_cursor_error(cursor, &error)) fail(error);
        return names;
    }

    QList<QPair<QString, QString>> firstDocumentFields(const QString &database, const QString &collection) override {
        Collection coll(m_client, database, collection);
        Bson filter(bson_new());
        Bson opts(BCON_NEW("limit", BCON_INT64(1)));
        mongoc_cursor_t *cursor = mongoc_collection_find_with_opts(coll.get(), filter.get(), opts.get(), nullptr);
        auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
        QList<QPair<QString, QString>> fields;
        const bson_t *doc = nullptr;
        if (mongoc_cursor_next(cursor, &doc)) {
            bson_iter_t it;
            if (bson_iter_init(&it, doc)) {
                while (bson_iter_next(&it)) fields << qMakePair(QString::fromUtf8(bson_iter_key(&it)), kindName(bson_iter_type(&it)));
            }
        }
        bson_error_t error;
        if (mongoc_cursor_error(cursor, &error)) fail(error);
        return fields;
    }

    Rows find(const QString &database, const QString &collection, const std::string &filterJson, qint64 skip,
              qint64 limit) override {
        Collection coll(m_client, database, collection);
        Bson filter = parseJson(filterJson);
        Bson opts(bson_new());
        if (skip >= 0) BSON_APPEND_INT64(opts.get(), "skip", skip);
        BSON_APPEND_INT64(opts.get(), "limit", qMax<qint64>(0, limit));
        mongoc_cursor_t *cursor = mongoc_collection_find_with_opts(coll.get(), filter.get(), opts.get(), nullptr);
        auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
        return cursorRows(cursor);
    }

    Rows aggregate(const QString &database, const QString &collection, const std::string &pipelineJson) override {
        Collection coll(m_client, database, collection);
        // The text is one valid JSON value, so wrapping it cannot add keys.
        Bson wrapped = parseJson("{\"pipeline\":" + pipelineJson + "}");
        mongoc_cursor_t *cursor = mongoc_collection_aggregate(coll.get(), MONGOC_QUERY_NONE, wrapped.get(), nullptr, nullptr);
        auto freeCursor = qScopeGuard([cursor] { mongoc_cursor_destroy(cursor); });
        return cursorRows(cursor);
    }

    qint64 insertOne(const QString &database, const QString &collection, const Row &values) override {
        Collection coll(m_client, database, collection);
        Bson doc = documentOf(values);
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_collection_insert_one(coll.get(), doc.get(), nullptr, &reply, &error);
        const qint64 inserted = ok ? replyCount(&reply, "insertedCount") : 0;
        bson_destroy(&reply);
        if (!ok) fail(error);
        return inserted;
    }

    qint64 updateOne(const QString &database, const QString &collection, const Row &where, const Row &changes) override {
        Bson selector = selectorOf(where);
        Bson update(bson_new());
        bson_t set;
        bson_append_document_begin(update.get(), "$set", 4, &set);
        for (const auto &e : changes.entries()) appendValue(&set, e.first, e.second);
        bson_append_document_end(update.get(), &set);
        Collection coll(m_client, database, collection);
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_collection_update_one(coll.get(), selector.get(), update.get(), nullptr, &reply, &error);
        const qint64 modified = ok ? replyCount(&reply, "modifiedCount") : 0;
        bson_destroy(&reply);
        if (!ok) fail(error);
        return modified;
    }

    qint64 deleteOne(const QString &database, const QString &collection, const Row &where) override {
        Bson selector = selectorOf(where);
        Collection coll(m_client, database, collection);
        bson_t reply;
        bson_error_t error;
        const bool ok = mongoc_collection_delete_one(coll.get(), selector.get(), nullptr, &reply, &error);
        const qint64 deleted = ok ? replyCount(&reply, "deletedCount") : 0;
        bson_destroy(&reply);
        if (!ok) fail(error);
        return deleted;
    }

    void createCollection(const QString &database, const QString &collection) override {
        mongoc_database_t *db = mongoc_client_get_database(m_client, utf8(database).constData());
        auto freeDb = qScopeGuard([db] { mongoc_database_destroy(db); });
        bson_error_t error;
        mongoc_collection_t *coll = mongoc_database_create_collection(db, utf8(collection).constData(), nullptr, &error);
        if (!coll) fail(error);
        mongoc_collection_destroy(coll);
    }

    void dropDatabase(const QString &database) override {
        mongoc_database_t *db = mongoc_client_get_database(m_client, utf8(database).constData());
        auto freeDb = qScopeGuard([db] { mongoc_database_destroy(db); });
        bson_error_t error;
        if (!mongoc_database_drop(db, &error)) fail(error);
    }

private:
    // A collection handle, released when it goes out of scope.
    class Collection {
    public:
        Collection(mongoc_client_t *client, const QString &database, const QString &collection)
            : m_coll(mongoc_client_get_collection(client, utf8(database).constData(), utf8(collection).constData())) {}
        ~Collection() { mongoc_collection_destroy(m_coll); }
        Collection(const Collection &) = delete;
        Collection &operator=(const Collection &) = delete;
        mongoc_collection_t *get() const { return m_coll; }

    private:
        mongoc_collection_t *m_coll;
    };

    mongoc_client_t *m_client;
};

} // namespace

MongocDriver::MongocDriver() {
    mongoc_init();
    mongoc_log_set_handler(nullptr, nullptr);
}

std::unique_ptr<MongoConnection> MongocDriver::connect(const MongoConnectOptions &options) {
    bson_error_t error;
    mongoc_uri_t *uri = mongoc_uri_new_with_error(utf8(options.uri).constData(), &error);
    if (!uri) fail(error);
    auto freeUri = qScopeGuard([uri] { mongoc_uri_destroy(uri); });
    mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SERVERSELECTIONTIMEOUTMS, options.timeoutMs);
    mongoc_uri_set_option_as_int32(uri, MONGOC_URI_CONNECTTIMEOUTMS, options.timeoutMs);
    if (options.socketTimeoutMs > 0) mongoc_uri_set_option_as_int32(uri, MONGOC_URI_SOCKETTIMEOUTMS, options.socketTimeoutMs);
    if (!options.appName.isEmpty()) mongoc_uri_set_appname(uri, utf8(options.appName).constData());
    mongoc_client_t *client = mongoc_client_new_from_uri_with_error(uri, &error);
    if (!client) fail(error);
    auto connection = std::make_unique<MongocConnection>(client);
    mongoc_client_set_error_api(client, MONGOC_ERROR_API_VERSION_2);
    // Opening: server selection and the login, within the limit.
    Bson ping(BCON_NEW("ping", BCON_INT32(1)));
    bson_t reply;
    const bool ok = mongoc_client_command_simple(client, utf8(options.database).constData(), ping.get(), nullptr, &reply, &error);
    bson_destroy(&reply);
    if (!ok) fail(error);
    return connection;
}

#include "support/mongo_wire_server.h"

#include <algorithm>

#include <QDateTime>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QtEndian>
#include <bson/bson.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <stdexcept>

namespace {

constexpr qint32 kOpReply = 1;
constexpr qint32 kOpQuery = 2004;
constexpr qint32 kOpMsg = 2013;

// A command the server refuses; becomes an { ok: 0 } answer.
struct CommandError {
    int code;
    QString codeName;
    QString message;
};

class Doc {
public:
    Doc() { bson_init(&m_b); }
    explicit Doc(const QByteArray &raw) {
        if (!bson_init_static(&m_static, reinterpret_cast<const uint8_t *>(raw.constData()), size_t(raw.size())))
            throw std::runtime_error("bad BSON");
        bson_copy_to(&m_static, &m_b);
    }
    ~Doc() { bson_destroy(&m_b); }
    Doc(const Doc &) = delete;
    bson_t *get() { return &m_b; }
    const bson_t *get() const { return &m_b; }
    QByteArray bytes() const { return QByteArray(reinterpret_cast<const char *>(bson_get_data(&m_b)), qsizetype(m_b.len)); }

private:
    bson_t m_b;
    bson_t m_static;
};

QByteArray bytesOf(const bson_t *b) { return QByteArray(reinterpret_cast<const char *>(bson_get_data(b)), qsizetype(b->len)); }

QString jsonOf(const bson_t *b) {
    size_t len = 0;
    char *s = bson_as_relaxed_extended_json(b, &len);
    const QString out = QString::fromUtf8(s, qsizetype(len));
    bson_free(s);
    return out;
}

QString utf8Of(const bson_iter_t *it) {
    uint32_t len = 0;
    const char *s = bson_iter_utf8(it, &len);
    return QString::fromUtf8(s, qsizetype(len));
}

QString stringField(const bson_t *doc, const char *key) {
    bson_iter_t it;
    if (bson_iter_init_find(&it, doc, key) && BSON_ITER_HOLDS_UTF8(&it)) return utf8Of(&it);
    return {};
}

bool boolField(const bson_t *doc, const char *key) {
    bson_iter_t it;
    return bson_iter_init_find(&it, doc, key) && bson_iter_as_bool(&it);
}

qint64 intField(const bson_t *doc, const char *key, qint64 def = 0) {
    bson_iter_t it;
    if (bson_iter_init_find(&it, doc, key) && BSON_ITER_HOLDS_NUMBER(&it)) return bson_iter_as_int64(&it);
    return def;
}

// The embedded document or array under key, as raw bytes; empty when absent.
QByteArray subDocument(const bson_t *doc, const char *key) {
    bson_iter_t it;
    if (!bson_iter_init_find(&it, doc, key)) return {};
    const uint8_t *data = nullptr;
    uint32_t len = 0;
    if (BSON_ITER_HOLDS_DOCUMENT(&it))
        bson_iter_document(&it, &len, &data);
    else if (BSON_ITER_HOLDS_ARRAY(&it))
        bson_iter_array(&it, &len, &data);
    else
        return {};
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(len));
}

// The elements of an array (raw documents); non-documents are skipped.
QList<QByteArray> documentsIn(const QByteArray &array) {
    QList<QByteArray> out;
    if (array.isEmpty()) return out;
    Doc a(array);
    bson_iter_t it;
    bson_iter_init(&it, a.get());
    while (bson_iter_next(&it)) {
        if (!BSON_ITER_HOLDS_DOCUMENT(&it)) continue;
        const uint8_t *data = nullptr;
        uint32_t len = 0;
        bson_iter_document(&it, &len, &data);
        out << QByteArray(reinterpret_cast<const char *>(data), qsizetype(len));
    }
    return out;
}

bool sameValue(const bson_iter_t *a, const bson_iter_t *b) {
    if (BSON_ITER_HOLDS_NUMBER(a) && BSON_ITER_HOLDS_NUMBER(b)) return bson_iter_as_double(a) == bson_iter_as_double(b);
    if (bson_iter_type(a) != bson_iter_type(b)) return false;
    switch (bson_iter_type(a)) {
    case BSON_TYPE_UTF8: return utf8Of(a) == utf8Of(b);
    case BSON_TYPE_OID: return bson_oid_equal(bson_iter_oid(a), bson_iter_oid(b));
    case BSON_TYPE_BOOL: return bson_iter_bool(a) == bson_iter_bool(b);
    case BSON_TYPE_NULL: return true;
    case BSON_TYPE_DATE_TIME: return bson_iter_date_time(a) == bson_iter_date_time(b);
    default: {
        // Embedded documents, arrays, binary data: the encoded value must be the same.
        const bson_value_t *va = bson_iter_value(const_cast<bson_iter_t *>(a));
        const bson_value_t *vb = bson_iter_value(const_cast<bson_iter_t *>(b));
        Doc da, db;
        bson_append_value(da.get(), "v", 1, va);
        bson_append_value(db.get(), "v", 1, vb);
        return da.bytes() == db.bytes();
    }
    }
}

bool matches(const QByteArray &raw, const QByteArray &filterRaw) {
    if (filterRaw.isEmpty()) return true;
    Doc doc(raw), filter(filterRaw);
    bson_iter_t f;
    bson_iter_init(&f, filter.get());
    while (bson_iter_next(&f)) {
        const char *key = bson_iter_key(&f);
        if (key[0] == '$') throw CommandError{2, "BadValue", QStringLiteral("unknown top level operator: ") + key};
        if (BSON_ITER_HOLDS_DOCUMENT(&f)) {
            bson_iter_t inner;
            bson_iter_recurse(&f, &inner);
            if (bson_iter_next(&inner) && bson_iter_key(&inner)[0] == '$')
                throw CommandError{2, "BadValue",
                                   QStringLiteral("operator not supported by the test server: ") + bson_iter_key(&inner)};
        }
        bson_iter_t d;
        if (!bson_iter_init_find(&d, doc.get(), key)) {
            if (BSON_ITER_HOLDS_NULL(&f)) continue;
            return false;
        }
        if (!sameValue(&d, &f)) return false;
    }
    return true;
}

// A copy of doc with the fields of set replaced or appended; changed tells whether any value
// differs from before.
QByteArray applySet(const QByteArray &raw, const QByteArray &setRaw, bool *changed) {
    Doc doc(raw), set(setRaw), out;
    *changed = false;
    bson_iter_t it;
    bson_iter_init(&it, doc.get());
    QSet<QString> done;
    while (bson_iter_next(&it)) {
        bson_iter_t s;
        if (bson_iter_init_find(&s, set.get(), bson_iter_key(&it))) {
            if (!sameValue(&it, &s) || bson_iter_type(&it) != bson_iter_type(&s)) *changed = true;
            bson_append_value(out.get(), bson_iter_key(&it), -1, bson_iter_value(&s));
            done.insert(QString::fromUtf8(bson_iter_key(&it)));
        } else {
            bson_append_value(out.get(), bson_iter_key(&it), -1, bson_iter_value(&it));
        }
    }
    bson_iter_init(&it, set.get());
    while (bson_iter_next(&it)) {
        if (done.contains(QString::fromUtf8(bson_iter_key(&it)))) continue;
        bson_append_value(out.get(), bson_iter_key(&it), -1, bson_iter_value(&it));
        *changed = true;
    }
    return out.bytes();
}

QByteArray withId(const QByteArray &raw) {
    Doc doc(raw);
    bson_iter_t it;
    if (bson_iter_init_find(&it, doc.get(), "_id")) return raw;
    Doc out;
    bson_oid_t oid;
    bson_oid_init(&oid, nullptr);
    BSON_APPEND_OID(out.get(), "_id", &oid);
    bson_concat(out.get(), doc.get());
    return out.bytes();
}

// The document's "_id" element alone, as bytes: equal ids give equal keys.
QByteArray idKey(const QByteArray &raw) {
    Doc doc(raw);
    bson_iter_t it;
    if (!bson_iter_init_find(&it, doc.get(), "_id")) return {};
    Doc out;
    bson_append_iter(out.get(), "_id", 3, &it);
    return out.bytes();
}

void appendCursor(bson_t *reply, const QString &ns, const QList<QByteArray> &docs) {
    bson_t cursor, batch;
    BSON_APPEND_DOCUMENT_BEGIN(reply, "cursor", &cursor);
    BSON_APPEND_INT64(&cursor, "id", 0);
    const QByteArray n = ns.toUtf8();
    BSON_APPEND_UTF8(&cursor, "ns", n.constData());
    BSON_APPEND_ARRAY_BEGIN(&cursor, "firstBatch", &batch);
    for (int i = 0; i < docs.size(); ++i) {
        bson_t d;
        bson_init_static(&d, reinterpret_cast<const uint8_t *>(docs[i].constData()), size_t(docs[i].size()));
        bson_append_document(&batch, QByteArray::number(i).constData(), -1, &d);
    }
    bson_append_array_end(&cursor, &batch);
    bson_append_document_end(reply, &cursor);
}

// ---- SCRAM-SHA-256 ---------------------------------------------------------------------

QByteArray hmac(const QByteArray &key, const QByteArray &data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(data.constData()),
         size_t(data.size()), out, &len);
    return QByteArray(reinterpret_cast<const char *>(out), int(len));
}

QByteArray sha256(const QByteArray &data) {
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()), out);
    return QByteArray(reinterpret_cast<const char *>(out), SHA256_DIGEST_LENGTH);
}

QByteArray saltedPassword(const QByteArray &password, const QByteArray &salt, int iterations) {
    QByteArray out(32, '\0');
    PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      int(salt.size()), iterations, EVP_sha256(), int(out.size()), reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

// 28 bytes, as the server keeps for SCRAM-SHA-256 users.
QByteArray saltOf(const QString &user) { return sha256("salt:" + user.toUtf8()).left(28); }

QHash<QByteArray, QByteArray> scramAttributes(const QByteArray &message) {
    QHash<QByteArray, QByteArray> out;
    for (const QByteArray &part : message.split(',')) {
        const int eq = part.indexOf('=');
        if (eq == 1) out.insert(part.left(1), part.mid(2));
    }
    return out;
}

QByteArray payloadOf(const bson_t *command) {
    bson_iter_t it;
    if (!bson_iter_init_find(&it, command, "payload")) return {};
    if (BSON_ITER_HOLDS_BINARY(&it)) {
        bson_subtype_t sub;
        uint32_t len = 0;
        const uint8_t *data = nullptr;
        bson_iter_binary(&it, &sub, &len, &data);
        return QByteArray(reinterpret_cast<const char *>(data), qsizetype(len));
    }
    if (BSON_ITER_HOLDS_UTF8(&it)) return utf8Of(&it).toUtf8();
    return {};
}

void appendPayload(bson_t *reply, const QByteArray &payload) {
    bson_append_binary(reply, "payload", -1, BSON_SUBTYPE_BINARY, reinterpret_cast<const uint8_t *>(payload.constData()),
                       uint32_t(payload.size()));
}

qint32 readInt32(const char *p) { return qFromLittleEndian<qint32>(p); }

void appendInt32(QByteArray &out, qint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

struct MongoWireServer::Conn {
    QByteArray buffer;
    bool authenticated = false;
    // SCRAM conversation
    QString user;
    QByteArray clientFirstBare, serverFirst, nonce;
    bool skipEmptyExchange = false;
    bool awaitingEmpty = false;
    int connectionId = 0;
};

MongoWireServer::MongoWireServer() {
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            ++m_accepted;
            auto *conn = new Conn;
            conn->connectionId = m_accepted;
            m_conns.insert(s, conn);
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { onReadable(s); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                delete m_conns.take(s);
                s->deleteLater();
            });
        }
    });
    m_server.listen(QHostAddress::LocalHost, 0);
    m_port = m_server.serverPort();
}

MongoWireServer::~MongoWireServer() {
    m_server.close();
    for (auto it = m_conns.begin(); it != m_conns.end(); ++it) {
        QObject::disconnect(it.key(), nullptr, this, nullptr);
        it.key()->abort();
        delete it.value();
    }
    m_conns.clear();
}

void MongoWireServer::addUser(const QString &user, const QString &password) { m_users.insert(user, password); }

MongoWireServer::Database *MongoWireServer::database(const QString &name, bool create) {
    for (Database &d : m_databases)
        if (d.name == name) return &d;
    if (!create) return nullptr;
    m_databases.append(Database{name, {}});
    return &m_databases.last();
}

MongoWireServer::Collection *MongoWireServer::collection(const QString &db, const QString &name, bool create) {
    Database *d = database(db, create);
    if (!d) return nullptr;
    for (Collection &c : d->collections)
        if (c.name == name) return &c;
    if (!create) return nullptr;
    d->collections.append(Collection{name, {}});
    return &d->collections.last();
}

void MongoWireServer::insert(const QString &db, const QString &coll, const QString &json) {
    const QByteArray text = json.toUtf8();
    bson_error_t error;
    bson_t *doc = bson_new_from_json(reinterpret_cast<const uint8_t *>(text.constData()), text.size(), &error);
    if (!doc) throw std::runtime_error(error.message);
    collection(db, coll, true)->docs << withId(bytesOf(doc));
    bson_destroy(doc);
}

void MongoWireServer::createCollection(const QString &db, const QString &coll) { collection(db, coll, true); }

QStringList MongoWireServer::databaseNames() const {
    QStringList out;
    for (const Database &d : m_databases) out << d.name;
    return out;
}

QStringList MongoWireServer::collectionNames(const QString &db) const {
    QStringList out;
    for (const Database &d : m_databases)
        if (d.name == db)
            for (const Collection &c : d.collections) out << c.name;
    return out;
}

int MongoWireServer::count(const QString &db, const QString &coll) const {
    for (const Database &d : m_databases)
        if (d.name == db)
            for (const Collection &c : d.collections)
                if (c.name == coll) return int(c.docs.size());
    return 0;
}

QString MongoWireServer::document(const QString &db, const QString &coll, int index) const {
    for (const Database &d : m_databases)
        if (d.name == db)
            for (const Collection &c : d.collections)
                if (c.name == coll && index < c.docs.size()) return jsonOf(Doc(c.docs[index]).get());
    return {};
}

QStringList MongoWireServer::commandNames() const {
    QStringList out;
    for (const Command &c : m_commands) out << c.name;
    return out;
}

void MongoWireServer::onReadable(QTcpSocket *socket) {
    Conn *conn = m_conns.value(socket);
    if (!conn) return;
    conn->buffer += socket->readAll();
    while (conn->buffer.size() >= 16) {
        const qint32 length = readInt32(conn->buffer.constData());
        if (length < 16 || length > 48 * 1024 * 1024) {
            socket->abort();
            return;
        }
        if (conn->buffer.size() < length) return;
        const QByteArray message = conn->buffer.left(length);
        conn->buffer.remove(0, length);
        const qint32 requestId = readInt32(message.constData() + 4);
        const qint32 opCode = readInt32(message.constData() + 12);
        const char *p = message.constData() + 16;
        const char *end = message.constData() + length;
        QByteArray command;
        QString db;
        if (opCode == kOpMsg) {
            const quint32 flags = quint32(readInt32(p));
            p += 4;
            if (flags & 1) end -= 4; // checksum
            Doc merged;
            QList<QPair<QByteArray, QList<QByteArray>>> sequences;
            while (p < end) {
                const char kind = *p++;
                if (kind == 0) {
                    const qint32 size = readInt32(p);
                    Doc body(QByteArray(p, size));
                    bson_concat(merged.get(), body.get());
                    p += size;
                } else {
                    const qint32 size = readInt32(p);
                    const char *seqEnd = p + size;
                    const char *q = p + 4;
                    const QByteArray id(q);
                    q += id.size() + 1;
                    QList<QByteArray> docs;
                    while (q < seqEnd) {
                        const qint32 ds = readInt32(q);
                        docs << QByteArray(q, ds);
                        q += ds;
                    }
                    sequences.append({id, docs});
                    p = seqEnd;
                }
            }
            for (const auto &seq : sequences) {
                bson_t arr;
                bson_append_array_begin(merged.get(), seq.first.constData(), -1, &arr);
                for (int i = 0; i < seq.second.size(); ++i) {
                    Doc d(seq.second[i]);
                    bson_append_document(&arr, QByteArray::number(i).constData(), -1, d.get());
                }
                bson_append_array_end(merged.get(), &arr);
            }
            command = merged.bytes();
            db = stringField(merged.get(), "$db");
        } else if (opCode == kOpQuery) {
            p += 4; // flags
            const QByteArray ns(p);
            p += ns.size() + 1 + 8; // name, skip, return
            const qint32 size = readInt32(p);
            Doc query(QByteArray(p, size));
            db = QString::fromUtf8(ns.left(ns.indexOf('.')));
            const QByteArray inner = subDocument(query.get(), "$query");
            command = inner.isEmpty() ? query.bytes() : inner;
        } else {
            socket->abort();
            return;
        }

        const QByteArray replyDoc = handle(*conn, command, db);
        QByteArray out;
        appendInt32(out, 0); // length, set below
        appendInt32(out, requestId + 1000000);
        appendInt32(out, requestId);
        if (opCode == kOpMsg) {
            appendInt32(out, kOpMsg);
            appendInt32(out, 0);
            out.append('\0');
            out.append(replyDoc);
        } else {
            appendInt32(out, kOpReply);
            appendInt32(out, 0);
            out.append(QByteArray(8, '\0'));
            appendInt32(out, 0);
            appendInt32(out, 1);
            out.append(replyDoc);
        }
        qToLittleEndian(qint32(out.size()), out.data());
        socket->write(out);
    }
}

QByteArray MongoWireServer::handle(Conn &conn, const QByteArray &commandBson, const QString &db) {
    Doc cmd(commandBson);
    bson_iter_t first;
    QString name;
    if (bson_iter_init(&first, cmd.get()) && bson_iter_next(&first)) name = QString::fromUtf8(bson_iter_key(&first));
    m_commands.append(Command{name, db, jsonOf(cmd.get())});
    const QString lower = name.toLower();

    Doc reply;
    bson_t *r = reply.get();
    try {
        if (lower == "hello" || lower == "ismaster") {
            BSON_APPEND_BOOL(r, "helloOk", true);
            BSON_APPEND_BOOL(r, "ismaster", true);
            BSON_APPEND_BOOL(r, "isWritablePrimary", true);
            BSON_APPEND_INT32(r, "maxBsonObjectSize", 16 * 1024 * 1024);
            BSON_APPEND_INT32(r, "maxMessageSizeBytes", 48000000);
            BSON_APPEND_INT32(r, "maxWriteBatchSize", 100000);
            BSON_APPEND_DATE_TIME(r, "localTime", QDateTime::currentMSecsSinceEpoch());
            BSON_APPEND_INT32(r, "connectionId", conn.connectionId);
            BSON_APPEND_INT32(r, "minWireVersion", 0);
            BSON_APPEND_INT32(r, "maxWireVersion", 13);
            BSON_APPEND_BOOL(r, "readOnly", false);
            if (!m_users.isEmpty() && !stringField(cmd.get(), "saslSupportedMechs").isEmpty()) {
                bson_t mechs;
                BSON_APPEND_ARRAY_BEGIN(r, "saslSupportedMechs", &mechs);
                BSON_APPEND_UTF8(&mechs, "0", "SCRAM-SHA-256");
                bson_append_array_end(r, &mechs);
            }
        } else if (lower == "saslstart") {
            if (stringField(cmd.get(), "mechanism") != "SCRAM-SHA-256")
                throw CommandError{334, "MechanismUnavailable", "Unsupported mechanism"};
            const QByteArray payload = payloadOf(cmd.get());
            // "n,," then the bare message
            const int second = payload.indexOf(',', payload.indexOf(',') + 1);
            conn.clientFirstBare = payload.mid(second + 1);
            const auto attrs = scramAttributes(conn.clientFirstBare);
            conn.user = QString::fromUtf8(attrs.value("n")).replace("=2C", ",").replace("=3D", "=");
            const QByteArray salt = saltOf(conn.user);
            conn.nonce = attrs.value("r") + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
            conn.serverFirst = "r=" + conn.nonce + ",s=" + salt.toBase64() + ",i=4096";
            const QByteArray opts = subDocument(cmd.get(), "options");
            conn.skipEmptyExchange = !opts.isEmpty() && boolField(Doc(opts).get(), "skipEmptyExchange");
            m_loginDatabases << db;
            BSON_APPEND_INT32(r, "conversationId", 1);
            BSON_APPEND_BOOL(r, "done", false);
            appendPayload(r, conn.serverFirst);
        } else if (lower == "saslcontinue") {
            const QByteArray payload = payloadOf(cmd.get());
            if (conn.awaitingEmpty) {
                conn.awaitingEmpty = false;
                BSON_APPEND_INT32(r, "conversationId", 1);
                BSON_APPEND_BOOL(r, "done", true);
                appendPayload(r, QByteArray());
            } else {
                const auto attrs = scramAttributes(payload);
                const QByteArray withoutProof = payload.left(payload.indexOf(",p="));
                const QByteArray authMessage = conn.clientFirstBare + ',' + conn.serverFirst + ',' + withoutProof;
                const QString password = m_users.value(conn.user);
                const QByteArray salted = saltedPassword(password.toUtf8(), saltOf(conn.user), 4096);
                const QByteArray clientKey = hmac(salted, "Client Key");
                const QByteArray signature = hmac(sha256(clientKey), authMessage);
                QByteArray proof = clientKey;
                for (int i = 0; i < proof.size(); ++i) proof[i] = char(proof[i] ^ signature[i]);
                if (!m_users.contains(conn.user) || attrs.value("r") != conn.nonce ||
                    QByteArray::fromBase64(attrs.value("p")) != proof)
                    throw CommandError{18, "AuthenticationFailed", "Authentication failed."};
                conn.authenticated = true;
                const QByteArray serverSignature = hmac(hmac(salted, "Server Key"), authMessage);
                BSON_APPEND_INT32(r, "conversationId", 1);
                BSON_APPEND_BOOL(r, "done", conn.skipEmptyExchange);
                conn.awaitingEmpty = !conn.skipEmptyExchange;
                appendPayload(r, "v=" + serverSignature.toBase64());
            }
        } else if (!m_users.isEmpty() && !conn.authenticated && lower != "endsessions") {
            throw CommandError{13, "Unauthorized", QStringLiteral("command %1 requires authentication").arg(name)};
        } else if (m_refused.contains(name) || m_refused.contains(name + u':' + stringField(cmd.get(), name.toUtf8().constData()))) {
            throw CommandError{13, "Unauthorized",
                               QStringLiteral("not authorized on %1 to execute command { %2: 1 }").arg(db, name)};
        } else if (lower == "ping" || lower == "endsessions" || lower == "killcursors" || lower == "buildinfo") {
        } else if (lower == "listdatabases") {
            bson_t arr;
            BSON_APPEND_ARRAY_BEGIN(r, "databases", &arr);
            for (int i = 0; i < m_databases.size(); ++i) {
                bson_t d;
                bson_append_document_begin(&arr, QByteArray::number(i).constData(), -1, &d);
                BSON_APPEND_UTF8(&d, "name", m_databases[i].name.toUtf8().constData());
                bson_append_document_end(&arr, &d);
            }
            bson_append_array_end(r, &arr);
        } else if (lower == "listcollections") {
            QList<QByteArray> docs;
            if (Database *d = database(db, false))
                for (const Collection &c : d->collections) {
                    Doc e;
                    BSON_APPEND_UTF8(e.get(), "name", c.name.toUtf8().constData());
                    BSON_APPEND_UTF8(e.get(), "type", "collection");
                    docs << e.bytes();
                }
            appendCursor(r, db + ".$cmd.listCollections", docs);
        } else if (lower == "find" || lower == "aggregate") {
            const QString collName = stringField(cmd.get(), name.toUtf8().constData());
            QList<QByteArray> docs;
            if (Collection *c = collection(db, collName, false)) docs = c->docs;
            auto filterBy = [](const QList<QByteArray> &in, const QByteArray &filter) {
                QList<QByteArray> out;
                for (const QByteArray &d : in)
                    if (matches(d, filter)) out << d;
                return out;
            };
            auto window = [](QList<QByteArray> in, qint64 skip, qint64 limit) {
                in = in.mid(qMin<qint64>(skip, in.size()));
                if (limit > 0 && in.size() > limit) in = in.mid(0, limit);
                return in;
            };
            if (lower == "find") {
                docs = filterBy(docs, subDocument(cmd.get(), "filter"));
                docs = window(docs, intField(cmd.get(), "skip"), qAbs(intField(cmd.get(), "limit")));
            } else {
                for (const QByteArray &stageRaw : documentsIn(subDocument(cmd.get(), "pipeline"))) {
                    Doc stage(stageRaw);
                    bson_iter_t s;
                    bson_iter_init(&s, stage.get());
                    bson_iter_next(&s);
                    const QString op = QString::fromUtf8(bson_iter_key(&s));
                    if (op == "$match")
                        docs = filterBy(docs, subDocument(stage.get(), "$match"));
                    else if (op == "$skip")
                        docs = window(docs, bson_iter_as_int64(&s), 0);
                    else if (op == "$limit")
                        docs = window(docs, 0, bson_iter_as_int64(&s));
                    else
                        throw CommandError{40324, "Location40324", "Unrecognized pipeline stage name: '" + op + "'"};
                }
            }
            appendCursor(r, db + '.' + collName, docs);
        } else if (lower == "insert") {
            Collection *c = collection(db, stringField(cmd.get(), "insert"), true);
            const QList<QByteArray> docs = documentsIn(subDocument(cmd.get(), "documents"));
            // A document whose _id is taken is refused with the server's duplicate-key error.
            Doc errors;
            int inserted = 0, refused = 0;
            for (qsizetype i = 0; i < docs.size(); ++i) {
                const QByteArray d = withId(docs[i]);
                const QByteArray key = idKey(d);
                const bool taken = std::any_of(c->docs.begin(), c->docs.end(), [&](const QByteArray &o) { return idKey(o) == key; });
                if (!taken) {
                    c->docs << d;
                    ++inserted;
                    continue;
                }
                bson_t e;
                const QByteArray index = QByteArray::number(refused++);
                bson_append_document_begin(errors.get(), index.constData(), int(index.size()), &e);
                BSON_APPEND_INT32(&e, "index", int(i));
                BSON_APPEND_INT32(&e, "code", 11000);
                BSON_APPEND_UTF8(&e, "errmsg", "E11000 duplicate key error collection: _id");
                bson_append_document_end(errors.get(), &e);
            }
            BSON_APPEND_INT32(r, "n", inserted);
            if (refused > 0) BSON_APPEND_ARRAY(r, "writeErrors", errors.get());
        } else if (lower == "update") {
            Collection *c = collection(db, stringField(cmd.get(), "update"), false);
            int matched = 0, modified = 0;
            for (const QByteArray &u : documentsIn(subDocument(cmd.get(), "updates"))) {
                Doc spec(u);
                const QByteArray q = subDocument(spec.get(), "q");
                const QByteArray change = subDocument(spec.get(), "u");
                const QByteArray set = subDocument(Doc(change).get(), "$set");
                if (!c) break;
                for (QByteArray &d : c->docs) {
                    if (!matches(d, q)) continue;
                    ++matched;
                    bool changed = false;
                    if (!set.isEmpty()) {
                        d = applySet(d, set, &changed);
                    } else {
                        changed = true;
                        d = withId(change);
                    }
                    if (changed) ++modified;
                    if (!boolField(spec.get(), "multi")) break;
                }
            }
            BSON_APPEND_INT32(r, "n", matched);
            BSON_APPEND_INT32(r, "nModified", modified);
        } else if (lower == "delete") {
            Collection *c = collection(db, stringField(cmd.get(), "delete"), false);
            int deleted = 0;
            for (const QByteArray &spec : documentsIn(subDocument(cmd.get(), "deletes"))) {
                Doc s(spec);
                const QByteArray q = subDocument(s.get(), "q");
                const qint64 limit = intField(s.get(), "limit");
                if (!c) break;
                for (int i = 0; i < c->docs.size();) {
                    if (matches(c->docs[i], q)) {
                        c->docs.removeAt(i);
                        ++deleted;
                        if (limit == 1) break;
                    } else {
                        ++i;
                    }
                }
            }
            BSON_APPEND_INT32(r, "n", deleted);
        } else if (lower == "create") {
            const QString collName = stringField(cmd.get(), "create");
            if (collection(db, collName, false))
                throw CommandError{48, "NamespaceExists", QStringLiteral("Collection %1.%2 already exists.").arg(db, collName)};
            collection(db, collName, true);
        } else if (lower == "dropdatabase") {
            for (int i = 0; i < m_databases.size(); ++i)
                if (m_databases[i].name == db) m_databases.removeAt(i--);
            BSON_APPEND_UTF8(r, "dropped", db.toUtf8().constData());
        } else {
            throw CommandError{59, "CommandNotFound", QStringLiteral("no such command: '%1'").arg(name)};
        }
        BSON_APPEND_DOUBLE(r, "ok", 1.0);
    } catch (const CommandError &e) {
        Doc err;
        BSON_APPEND_DOUBLE(err.get(), "ok", 0.0);
        BSON_APPEND_UTF8(err.get(), "errmsg", e.message.toUtf8().constData());
        BSON_APPEND_INT32(err.get(), "code", e.code);
        BSON_APPEND_UTF8(err.get(), "codeName", e.codeName.toUtf8().constData());
        return err.bytes();
    } catch (const std::exception &e) {
        Doc err;
        BSON_APPEND_DOUBLE(err.get(), "ok", 0.0);
        BSON_APPEND_UTF8(err.get(), "errmsg", e.what());
        BSON_APPEND_INT32(err.get(), "code", 2);
        return err.bytes();
    }
    return reply.bytes();
}

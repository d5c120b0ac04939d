#pragma once
// The MongoDB client (libmongoc, libbson) behind a small interface: its code is the module
// "wrenfold_mongodb" (plugins/mongodb), loaded the first time a MongoDB connection is made, so
// the application library does not link libmongoc and start-up maps none of it.
//
// A connection is used by one thread at a time (the session's worker) and answers
// synchronously. Every failure throws AppException with the driver's own text, which can
// carry the address and the password: callers scrub it before showing it.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <memory>
#include <string>

#include "core/utils/row.h"

struct MongoConnectOptions {
    QString uri;          // mongodb://..., credentials percent-encoded
    QString database;     // pinged to open the connection (server selection and the login)
    int timeoutMs = 10000; // server selection and connect
    int socketTimeoutMs = 0; // 0: the driver's own
    QString appName;      // empty: none
};

class MongoConnection {
public:
    virtual ~MongoConnection() = default;

    // listDatabases (names only) on admin.
    virtual QStringList databaseNames() = 0;
    // The collections' names (names only), in the server's order.
    virtual QStringList collectionNames(const QString &database) = 0;
    // The top-level fields of the first document and their kinds ("String", "int", "ObjectId",
    // ...); empty for an empty collection.
    virtual QList<QPair<QString, QString>> firstDocumentFields(const QString &database, const QString &collection) = 0;
    // Documents as rows: top-level values as text (object ids in hexadecimal, dates in
    // ISO-8601), embedded documents and arrays as JSON text, null as a null value.
    // `filterJson` is a JSON object ("{}": every document); a negative skip sends none, a limit
    // of 0 is no limit.
    virtual Rows find(const QString &database, const QString &collection, const std::string &filterJson, qint64 skip,
                      qint64 limit) = 0;
    // `pipelineJson` is a JSON array of stage objects.
    virtual Rows aggregate(const QString &database, const QString &collection, const std::string &pipelineJson) = 0;
    // The counts the server reports (inserted, modified, deleted). A where with "_id" selects
    // that one object id (refused when it is not 24 hexadecimal digits); otherwise every entry
    // must hold. Values keep their kinds: text stays text, numbers stay numbers.
    virtual qint64 insertOne(const QString &database, const QString &collection, const Row &values) = 0;
    virtual qint64 updateOne(const QString &database, const QString &collection, const Row &where, const Row &changes) = 0;
    virtual qint64 deleteOne(const QString &database, const QString &collection, const Row &where) = 0;
    virtual void createCollection(const QString &database, const QString &collection) = 0;
    virtual void dropDatabase(const QString &database) = 0;
};

// What the module exports.
class MongoDriver {
public:
    virtual ~MongoDriver() = default;
    // Opens a client and pings options.database; throws when either fails.
    virtual std::unique_ptr<MongoConnection> connect(const MongoConnectOptions &options) = 0;
};
#define WF_MONGO_DRIVER_IID "org.wrenfold.MongoDriver/1"
Q_DECLARE_INTERFACE(MongoDriver, WF_MONGO_DRIVER_IID)

namespace MongoDrivers {
// The module's driver, loaded now when it is not yet; throws AppException with the reason when
// it cannot be loaded.
MongoDriver &driver();
} // namespace MongoDrivers

#pragma once
// BaseSession over MongoDB: databases are databases, collections are tables,
// documents are rows, the top-level fields of one sample document are the columns. The query
// editor takes two shell-style statements, db.<collection>.find({...}) and
// db.<collection>.aggregate([...]), with JSON arguments.
//
// One client connection per session, on the session's worker thread. Moving to another
// database only changes which database the next operation addresses; the connection stays,
// so an operation of another screen sharing the pooled session is never cut off. The client
// itself (libmongoc) is the module MongoDrivers loads on the first connect (mongodb_driver.h).
#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>

#include "domain/services/db/base_session.h"
#include "domain/services/ssh/session_tunnel.h"

class MongoConnection;

class MongoDBSession : public BaseSession {
public:
    MongoDBSession();
    ~MongoDBSession() override;

    // The connect limit in milliseconds (10 s); read when connect runs.
    void setConnectTimeoutMs(int ms) { m_connectTimeoutMs = ms; }

    SqlDialect dialect() const override { return SqlDialect::noSql; }
    SessionCapabilities capabilities() const override { return {}; }

    QFuture<void> connect(const ConnectionProfile &profile) override;
    QFuture<void> dispose() override;

    QFuture<QStringList> getDatabases() override;
    QFuture<Rows> getTables(const QString &database) override;
    QFuture<Rows> getTableSchema(const QString &database, const QString &collection) override;
    QFuture<Rows> getTableIndexes(const QString &database, const QString &collection) override;
    QFuture<Rows> getForeignKeys(const QString &database, const QString &collection) override;
    QFuture<Rows> getTableData(const QString &database, const QString &collection, int limit,
                               const TableDataOptions &options = {}) override;
    QFuture<Rows> queryData(const QString &sql) override;
    QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &database = std::nullopt) override;
    QFuture<qint64> insertRow(const QString &database, const QString &collection, const Row &values) override;
    QFuture<qint64> updateRow(const QString &database, const QString &collection, const Row &where, const Row &changes) override;
    QFuture<qint64> deleteRow(const QString &database, const QString &collection, const Row &where) override;
    QFuture<void> createDatabase(const QString &name, const QString &charset = QStringLiteral("utf8mb4"),
                                 const QString &collation = QString()) override;
    QFuture<void> dropDatabase(const QString &name) override;

    // The database operations address now; empty before connect.
    QString currentDatabase() const;
    // The port the client dials: the profile's, or the tunnel listener's. 0 before connect.
    int connectedPort() const { return m_dbPort.load(); }

    // "mongodb://host:port/db" without a user name; with one, "user:password@" percent-encoded
    // and "?authSource=admin": the login is always checked against the admin database.
    static QString buildUri(const QString &username, const QString &password, const QString &host, int port,
                            const QString &database);

    // Messages of the query editor.
    static QString notConnectedInfo();
    static QString usageHint();

private:
    void moveTo(const QString &database);
    QString current() const;
    QString scrub(const QString &text) const;
    // Runs a driver call, its failure text scrubbed of the password.
    template <typename F> auto scrubbed(F call) const;

    std::unique_ptr<MongoConnection> m_client; // worker thread only
    QString m_password;                   // worker thread only, to keep it out of messages
    mutable QMutex m_mutex;
    QString m_current;
    QString m_profileDb;
    std::atomic<int> m_dbPort{0};
    std::atomic<int> m_connectTimeoutMs{10000};

    SessionTunnel m_tunnel;
};

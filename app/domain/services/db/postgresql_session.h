#pragma once
// BaseSession over the PostgreSQL protocol (libpq) for PostgreSQL, CockroachDB and Supabase.
//
// Two modes, fixed at connect:
// - browse-all (the profile names no database): the main connection goes to "postgres",
//   getDatabases lists the server's databases, and each operation that names a database runs
//   on a connection to that database, opened at first use and kept; tables are "schema.table".
// - single database: the main connection goes to the profile's database, getDatabases lists
//   its schemas, and the database argument of the other operations is a schema.
//
// Every libpq call runs on the session's worker thread, statements in call order. Statements
// go out one at a time with the extended protocol (a text with two statements fails), values
// as bound parameters. With useSsh every connection goes through the loopback tunnel.
#include <QHash>
#include <QString>
#include <atomic>
#include <memory>
#include <utility>

#include "domain/services/db/base_session.h"
#include "domain/services/ssh/session_tunnel.h"

class PgConnection;
struct PgStopSlot;

class PostgreSQLSession : public BaseSession {
public:
    PostgreSQLSession();
    ~PostgreSQLSession() override;

    // Limits in seconds, read when connect runs (set them before): opening the main
    // connection (10), opening a per-database connection (8), one statement (300).
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    void setDatabaseConnectTimeout(int seconds) { m_databaseConnectTimeout = seconds; }
    void setStatementTimeout(int seconds) override { m_statementTimeout = seconds; }

    SqlDialect dialect() const override { return SqlDialect::postgreSql; }
    SessionCapabilities capabilities() const override;

    QFuture<void> connect(const ConnectionProfile &profile) override;
    QFuture<void> dispose() override;

    QFuture<QStringList> getDatabases() override;
    QFuture<Rows> getTables(const QString &database) override;
    QFuture<Rows> getViews(const QString &database) override;
    QFuture<Rows> getTableSchema(const QString &database, const QString &table) override;
    QFuture<Rows> getTableIndexes(const QString &database, const QString &table) override;
    QFuture<Rows> getForeignKeys(const QString &database, const QString &table) override;
    QFuture<QString> getTableComment(const QString &database, const QString &table) override;
    QFuture<Rows> getTriggers(const QString &database, const QString &table) override;
    QFuture<Rows> getAllTriggers(const QString &database) override;
    QFuture<Rows> getFunctions(const QString &database) override;

    QFuture<Rows> getTableData(const QString &database, const QString &table, int limit,
                               const TableDataOptions &options = {}) override;
    QFuture<Rows> queryData(const QString &sql) override;
    QFuture<CappedRows> queryDataCapped(const QString &sql, int keep) override;
    QFuture<Rows> queryDataIn(const QString &database, const QString &sql) override;
    QFuture<Rows> queryDataTyped(const QString &sql, const std::optional<QString> &database,
                                 std::shared_ptr<ColumnTypes> types) override;
    QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &database = std::nullopt) override;
    QFuture<qint64> insertRow(const QString &database, const QString &table, const Row &values) override;
    QFuture<qint64> updateRow(const QString &database, const QString &table, const Row &where, const Row &changes) override;
    QFuture<qint64> deleteRow(const QString &database, const QString &table, const Row &where) override;
    QFuture<void> createDatabase(const QString &name, const QString &charset = QStringLiteral("utf8mb4"),
                                 const QString &collation = QString()) override;
    QFuture<void> dropDatabase(const QString &name) override;
    // By COPY (sql) TO STDOUT on a connection of its own to the main database, with the
    // session's output settings (time zone, date style, search path, ...).
    std::unique_ptr<RowStream> openRowStream(const QString &sql) override;

    // Fixed at connect; false before.
    bool isBrowseAll() const { return m_browseAll; }
    // The port the connections dial: the profile's, or the tunnel listener's. 0 before connect.
    int connectedPort() const { return m_connectedPort; }
    // Per-database connections currently cached (browse-all mode).
    int cachedDatabaseCount() const { return m_cachedCount; }

    // "schema.table" -> {schema, table}; a name without "." (or starting with it) is in "public".
    static std::pair<QString, QString> parsePgTable(const QString &name);
    // Text forms of date-time values, public for tests. date and timestamp: the wall-clock
    // value written "2024-01-31 10:20:30.000Z" (microseconds added when not zero);
    // timestamptz: the same instant in UTC. Texts in another form pass unchanged.
    static QString dateTimeText(const QByteArray &serverText, bool withZone);
    // The columns of an index definition: the text inside the parentheses that follow the
    // first "(", up to the matching ")".
    static QString indexColumns(const QString &indexDefinition);

protected:
    void executeScriptStatement(const QString &sql, const std::optional<QString> &database) override;
    // PQcancel on the connection whose statement is in flight.
    bool stopRunningStatement() override;
    bool bulkStatementsSupported() const override { return true; }
    std::unique_ptr<BulkStatements> makeBulkStatements() override;

private:
    struct Params;
    // The connection a database-named operation runs on: in browse-all mode the cached or a
    // newly opened per-database connection (null when it cannot be opened), otherwise main.
    PgConnection *forDatabase(const QString &database);
    // forDatabase, falling back to the main connection.
    PgConnection *forDatabaseOrMain(const QString &database);
    // The database's connection in browse-all mode (main otherwise); throws when it cannot open.
    PgConnection *requireDatabase(const QString &database);
    PgConnection *main();
    // Schema and table of an operation: parsePgTable in browse-all mode, else database + table.
    std::pair<QString, QString> schemaAndTable(const QString &database, const QString &table) const;
    void closeAll();

    std::unique_ptr<PgConnection> m_main;                       // worker thread only
    QHash<QString, std::shared_ptr<PgConnection>> m_byDatabase; // worker thread only
    std::unique_ptr<Params> m_params;                           // worker thread only
    std::shared_ptr<PgStopSlot> m_stopSlot;                     // the statement in flight, for stopRunningStatement
    std::atomic<bool> m_browseAll{false};
    std::atomic<bool> m_closing{false};
    std::atomic<int> m_connectedPort{0};
    std::atomic<int> m_cachedCount{0};
    std::atomic<int> m_connectTimeout{10};
    std::atomic<int> m_databaseConnectTimeout{8};
    std::atomic<int> m_statementTimeout{300};
    SessionTunnel m_tunnel;
};

#pragma once
// BaseSession over the MySQL client/server protocol (libmariadb): MySQL, MariaDB and every
// engine name without a session class of its own. One connection per session; every
// library call runs on the session's worker thread, statements in call order. With useSsh
// the connection goes through a loopback tunnel over an SSH client kept in the session.
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

#include "domain/services/db/base_session.h"
#include "domain/services/ssh/session_tunnel.h"

struct st_mysql;

class DatabaseSession : public BaseSession {
public:
    DatabaseSession() = default;
    ~DatabaseSession() override;

    // Limits in seconds. connect: the TCP connection, then again the handshake. statement:
    // the wait for an answer to begin, and for each further piece of it. Read when connect
    // runs; set them before.
    void setConnectTimeout(int seconds) { m_connectTimeout = seconds; }
    void setStatementTimeout(int seconds) override { m_statementTimeout = seconds; }
    int statementTimeout() const { return m_statementTimeout; }

    SqlDialect dialect() const override { return SqlDialect::mySql; }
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
    QFuture<Rows> getEvents(const QString &database) override;

    QFuture<Rows> getTableData(const QString &database, const QString &table, int limit,
                               const TableDataOptions &options = {}) override;
    QFuture<Rows> queryData(const QString &sql) override;
    QFuture<CappedRows> queryDataCapped(const QString &sql, int keep) override;
    QFuture<Rows> queryDataTyped(const QString &sql, const std::optional<QString> &database,
                                 std::shared_ptr<ColumnTypes> types) override;
    QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &database = std::nullopt) override;
    QFuture<qint64> insertRow(const QString &database, const QString &table, const Row &values) override;
    QFuture<qint64> updateRow(const QString &database, const QString &table, const Row &where, const Row &changes) override;
    QFuture<qint64> deleteRow(const QString &database, const QString &table, const Row &where) override;
    QFuture<void> createDatabase(const QString &name, const QString &charset = QStringLiteral("utf8mb4"),
                                 const QString &collation = QString()) override;
    QFuture<void> dropDatabase(const QString &name) override;
    // On a connection of its own in the session's time zone, read with mysql_use_result.
    std::unique_ptr<RowStream> openRowStream(const QString &sql) override;

    // The port the engine connection dials: the profile's, or the tunnel listener's. 0 before
    // connect.
    int connectedPort() const { return m_connectedPort; }

    // Text forms of result values, public for tests. Each takes the server's text form.
    // DATETIME, TIMESTAMP, DATE: "2024-01-31 10:20:30.000" (microseconds added when not
    // zero), a wall-clock value the server reads back as the same value.
    static QString dateTimeText(const QByteArray &serverText);
    // TIME as a duration: "8:05:00.000000".
    static QString timeText(const QByteArray &serverText);
    // BIT: the bytes as one big-endian unsigned number.
    static QString bitText(const QByteArray &bytes);

protected:
    void executeScriptStatement(const QString &sql, const std::optional<QString> &database) override;
    // KILL QUERY of the connection's thread over a short second connection.
    bool stopRunningStatement() override;
    bool bulkStatementsSupported() const override { return true; }
    std::unique_ptr<BulkStatements> makeBulkStatements() override;

private:
    struct Target {
        QString host;
        int port = 0;
        QString user;
        QString password;
    };
    struct Result;
    enum class ValueMode { rows, catalogue };

    st_mysql *open(const Target &target) const;
    static st_mysql *open(const Target &target, unsigned int connectTimeout, unsigned int statementTimeout);
    // KILL QUERY of a connection's thread over a short second connection to the target.
    static bool killQuery(const Target &target, unsigned long thread);
    // What stopRunningStatement needs of the connection in use: where it goes and its thread.
    void remember(st_mysql *connection);
    // The connection, reopened first when an earlier time-out closed it; null when none.
    st_mysql *connection();
    bool hasConnection() const;
    // keep >= 0: rows of the first result after the keep-th are counted, not built.
    Result run(const QString &sql, ValueMode mode, qint64 keep = -1);
    Rows catalogue(const QString &sql);
    // A listing of objects the server may refuse to show (rights, old versions): none then.
    // `sql` is built on the worker, where the connection's quoting rules are known.
    QFuture<Rows> listingOrNone(std::function<QString()> sql, std::function<Row(const Row &)> shape);
    [[noreturn]] void fail(qint64 elapsedMs);
    // The bulk runner's two ways: one statement at a time, as queryData sends it, and row
    // statements in one transaction, many to a multi-statement packet.
    QStringList runEach(const QStringList &statements, qsizetype from, QStringList &errors);
    QStringList runGrouped(const QStringList &statements);
    bool isInnoDb(const QString &table);
    friend class MySqlBulkStatements;
    // L(x) for the current connection: the server's escaping rules (NO_BACKSLASH_ESCAPES).
    QString lit(const QVariant &value);
    QString conditions(const Row &where);

    st_mysql *m_mysql = nullptr;  // worker thread only
    Target m_target;              // worker thread only
    bool m_reopenPending = false; // worker thread only
    std::atomic<int> m_connectTimeout{10};
    std::atomic<int> m_statementTimeout{10};
    std::atomic<int> m_connectedPort{0};
    std::mutex m_killMutex;
    Target m_killTarget;          // guarded by m_killMutex
    unsigned long m_killThread = 0; // guarded by m_killMutex; 0 when not connected
    SessionTunnel m_tunnel;
};

#pragma once
// BaseSession over one SQLite file (the profile's host is the file path). Every statement
// runs on the session's own worker thread, so a long statement never freezes the window.
#include <QString>
#include <mutex>

#include "domain/services/db/base_session.h"

struct sqlite3;

class SQLiteSession : public BaseSession {
public:
    SQLiteSession() = default;
    ~SQLiteSession() override;

    SqlDialect dialect() const override { return SqlDialect::sqlite; }
    SessionCapabilities capabilities() const override;

    QFuture<void> connect(const ConnectionProfile &profile) override;
    QFuture<void> dispose() override;

    QFuture<QStringList> getDatabases() override;
    QFuture<Rows> getTables(const QString &database) override;
    QFuture<Rows> getViews(const QString &database) override;
    QFuture<Rows> getAllTriggers(const QString &database) override;
    QFuture<Rows> getTriggers(const QString &database, const QString &table) override;
    QFuture<Rows> getTableSchema(const QString &database, const QString &table) override;
    QFuture<Rows> getTableIndexes(const QString &database, const QString &table) override;
    QFuture<Rows> getForeignKeys(const QString &database, const QString &table) override;
    QFuture<Rows> getTableData(const QString &database, const QString &table, int limit,
                               const TableDataOptions &options = {}) override;
    QFuture<Rows> queryData(const QString &sql) override;
    QFuture<CappedRows> queryDataCapped(const QString &sql, int keep) override;
    QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &database = std::nullopt) override;
    QFuture<qint64> insertRow(const QString &database, const QString &table, const Row &values) override;
    QFuture<qint64> updateRow(const QString &database, const QString &table, const Row &where, const Row &changes) override;
    QFuture<qint64> deleteRow(const QString &database, const QString &table, const Row &where) override;
    QFuture<void> createDatabase(const QString &name, const QString &charset = QStringLiteral("utf8mb4"),
                                 const QString &collation = QString()) override;
    QFuture<void> dropDatabase(const QString &name) override;

    // Text form of a REAL as rows deliver it: the shortest form that reads back to the same
    // double, with ".0" when it is integral.
    static QString realText(double value);
    // realText into buf (at least 32 bytes, not terminated); answers the length.
    static int realChars(double value, char *buf);

protected:
    void executeScriptStatement(const QString &sql, const std::optional<QString> &database) override;
    // sqlite3_interrupt of the connection.
    bool stopRunningStatement() override;
    bool bulkStatementsSupported() const override { return true; }
    std::unique_ptr<BulkStatements> makeBulkStatements() override;

private:
    // Runs one query (with positional text/blob/null parameters) and reads its rows; throws the
    // library's error text.
    Rows query(const QString &sql, const QList<QVariant> &params = {});
    // keep >= 0: rows after the keep-th are stepped over and counted in *total.
    Rows query(const QString &sql, qint64 keep, qint64 *total);
    // Runs a statement with parameters; answers the changed-row count.
    qint64 execute(const QString &sql, const QList<QVariant> &params = {});
    qint64 changeRow(const QString &sql, const QList<QVariant> &params, bool wantRowId);
    bool returnsRows(const QString &sql);
    // One statement as queryData runs it (rows dropped); throws queryData's failure.
    void runAsQuery(const QString &sql);
    QStringList bulkRun(const QStringList &statements, bool grouped);
    // Whether a table or trigger of the schema may answer a conflict with FAIL, which keeps the
    // rows a many-row INSERT wrote before the refused one.
    bool schemaMentionsFail();
    friend class SqliteBulkStatements;

    sqlite3 *m_db = nullptr; // touched only on the worker thread (and in the destructor)
    QString m_path;
};

#pragma once
// The one asynchronous interface through which every database tool talks to a database.
// Each engine class implements it in a file of its own and registers itself with
// SessionFactory; the pool shares connected sessions between tools.
//
// Contract for implementations:
// - A session starts unconnected (SessionState::created). In that state, and after dispose,
//   listing operations answer an empty list, getTableComment the empty text, row operations
//   0, and executeRawSql / createDatabase / dropDatabase fail with the not-connected
//   messages below. Operations after dispose must never touch freed library handles: the
//   pool may dispose a session that a holder still calls.
// - connect is called once, by whoever created the session. A session never reconnects.
//   The class keeps state() current: setState(connected) when connect completes,
//   setState(disposed) in dispose.
// - Blocking client libraries run on the session's SerialWorker (runBlocking); never on the
//   caller's thread. Jobs must not own the session (no shared_ptr to it inside a job): the
//   last owner lets go on the UI thread and the destructor waits for the worker. Callers
//   likewise continue with .then(context, ...) and never keep a session or lease alive only
//   inside a continuation without context (it may end on the session's own worker thread).
// - Overrides that restate default arguments restate the same values, never others.
// - Failures: AppException for the session's own checks (text "Exception: " + message),
//   UnsupportedOperation for what the engine cannot do, otherwise the client library's own
//   error text, unchanged, carried in an AppException.
// - getViews, getFunctions, getAllTriggers and getEvents answer an empty list when their
//   statement fails; every other operation lets the failure reach the caller.
// - Identity: dialect() and capabilities() are decided by the class (PostgreSQL's browse-all
//   mode once connected); callers never test a session's class or its profile's engine text.
// - Scripts: runScript runs a list of statements as one job on the worker, so no other call on
//   the session (another tab's, say) runs between them. Where the class has transactional DDL
//   the job sends BEGIN, the statements and COMMIT, and on a failure ROLLBACK; elsewhere it
//   sends the statements in order and, on a failure, the restore statements of those already
//   run, newest first. A failing statement is reported in the outcome (its index, its text and
//   the engine's error), not as a failure of the future; the future fails only when the script
//   could not start (not connected, BEGIN refused) and with UnsupportedOperation for classes
//   that take no SQL. Each SQL class provides the blocking hook executeScriptStatement (one
//   statement on the connection of the database: in PostgreSQL's browse-all mode that
//   database's own connection).
// - Stopping a statement: startStatement sends one statement like queryData (queryDataIn) and
//   hands back a ticket; cancelStatement(ticket) stops that statement from beside the worker
//   (which is blocked in it), never on it, and never touches another caller's statement: a
//   statement still queued is not sent at all, one that already ended is left alone, and one
//   running is stopped by the class's stopRunningStatement (PostgreSQL PQcancel, MySQL KILL
//   QUERY over a short second connection, SQLite sqlite3_interrupt). The statement's own
//   future then fails with the engine's text. The answer is false only when a running
//   statement could not be stopped; the connection may then be busy or out of step, and a
//   pooled session should be evicted. Classes that run no statement on their worker answer
//   true (nothing to stop); the others keep stopRunningStatement's false until they can.
#include <QFuture>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/row.h"
#include "domain/services/db/sql_dialect.h"

class ConnectionProfile;
class RowStream;

enum class SessionState { created, connected, disposed };

// What a session can do, as far as the screens need to know; decided by its class.
struct SessionCapabilities {
    // The query editor applies: every class but MongoDB's, whose statements are shell calls
    // rather than text the editor writes.
    bool queryEditor = false;
    // PostgreSQL without a database in its profile: getDatabases lists the server's databases
    // and tables come as "schema.table". Known once connected.
    bool browsesAllDatabases = false;
    // DDL inside a transaction is undone by ROLLBACK (runScript runs in one transaction).
    bool transactionalDdl = false;
    bool events = false; // getEvents lists scheduled events
};

// One statement of runScript. `restore` puts back what `sql` removed (a dropped index, a
// trigger), for engines whose DDL cannot be rolled back; empty when there is nothing to undo.
struct ScriptStatement {
    QString sql;
    QString restore;
};

// How a script ended. When a statement failed, the statements after it did not run.
struct ScriptOutcome {
    std::optional<int> failedIndex; // the failing statement; the script's size when COMMIT failed
    QString failedStatement;        // its text ("COMMIT" when COMMIT failed)
    QString error;                  // the engine's error, as displayMessage gives it
    bool rolledBack = false;        // transactional: ROLLBACK went through, nothing of the script remains
    QStringList restored;           // restore statements that ran, newest first
    QStringList failedRestores;     // restore statements that failed, newest first
    bool ok() const { return !failedIndex.has_value(); }
};

// The named arguments of getTableData.
struct TableDataOptions {
    int offset = 0;
    QString whereClause;   // inserted as written after " WHERE " when not empty
    QString orderByColumn; // ORDER BY this column when not empty
    bool orderAsc = true;
};

// Keys of the catalogue rows. Every key a class writes is always present; a value the
// engine does not supply becomes the default named next to it.
namespace catalog {

// getTables: one row per table.
struct TableRow {
    static constexpr QLatin1String name{"name"}; // PostgreSQL browse-all: "schema.table"
    static constexpr QLatin1String rows{"rows"}; // decimal text, or noCount
    static constexpr QLatin1String size{"size"}; // BaseSession::formatBytes; absent from SQLite rows
    static constexpr QLatin1String noCount{"-"};
    // "1" when rows is the engine's estimate (InnoDB's table status, PostgreSQL's statistics),
    // which can be far off (0 after a restart); absent when the count is exact or missing.
    static constexpr QLatin1String estimated{"estimated"};
    // The count as a list shows it: "≈ 3503" for an estimate, else rows as it is ("0" when
    // the row has none).
    static QString countText(const Row &row);
};

// getViews (SQLite rows carry only name). Defaults: empty text.
struct ViewRow {
    static constexpr QLatin1String name{"name"};
    static constexpr QLatin1String definition{"definition"};
};

// getFunctions (PostgreSQL rows carry only name and type). Defaults: empty text, type "FUNCTION".
struct RoutineRow {
    static constexpr QLatin1String name{"name"};
    static constexpr QLatin1String type{"type"};
    static constexpr QLatin1String definition{"definition"};
    static constexpr QLatin1String returns{"returns"};
    static constexpr QLatin1String defaultType{"FUNCTION"};
};

// getTriggers, the triggers of one table. Defaults: empty text. PostgreSQL rows have no Table;
// SQLite rows have Event and Timing empty and the whole CREATE TRIGGER text in Statement.
struct TableTriggerRow {
    static constexpr QLatin1String Trigger{"Trigger"};
    static constexpr QLatin1String Event{"Event"}; // PostgreSQL joins several by ", "
    static constexpr QLatin1String Table{"Table"};
    static constexpr QLatin1String Statement{"Statement"};
    static constexpr QLatin1String Timing{"Timing"};
};

// getAllTriggers, all triggers of a database. Defaults: empty text.
struct DatabaseTriggerRow {
    static constexpr QLatin1String name{"name"};
    static constexpr QLatin1String event{"event"};
    static constexpr QLatin1String table{"table"};
    static constexpr QLatin1String timing{"timing"};
    static constexpr QLatin1String statement{"statement"}; // where the engine supplies it
};

// getEvents, scheduled events. Defaults: empty text.
struct EventRow {
    static constexpr QLatin1String name{"name"};
    static constexpr QLatin1String type{"type"};     // ONE TIME or RECURRING
    static constexpr QLatin1String status{"status"}; // ENABLED, DISABLED, ...
    static constexpr QLatin1String lastRun{"lastRun"};
};

// getTableSchema, one row per column in column order. Sessions never write column_default.
struct ColumnRow {
    static constexpr QLatin1String Field{"Field"};
    static constexpr QLatin1String Type{"Type"};
    static constexpr QLatin1String Null{"Null"};       // "YES" or "NO"
    static constexpr QLatin1String Key{"Key"};         // "PRI"; MySQL also UNI, MUL; else empty
    static constexpr QLatin1String Default{"Default"}; // empty also when there is none
    static constexpr QLatin1String Extra{"Extra"};     // MySQL only
    // PostgreSQL, SQLite and MongoDB also write the information-schema twins.
    static constexpr QLatin1String column_name{"column_name"};
    static constexpr QLatin1String data_type{"data_type"};
    static constexpr QLatin1String is_nullable{"is_nullable"};
    static constexpr QLatin1String column_key{"column_key"};

    static constexpr QLatin1String defaultField{"-"};
    static constexpr QLatin1String defaultType{"-"};
    static constexpr QLatin1String defaultSqliteType{"TEXT"};
    static constexpr QLatin1String defaultNull{"YES"};
    static constexpr QLatin1String yes{"YES"};
    static constexpr QLatin1String no{"NO"};
    static constexpr QLatin1String primaryKey{"PRI"};
};

// getTableIndexes, one row per index.
struct IndexRow {
    static constexpr QLatin1String Key_name{"Key_name"};     // "PRIMARY" for the MySQL primary key
    static constexpr QLatin1String Fields{"Fields"};         // indexed columns joined by ", "
    static constexpr QLatin1String Non_unique{"Non_unique"}; // "0" unique, "1" otherwise
    static constexpr QLatin1String Index_type{"Index_type"};
    static constexpr QLatin1String Comment{"Comment"};
    static constexpr QLatin1String defaultIndexType{"BTREE"};
    static constexpr QLatin1String unique{"0"};
    static constexpr QLatin1String notUnique{"1"};
};

// getForeignKeys. MySQL: one row per constraint, columns joined by ", "; PostgreSQL and
// SQLite: one row per column pair.
struct ForeignKeyRow {
    static constexpr QLatin1String fk_name{"fk_name"};
    static constexpr QLatin1String column_name{"column_name"};
    static constexpr QLatin1String ref_table{"ref_table"};
    static constexpr QLatin1String ref_column{"ref_column"};
    static constexpr QLatin1String on_delete{"on_delete"};
    static constexpr QLatin1String on_update{"on_update"};
    static constexpr QLatin1String defaultMySqlAction{"RESTRICT"};
    static constexpr QLatin1String defaultAction{"NO ACTION"}; // PostgreSQL, SQLite
};

} // namespace catalog

// Messages of the sessions' own checks (AppException) and refusals (UnsupportedOperation).
namespace session_messages {
inline constexpr QLatin1String notConnected{"Tidak terhubung"};                       // createDatabase, dropDatabase
inline constexpr QLatin1String notConnectedToDatabase{"Tidak terhubung ke database"}; // executeRawSql
inline constexpr QLatin1String notConnectedSqlite{"Tidak terhubung ke database SQLite"};
inline constexpr QLatin1String sqliteFileNotFound{"File SQLite tidak ditemukan: "}; // + path
inline constexpr QLatin1String sqliteQueryError{"SQLite query error: "};            // + engine text
inline constexpr QLatin1String sqliteCannotDrop{"Gunakan file manager untuk menghapus file database SQLite"};
inline constexpr QLatin1String statementCancelled{"Statement dibatalkan sebelum dikirim"}; // cancelStatement before it ran
} // namespace session_messages

// The column names of one result, for building its rows: a row holds one entry per name,
// and a later column of the same name replaces the earlier value.
// Readers add one row's cells to builder() in column order, then take() the row.
// A result's date and time columns, by name, for writers that write them as the engine's
// client does: the type in lower case ("date", "datetime", "timestamp", "timestamptz", "time")
// and the fraction digits the column keeps (-1 where the engine does not say).
struct ColumnType {
    QString name;
    int digits = -1;
};
using ColumnTypes = QHash<QString, ColumnType>;

class ResultColumns {
public:
    explicit ResultColumns(QStringList names) : m_names(std::move(names)) {
        QStringList distinct = m_names;
        m_distinct = distinct.removeDuplicates() == 0;
    }
    int size() const { return int(m_names.size()); }
    Row::Builder builder() const { return Row::Builder(m_names); }
    Row take(Row::Builder &builder) const {
        Row row = builder.take();
        if (m_distinct) return row;
        Row merged;
        for (int i = 0; i < row.size(); ++i) merged.set(m_names[i], row.valueAt(i));
        return merged;
    }

private:
    QStringList m_names;
    bool m_distinct = true;
};

// The native import's way to the engine (sql_dump::runImport): the whole statement loop runs
// as one job on the session's worker (BaseSession::runBulk), so statements go out without a
// hop per statement. Called on the worker thread only.
class BulkStatements {
public:
    virtual ~BulkStatements() = default;
    // Runs the statements in order, each on its own, and answers per statement the error
    // queryData would have failed with (displayMessage's text), or a null text when it ran.
    // `grouped`: row statements (INSERT, UPDATE, DELETE) that may share a transaction and
    // travel to the server together; a refused one still costs only itself.
    virtual QStringList run(const QStringList &statements, bool grouped) = 0;
    // A "COPY ... FROM stdin" statement with its data lines (text format, without their line
    // ends) through the engine's COPY protocol: the null text when every line went in, else
    // the engine's error, and then none did. Engines without one answer an error at once.
    virtual QString copyIn(const QString &statement, const QStringList &lines) = 0;
    // Whether copyIn can work here.
    virtual bool canCopy() const { return false; }
    // Whether a failed INSERT of several rows into `table` (as the statement names it) leaves
    // none of them behind, so that its rows can go in one statement and, when it is refused,
    // again one by one. MySQL: only InnoDB tables.
    virtual bool atomicInserts(const QString &table) {
        (void)table;
        return true;
    }
    // Whether single-row INSERTs of quoted texts into `table` (as the statement names it) may
    // load through copyIn instead and come out the same: a plain table that no rule rewrites,
    // no row security guards and no column refuses an INSERT for (COPY skips the first two and
    // writes identity columns an INSERT may not).
    virtual bool copiesInserts(const QString &table) {
        (void)table;
        return false;
    }
    // The error text of run(): displayMessage, never the null text even for an empty message.
    static QString errorText(const std::exception &e) {
        const QString m = displayMessage(e);
        return m.isNull() ? QString(0, QChar()) : m;
    }
};

class BaseSession {
public:
    BaseSession();
    virtual ~BaseSession();
    BaseSession(const BaseSession &) = delete;
    BaseSession &operator=(const BaseSession &) = delete;

    // --- identity ---
    virtual SqlDialect dialect() const = 0;
    virtual SessionCapabilities capabilities() const = 0;

    // --- connection ---
    // Completes when the session can be used.
    virtual QFuture<void> connect(const ConnectionProfile &profile) = 0;
    // Closes everything the session opened (engine connections, then tunnel listener, then
    // SSH client). Must also be safe after a failed or missing connect.
    virtual QFuture<void> dispose() = 0;

    // --- catalogue ---
    virtual QFuture<QStringList> getDatabases() = 0;
    virtual QFuture<Rows> getTables(const QString &database) = 0;
    virtual QFuture<Rows> getViews(const QString &database);
    virtual QFuture<Rows> getTableSchema(const QString &database, const QString &table) = 0;
    virtual QFuture<Rows> getTableIndexes(const QString &database, const QString &table) = 0;
    virtual QFuture<Rows> getForeignKeys(const QString &database, const QString &table) = 0;
    virtual QFuture<QString> getTableComment(const QString &database, const QString &table);
    virtual QFuture<Rows> getTriggers(const QString &database, const QString &table);
    virtual QFuture<Rows> getAllTriggers(const QString &database);
    virtual QFuture<Rows> getFunctions(const QString &database);
    virtual QFuture<Rows> getEvents(const QString &database);

    // --- data ---
    // One page of a table: LIMIT limit OFFSET options.offset.
    virtual QFuture<Rows> getTableData(const QString &database, const QString &table, int limit,
                                       const TableDataOptions &options = {}) = 0;
    virtual QFuture<Rows> queryData(const QString &sql) = 0;
    // queryData on the connection of a database: differs only for the PostgreSQL session in
    // browse-all mode, whose plain queryData runs on its main connection's database.
    virtual QFuture<Rows> queryDataIn(const QString &database, const QString &sql) {
        (void)database;
        return queryData(sql);
    }
    // One statement through queryData (queryDataIn when database is given), with the ticket
    // that cancelStatement takes; ticket 0 when no worker job was queued for it.
    struct StatementCall {
        QFuture<Rows> rows;
        quint64 ticket = 0;
        // The result's date and time columns, filled by the time rows has finished (sessions
        // that know them).
        std::shared_ptr<ColumnTypes> types = std::make_shared<ColumnTypes>();
    };
    StatementCall startStatement(const QString &sql, const std::optional<QString> &database = std::nullopt);
    // What startStatement sends: queryData (queryDataIn) that also fills `types` on the worker.
    virtual QFuture<Rows> queryDataTyped(const QString &sql, const std::optional<QString> &database,
                                         std::shared_ptr<ColumnTypes> types) {
        (void)types;
        return database ? queryDataIn(*database, sql) : queryData(sql);
    }
    // The first `keep` rows of one statement, sent as written, and the count of every row it
    // returned. The rows after the keep-th are read as they come and dropped, so a result
    // larger than memory costs only its count (MySQL mysql_use_result, PostgreSQL single-row
    // mode, SQLite sqlite3_step); the kept rows are those queryData would give. Classes
    // without a reader of their own cut queryData's rows. Runs on the worker like queryData.
    struct CappedRows {
        Rows rows;
        qint64 total = 0;
    };
    virtual QFuture<CappedRows> queryDataCapped(const QString &sql, int keep);
    // queryDataCapped with the ticket that cancelStatement takes (0 when no job was queued).
    struct CappedCall {
        QFuture<CappedRows> rows;
        quint64 ticket = 0;
    };
    CappedCall startCapped(const QString &sql, int keep);
    // Stops the statement of the ticket (see the contract above). Answers on a service thread.
    QFuture<bool> cancelStatement(quint64 ticket);
    // The class's own limit for one statement, in seconds, read when connect runs; classes
    // without one ignore it.
    virtual void setStatementTimeout(int seconds) { (void)seconds; }
    // database matters only to the PostgreSQL session in browse-all mode.
    virtual QFuture<void> executeRawSql(const QString &sql, const std::optional<QString> &database = std::nullopt) = 0;
    // The row maps: column -> value in write order; values of any kind (see literal()).
    // An empty values / changes / where map sends nothing and answers 0.
    virtual QFuture<qint64> insertRow(const QString &database, const QString &table, const Row &values) = 0;
    virtual QFuture<qint64> updateRow(const QString &database, const QString &table, const Row &where, const Row &changes) = 0;
    virtual QFuture<qint64> deleteRow(const QString &database, const QString &table, const Row &where) = 0;
    // charset and collation are used by the MySQL session only.
    virtual QFuture<void> createDatabase(const QString &name, const QString &charset = QStringLiteral("utf8mb4"),
                                         const QString &collation = QString()) = 0;
    virtual QFuture<void> dropDatabase(const QString &name) = 0;

    // The statements as one job on the worker (see the contract above). An empty list sends
    // nothing. database: as for executeRawSql.
    QFuture<ScriptOutcome> runScript(const QList<ScriptStatement> &statements,
                                     const std::optional<QString> &database = std::nullopt);

    // The rows of `sql` (one SELECT) as a stream on a connection of its own (row_stream.h), or
    // null where the class reads no streams or the connection could not be opened: the caller
    // then reads in pages through queryData. The rows are those queryData would give. Blocking:
    // call it on a worker thread, never the session's own.
    virtual std::unique_ptr<RowStream> openRowStream(const QString &sql);

    // Runs `job` as one job on the worker with this class's BulkStatements; false (and the job
    // not run) for classes that take statements only one by one through queryData.
    bool hasBulkStatements() const { return bulkStatementsSupported(); }
    QFuture<void> runBulk(std::function<void(BulkStatements &)> job);

    SessionState state() const { return m_state.load(); }

    // --- SQL text helpers (Q(x), L(x) and the row statements) ---
    // Backticks for MySQL and the generic dialect, double quotes for PostgreSQL, SQLite and
    // sessions without SQL (the standard's quote).
    static QChar identifierQuote(SqlDialect dialect);
    // The one identifier quoting of the system: the name in the dialect's identifier quotes, a
    // quote character inside doubled; nothing else changes (dots and blanks stay inside).
    static QString quoteIdentifier(const QString &name, SqlDialect dialect);
    // NULL for an absent value; otherwise the value's text form in single quotes with single
    // quotes doubled (MySQL also doubles backslashes). Raw bytes become a hex literal.
    static QString literal(const QVariant &value, SqlDialect dialect);
    static QString mysqlVal(const QVariant &value) { return literal(value, SqlDialect::mySql); }
    static QString pgVal(const QVariant &value) { return literal(value, SqlDialect::postgreSql); }
    static QString sqliteVal(const QVariant &value) { return literal(value, SqlDialect::sqlite); }
    // Text form of a value as literals use it: numbers in decimal, booleans "true"/"false".
    static QString valueText(const QVariant &value);
    // MySQL Q(database).Q(table), PostgreSQL Q(schema).Q(table), SQLite Q(table).
    static QString qualifiedTable(SqlDialect dialect, const QString &qualifier, const QString &table);
    // The row statements. The empty text means "send nothing, answer 0": insert with empty
    // values, update with empty changes, delete with empty where. Columns keep map order.
    static QString insertStatement(SqlDialect dialect, const QString &qualifiedTable, const Row &values);
    static QString updateStatement(SqlDialect dialect, const QString &qualifiedTable, const Row &where, const Row &changes);
    // MySQL deletes at most one row (" LIMIT 1").
    static QString deleteStatement(SqlDialect dialect, const QString &qualifiedTable, const Row &where);
    // A row made only of the columns' defaults: MySQL "() VALUES ()", the others DEFAULT VALUES.
    static QString insertDefaultsStatement(SqlDialect dialect, const QString &qualifiedTable);

    // Size text of a byte count: "512 B", "1.5 KB", "12.0 MB", "1.25 GB".
    static QString formatBytes(qint64 bytes);

    // Reads "YYYY-MM-DD[ HH:MM:SS[.f]]" (one to six fraction digits) at the start of text and
    // writes the wall-clock form "YYYY-MM-DD HH:MM:SS.mmm" to out, with three more digits of
    // microseconds when they are not zero (a date alone gets 00:00:00.000). Answers the number
    // of characters read, 0 when the text does not begin with a date.
    static int wallClockText(const char *text, int length, QString &out);
    // The same into buf (kWallClockChars at most), its length in `written`: for readers that
    // keep the text as bytes.
    static constexpr int kWallClockChars = 26;
    static int wallClockChars(const char *text, int length, char *buf, int &written);

protected:
    void setState(SessionState state) { m_state.store(state); }

    // Runs a blocking library call on this session's own worker thread, jobs in call order.
    // Each job carries a ticket, so that cancelStatement can tell it from the others.
    template <typename F> auto runBlocking(F &&job) {
        return m_worker.run([tickets = m_tickets, ticket = queueTicket(), job = std::forward<F>(job)]() mutable {
            const JobScope scope(tickets, ticket); // throws when the job was cancelled before it began
            return job();
        });
    }
    // Waits for queued worker jobs. Call it first in the destructor of an engine class that
    // uses runBlocking, before its own members (the library handles) go away.
    void waitForWorker() { m_worker.waitForDone(); }

    // runScript's hook, called on the worker thread: runs one statement on the connection of
    // `database` and throws the engine's error. Classes without SQL keep this default, which
    // throws UnsupportedOperation.
    virtual void executeScriptStatement(const QString &sql, const std::optional<QString> &database);

    // runBulk's hooks: whether the class has them, and its runner, made on the worker thread.
    virtual bool bulkStatementsSupported() const { return false; }
    virtual std::unique_ptr<BulkStatements> makeBulkStatements() { return nullptr; }

    // cancelStatement's hook, called on a service thread while the statement's job runs on the
    // worker (the job cannot end until this returns): asks the engine to stop the statement in
    // flight. True when the stop was delivered.
    virtual bool stopRunningStatement() { return false; }

private:
    struct JobTickets;
    // The ticket of a job about to be queued, pending until the job begins.
    quint64 queueTicket();
    // Marks a job running for its lifetime on the worker.
    class JobScope {
    public:
        JobScope(const std::shared_ptr<JobTickets> &tickets, quint64 ticket);
        ~JobScope();
        JobScope(const JobScope &) = delete;
        JobScope &operator=(const JobScope &) = delete;

    private:
        std::shared_ptr<JobTickets> m_tickets;
    };

    std::atomic<SessionState> m_state{SessionState::created};
    std::shared_ptr<JobTickets> m_tickets;
    SerialWorker m_worker;
};

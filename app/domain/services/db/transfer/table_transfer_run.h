#pragma once
// One copy of a table from an open source session (any engine) into a table of a MySQL,
// MariaDB or PostgreSQL-family target, page by page as multi-row INSERTs, with a log and a
// row counter for the screen that shows it.
//
// - Everything runs on the UI thread as one asynchronous sequence: one statement at a time, so
//   BEGIN, the INSERTs and COMMIT or ROLLBACK go over the target session in order.
// - The run owns itself: it deletes itself after finished(). A screen that closes does not
//   stop it; its signals then reach nobody. The run holds a pool lease of its own on the target
//   session (SessionPool::share) and gives it back when it ends, so the pool never closes the
//   session under an open transaction.
// - Pages: a SQL source with a primary key is read by key (WHERE (keys) > (last page's keys)
//   ORDER BY keys LIMIT batch), which stays correct for composite keys and rows added during
//   the copy and costs the same for every page; other sources page with LIMIT and OFFSET.
// - A PostgreSQL-family truncate runs "RESTART IDENTITY CASCADE"; when other tables reference
//   the target, confirmCascade is asked first with their names, and No starts nothing.
// - Failures: a stop logs "✖ Transfer dihentikan: Exception: " + its reason; the sessions'
//   own failure texts are logged as they come.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db/transfer/transfer_sql.h"

class BaseSession;

class TableTransferRun : public QObject {
    Q_OBJECT
public:
    enum class LogKind { info, ok, warn, error };
    struct LogLine {
        QString text;
        LogKind kind = LogKind::info;
    };
    struct Source {
        std::shared_ptr<BaseSession> session;
        QString engine;
        QString database;
        QString table; // "schema.table" for a PostgreSQL profile without a database
    };
    struct Target {
        std::shared_ptr<BaseSession> session;
        ConnectionProfile profile;
        std::optional<QString> database; // database (MySQL), database or schema (PostgreSQL)
        QString table;                   // as typed; trimmed by the run
    };
    struct Options {
        bool createTable = true;
        bool copyData = true;
        transfer_sql::CopyMode mode = transfer_sql::CopyMode::insert;
        bool useTransaction = false;
        bool stopOnError = true;
        QString batchText = QStringLiteral("500");
        QString limitText;
    };
    // Answers whether the truncate may also empty the named tables.
    using ConfirmCascade = std::function<QFuture<bool>(const QStringList &tables)>;

    // The batch as typed: 500 when not a whole number, at least 1. The limit: 0 (none) when not
    // a whole number or 0 or less.
    static int parseBatch(const QString &text);
    static int parseLimit(const QString &text);
    // The qualified target and the database argument of its statements.
    struct TargetName {
        QString qualified;
        std::optional<QString> database;
        QString schema; // unquoted: the MySQL database or the PostgreSQL schema
        QString table;
    };
    static TargetName targetQualified(const Target &target, bool targetPg);

    // Checks the choice (a red snack and null when incomplete) and starts the run from the event
    // loop. `lease` is the run's own lease on the target session, released when it ends (a null
    // lease is allowed). `pool` must outlive the run.
    // The text of the red snack for an incomplete choice, none when the run can start.
    static std::optional<QString> refusal(const Target &target);
    static TableTransferRun *start(Source source, Target target, Options options, SessionPool *pool, SessionLease lease,
                                   ConfirmCascade confirmCascade = {});

    bool running() const { return m_running; }
    int copied() const { return m_copied; }
    std::optional<int> sourceTotal() const { return m_sourceTotal; }
    const QList<LogLine> &logs() const { return m_logs; }
    // Stops before the next page; an open transaction is rolled back.
    void cancel() { m_cancelled = true; }

Q_SIGNALS:
    void started();
    void logged(const TableTransferRun::LogLine &line);
    void progressed();
    void snack(const QString &text, bool isError);
    void finished();

private:
    TableTransferRun(Source source, Target target, Options options, SessionPool *pool, SessionLease lease, ConfirmCascade confirm);

    void begin();
    void startRunning();
    void readMode();
    void readSchema();
    void afterSchema(const Rows &schema);
    void afterCreate();
    void countSource();
    void truncate();
    void openTransaction();
    void nextPage();
    void afterPage(const Rows &rows, int pageSize);
    void commit();
    void stop(const QString &reason);
    void fail(const QString &failureText);
    void end();

    QFuture<std::optional<int>> sourceCount();
    QFuture<Rows> readPage(int pageSize);
    QFuture<void> targetExec(const QString &sql);
    void log(const QString &text, LogKind kind = LogKind::info);
    bool sourceIsSql() const;
    QString sourceQualified() const;

    // Continues on this object once `future` ends: ok with its result, else onFailure with the
    // failure's exception.
    template <typename T, typename Ok, typename Failure> void when(const QFuture<T> &future, Ok ok, Failure onFailure);

    Source m_source;
    Target m_target;
    Options m_options;
    SessionPool *m_pool = nullptr;
    SessionLease m_lease;
    ConfirmCascade m_confirm;

    bool m_targetPg = false;
    bool m_sourcePg = false;
    transfer_sql::LiteralRules m_rules;
    TargetName m_name;
    int m_batch = 500;
    int m_limit = 0;
    QStringList m_keys;
    QString m_orderColumn;
    int m_offset = 0;
    int m_failedBatches = 0;
    Rows m_lastPage; // its last row's key values start the next keyed page
    bool m_inTransaction = false;
    bool m_running = false;
    bool m_cancelled = false;
    int m_copied = 0;
    std::optional<int> m_sourceTotal;
    QList<LogLine> m_logs;
};

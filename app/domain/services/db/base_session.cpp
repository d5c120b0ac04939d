#include "domain/services/db/base_session.h"

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QTime>
#include <cstring>
#include <functional>
#include <mutex>

#include "domain/services/db/row_stream.h"
#include "domain/services/db/service_threads.h"

// The worker's jobs as cancelStatement sees them. Lock order: run, then queue.
struct BaseSession::JobTickets {
    std::mutex queue;         // guards next, pending, skipped
    quint64 next = 0;
    QSet<quint64> pending;    // queued, not begun
    QSet<quint64> skipped;    // cancelled while pending: never run
    std::mutex run;           // guards running; held while a stop is delivered
    quint64 running = 0;      // the job on the worker now, 0 between jobs
};

namespace {
// The last job this thread queued, for startStatement.
struct LastQueued {
    const BaseSession *session = nullptr;
    quint64 ticket = 0;
};
thread_local LastQueued t_lastQueued;
} // namespace

BaseSession::BaseSession() : m_tickets(std::make_shared<JobTickets>()) {}

BaseSession::~BaseSession() = default;

std::unique_ptr<RowStream> BaseSession::openRowStream(const QString &) { return nullptr; }

quint64 BaseSession::queueTicket() {
    quint64 ticket;
    {
        const std::lock_guard lock(m_tickets->queue);
        ticket = ++m_tickets->next;
        m_tickets->pending.insert(ticket);
    }
    t_lastQueued = {this, ticket};
    return ticket;
}

BaseSession::JobScope::JobScope(const std::shared_ptr<JobTickets> &tickets, quint64 ticket) : m_tickets(tickets) {
    const std::lock_guard running(tickets->run);
    const std::lock_guard queue(tickets->queue);
    tickets->pending.remove(ticket);
    if (tickets->skipped.remove(ticket)) throw AppException(QString(session_messages::statementCancelled));
    tickets->running = ticket;
}

BaseSession::JobScope::~JobScope() {
    if (!m_tickets) return;
    const std::lock_guard running(m_tickets->run);
    m_tickets->running = 0;
}

BaseSession::StatementCall BaseSession::startStatement(const QString &sql, const std::optional<QString> &database) {
    t_lastQueued = {};
    StatementCall call;
    call.rows = queryDataTyped(sql, database, call.types);
    if (t_lastQueued.session == this) call.ticket = t_lastQueued.ticket;
    return call;
}

BaseSession::CappedCall BaseSession::startCapped(const QString &sql, int keep) {
    t_lastQueued = {};
    CappedCall call;
    call.rows = queryDataCapped(sql, keep);
    if (t_lastQueued.session == this) call.ticket = t_lastQueued.ticket;
    return call;
}

QFuture<bool> BaseSession::cancelStatement(quint64 ticket) {
    if (ticket == 0) return async::ready(true);
    const std::shared_ptr<JobTickets> tickets = m_tickets;
    {
        const std::lock_guard queue(tickets->queue);
        if (tickets->pending.contains(ticket)) {
            tickets->skipped.insert(ticket);
            return async::ready(true);
        }
    }
    // The session stays alive while the job runs: its owner's destructor waits for the worker,
    // whose job cannot end while the run lock is held here.
    return ServiceThreads::run<bool>([this, tickets, ticket] {
        const std::lock_guard running(tickets->run);
        if (tickets->running != ticket) return true; // it ended meanwhile
        return stopRunningStatement();
    });
}

QFuture<void> BaseSession::runBulk(std::function<void(BulkStatements &)> job) {
    if (!bulkStatementsSupported())
        return async::failed<void>(UnsupportedOperation(QStringLiteral("Impor massal tidak didukung sesi ini")));
    return runBlocking([this, job = std::move(job)] {
        const std::unique_ptr<BulkStatements> runner = makeBulkStatements();
        if (!runner) throw UnsupportedOperation(QStringLiteral("Impor massal tidak didukung sesi ini"));
        job(*runner);
    });
}

QFuture<Rows> BaseSession::getViews(const QString &) { return async::ready(Rows{}); }
QFuture<QString> BaseSession::getTableComment(const QString &, const QString &) { return async::ready(QString()); }
QFuture<Rows> BaseSession::getTriggers(const QString &, const QString &) { return async::ready(Rows{}); }
QFuture<Rows> BaseSession::getAllTriggers(const QString &) { return async::ready(Rows{}); }
QFuture<Rows> BaseSession::getFunctions(const QString &) { return async::ready(Rows{}); }
QFuture<Rows> BaseSession::getEvents(const QString &) { return async::ready(Rows{}); }

QChar BaseSession::identifierQuote(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::mySql:
    case SqlDialect::generic: return QLatin1Char('`');
    case SqlDialect::postgreSql:
    case SqlDialect::sqlite:
    case SqlDialect::noSql: return QLatin1Char('"');
    }
    return QLatin1Char('"');
}

QString BaseSession::quoteIdentifier(const QString &name, SqlDialect dialect) {
    const QChar q = identifierQuote(dialect);
    QString doubled = name;
    doubled.replace(q, QString(2, q));
    return q + doubled + q;
}

static bool isAbsent(const QVariant &value) { return !value.isValid() || value.isNull(); }

QString BaseSession::valueText(const QVariant &value) {
    if (isAbsent(value)) return QString();
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QByteArray: return QString::fromUtf8(value.toByteArray());
    case QMetaType::QDateTime: return value.toDateTime().toString(Qt::ISODateWithMs);
    case QMetaType::QTime: return value.toTime().toString(Qt::ISODateWithMs);
    default: return value.toString();
    }
}

QString BaseSession::literal(const QVariant &value, SqlDialect dialect) {
    if (isAbsent(value)) return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray) {
        // Raw bytes are written exactly; as text they would be re-encoded and no longer match.
        const QString hex = QString::fromLatin1(value.toByteArray().toHex());
        if (dialect == SqlDialect::postgreSql) return QStringLiteral("'\\x") + hex + QLatin1Char('\'');
        return QStringLiteral("X'") + hex + QLatin1Char('\'');
    }
    QString text = valueText(value);
    // MySQL reads the backslash as an escape character inside string literals.
    if (dialect == SqlDialect::mySql) text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString BaseSession::qualifiedTable(SqlDialect dialect, const QString &qualifier, const QString &table) {
    if (dialect == SqlDialect::sqlite) return quoteIdentifier(table, dialect);
    return quoteIdentifier(qualifier, dialect) + QLatin1Char('.') + quoteIdentifier(table, dialect);
}

static QString joinPairs(SqlDialect dialect, const Row &row, QLatin1String separator) {
    QStringList parts;
    for (const auto &[column, value] : row.entries())
        parts << BaseSession::quoteIdentifier(column, dialect) + QLatin1String(" = ") + BaseSession::literal(value, dialect);
    return parts.join(separator);
}

QString BaseSession::insertStatement(SqlDialect dialect, const QString &qualifiedTable, const Row &values) {
    if (values.isEmpty()) return QString();
    QStringList columns, literals;
    for (const auto &[column, value] : values.entries()) {
        columns << quoteIdentifier(column, dialect);
        literals << literal(value, dialect);
    }
    return QLatin1String("INSERT INTO ") + qualifiedTable + QLatin1String(" (") + columns.join(QLatin1String(", ")) +
           QLatin1String(") VALUES (") + literals.join(QLatin1String(", ")) + QLatin1Char(')');
}

QString BaseSession::updateStatement(SqlDialect dialect, const QString &qualifiedTable, const Row &where, const Row &changes) {
    if (changes.isEmpty()) return QString();
    return QLatin1String("UPDATE ") + qualifiedTable + QLatin1String(" SET ") + joinPairs(dialect, changes, QLatin1String(", ")) +
           QLatin1String(" WHERE ") + joinPairs(dialect, where, QLatin1String(" AND "));
}

QString BaseSession::deleteStatement(SqlDialect dialect, const QString &qualifiedTable, const Row &where) {
    if (where.isEmpty()) return QString();
    QString sql = QLatin1String("DELETE FROM ") + qualifiedTable + QLatin1String(" WHERE ") +
                  joinPairs(dialect, where, QLatin1String(" AND "));
    if (dialect == SqlDialect::mySql) sql += QLatin1String(" LIMIT 1");
    return sql;
}

QString BaseSession::insertDefaultsStatement(SqlDialect dialect, const QString &qualifiedTable) {
    if (dialect == SqlDialect::mySql) return QLatin1String("INSERT INTO ") + qualifiedTable + QLatin1String(" () VALUES ()");
    return QLatin1String("INSERT INTO ") + qualifiedTable + QLatin1String(" DEFAULT VALUES");
}

void BaseSession::executeScriptStatement(const QString &, const std::optional<QString> &) {
    throw UnsupportedOperation(QStringLiteral("This session runs no SQL scripts"));
}

namespace {

// Runs one statement through the hook; answers the engine's error, none when it went through.
std::optional<QString> attemptStatement(const std::function<void(const QString &)> &execute, const QString &sql) {
    try {
        execute(sql);
        return std::nullopt;
    } catch (const std::exception &e) {
        const QString text = displayMessage(e);
        return text.isEmpty() ? QStringLiteral("statement failed") : text;
    }
}

ScriptOutcome runTransactional(const QList<ScriptStatement> &statements, const std::function<void(const QString &)> &execute) {
    ScriptOutcome out;
    if (const auto refused = attemptStatement(execute, QStringLiteral("BEGIN"))) throw AppException(*refused);
    for (int i = 0; i < statements.size(); ++i) {
        if (const auto error = attemptStatement(execute, statements[i].sql)) {
            out.failedIndex = i;
            out.failedStatement = statements[i].sql;
            out.error = *error;
            out.rolledBack = !attemptStatement(execute, QStringLiteral("ROLLBACK"));
            return out;
        }
    }
    if (const auto error = attemptStatement(execute, QStringLiteral("COMMIT"))) {
        out.failedIndex = int(statements.size());
        out.failedStatement = QStringLiteral("COMMIT");
        out.error = *error;
        // A refused COMMIT may leave the transaction open (SQLite's busy database).
        out.rolledBack = !attemptStatement(execute, QStringLiteral("ROLLBACK"));
    }
    return out;
}

ScriptOutcome runWithRestores(const QList<ScriptStatement> &statements, const std::function<void(const QString &)> &execute) {
    ScriptOutcome out;
    QStringList undo; // newest first
    for (int i = 0; i < statements.size(); ++i) {
        if (const auto error = attemptStatement(execute, statements[i].sql)) {
            out.failedIndex = i;
            out.failedStatement = statements[i].sql;
            out.error = *error;
            for (const QString &restore : std::as_const(undo))
                (attemptStatement(execute, restore) ? out.failedRestores : out.restored) << restore;
            return out;
        }
        if (!statements[i].restore.isEmpty()) undo.prepend(statements[i].restore);
    }
    return out;
}

} // namespace

QFuture<ScriptOutcome> BaseSession::runScript(const QList<ScriptStatement> &statements, const std::optional<QString> &database) {
    if (dialect() == SqlDialect::noSql)
        return async::failed<ScriptOutcome>(UnsupportedOperation(QStringLiteral("This session runs no SQL scripts")));
    if (state() != SessionState::connected)
        return async::failed<ScriptOutcome>(AppException(QString(session_messages::notConnectedToDatabase)));
    if (statements.isEmpty()) return async::ready(ScriptOutcome{});
    const bool transactional = capabilities().transactionalDdl;
    return runBlocking([this, statements, database, transactional] {
        const auto execute = [this, &database](const QString &sql) { executeScriptStatement(sql, database); };
        return transactional ? runTransactional(statements, execute) : runWithRestores(statements, execute);
    });
}

QString catalog::TableRow::countText(const Row &row) {
    const QString count = row.contains(rows) ? row.text(rows) : QStringLiteral("0");
    if (row.text(estimated) == QLatin1String("1") && count != noCount) return QStringLiteral("≈ ") + count;
    return count;
}

QString BaseSession::formatBytes(qint64 bytes) {
    constexpr qint64 kb = 1024, mb = kb * 1024, gb = mb * 1024;
    if (bytes < kb) return QString::number(bytes) + QLatin1String(" B");
    if (bytes < mb) return QString::number(double(bytes) / kb, 'f', 1) + QLatin1String(" KB");
    if (bytes < gb) return QString::number(double(bytes) / mb, 'f', 1) + QLatin1String(" MB");
    return QString::number(double(bytes) / gb, 'f', 2) + QLatin1String(" GB");
}

int BaseSession::wallClockChars(const char *t, int n, char *buf, int &length) {
    auto digits = [&](int from, int count) {
        if (from + count > n) return false;
        for (int i = from; i < from + count; ++i)
            if (t[i] < '0' || t[i] > '9') return false;
        return true;
    };
    if (!(n >= 10 && digits(0, 4) && t[4] == '-' && digits(5, 2) && t[7] == '-' && digits(8, 2))) return 0;
    std::memcpy(buf, t, 10);
    int read = 10;
    if (n >= 19 && t[10] == ' ' && digits(11, 2) && t[13] == ':' && digits(14, 2) && t[16] == ':' && digits(17, 2)) {
        std::memcpy(buf + 10, t + 10, 9);
        read = 19;
    } else {
        std::memcpy(buf + 10, " 00:00:00", 9);
    }
    char fraction[6] = {'0', '0', '0', '0', '0', '0'};
    if (read == 19 && read < n && t[read] == '.' && digits(read + 1, 1)) {
        int k = 0;
        for (++read; read < n && k < 6 && t[read] >= '0' && t[read] <= '9'; ++read) fraction[k++] = t[read];
    }
    buf[19] = '.';
    std::memcpy(buf + 20, fraction, 6);
    const bool micros = fraction[3] != '0' || fraction[4] != '0' || fraction[5] != '0';
    length = micros ? 26 : 23;
    return read;
}

int BaseSession::wallClockText(const char *t, int n, QString &out) {
    char buf[kWallClockChars];
    int length = 0;
    const int read = wallClockChars(t, n, buf, length);
    if (read > 0) out = QString::fromLatin1(buf, length);
    return read;
}

QFuture<BaseSession::CappedRows> BaseSession::queryDataCapped(const QString &sql, int keep) {
    return queryData(sql).then([keep](Rows rows) {
        CappedRows out;
        out.total = rows.size();
        if (rows.size() > keep) rows.resize(qMax(0, keep));
        out.rows = std::move(rows);
        return out;
    });
}

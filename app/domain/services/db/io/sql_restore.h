#pragma once
// The backup screen's native SQL restore: streams a dump file (plain or ".gz") line by line
// through SqlStreamSplitter and runs each statement through a session of its own, skipping or
// stopping at a failure, optionally inside one transaction, then compares the tables' row
// counts with the native dump's marker lines.
//
// The target stays the chosen one: the database is selected by the target's dialect (MySQL
// family: connect to it and USE it; PostgreSQL family: a chosen schema gets SET search_path, a
// chosen database its own connection), a MySQL USE or CREATE DATABASE naming another database
// is not run, and a native PostgreSQL dump of another schema is refused before its first
// statement. While wrapping, the file's own BEGIN/COMMIT/ROLLBACK are not sent (they would end
// the wrapping transaction). COPY ... FROM stdin blocks run their rows as INSERT statements.
//
// Blocking: run it on a worker thread. Never throws; failures end in the log.
#include <QHash>
#include <QString>
#include <functional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/io/native_backup_writer.h"

class BaseSession;

namespace sql_restore {

using LogType = native_backup::LogType;

struct Request {
    ConnectionProfile profile{QString(), QString(), QString(), QString(), 0, QString(), QString()};
    QString database; // the chosen target database (or PostgreSQL schema)
    QString filePath;
    bool stopOnError = false;
    bool wrapInTransaction = false;
    bool verifyRows = true;
};

struct Hooks {
    std::function<void(const QString &, LogType)> log;
    std::function<void(double)> progress;
    native_backup::Query query; // none: the session's queryData
    std::function<bool()> cancelled; // checked between lines: a cancel ends like a failure
};

struct Outcome {
    bool failed = false; // ended through "❌ Error"
    bool stopped = false;
    qint64 ok = 0;
    qint64 failedStatements = 0;
};

// Connects `session` (unconnected, of the profile's engine) and restores. The log's opening
// block (rule, title, file, database) is the caller's.
Outcome run(BaseSession &session, const Request &request, const Hooks &hooks);

// The row-count comparison on a connected session (also used on its own).
void verifyRestore(BaseSession &session, const native_backup::Query &query, const native_backup::Scope &scope,
                   const QHash<QString, qint64> &expectedRows, const std::function<void(const QString &, LogType)> &log);

// The shown text of a failing statement: at most 70 characters, else 70 and "...".
QString shownStatement(const QString &statement);

} // namespace sql_restore

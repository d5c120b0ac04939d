#pragma once
// The backup screen's native writer: dumps one MySQL, MariaDB or PostgreSQL database into the
// native backup format through an ordinary session of its own, page by page, verifying every
// table's rows against its count, and reporting through log lines and a progress value.
//
// Blocking: run it on a worker thread. The file is written under a temporary name beside the
// final one and renamed when complete, so a run that fails leaves nothing under the final name.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;

namespace native_backup {

enum class LogType { info, success, error, warn };

// What a chosen name stands for. A PostgreSQL profile that names a database takes the name as
// one of its schemas; one that names none takes it as a database, whose user schemas are all
// dumped ("schema.table" names). MySQL connects to the chosen database.
struct Scope {
    ConnectionProfile connectAs{QString(), QString(), QString(), QString(), 0, QString(), QString()};
    SqlDialect dialect = SqlDialect::generic;
    QString database; // the chosen name: file name, header, preamble
    QString schema;   // PostgreSQL: the one schema, empty for every user schema
};
Scope scopeFor(const ConnectionProfile &profile, const QString &chosen);

// Runs one statement and gives its rows (a seam: tests record or alter what the server says).
using Query = std::function<Rows(const QString &sql)>;
Query sessionQuery(BaseSession &session);

// The tables the writer dumps for the scope, in the order it dumps them: the names the table
// picker offers. MySQL views are left out (they go in the views section).
QStringList listTables(BaseSession &session, const Query &query, const Scope &scope);

struct Request {
    Scope scope;
    QString engine; // the profile's engine name, as the header shows it
    QString host;
    int port = 0;
    QString outputDir;
    bool compress = false;
    bool includeStructure = true;
    bool includeData = true;
    bool includeViews = true;
    bool emitCreateDatabase = false;
    QStringList selectedTables; // empty: every table
    QDateTime local;            // the run's local time (file name, header)
    int pageSize = 2500;
};

struct Hooks {
    std::function<void(const QString &, LogType)> log;
    std::function<void(double)> progress;
    std::function<bool()> cancelled; // checked between pages and tables
    Query query;                     // none: the session's queryData
};

struct Outcome {
    bool failed = false; // ended through "❌ Error"
    QString path;        // the result file (".sql" or ".sql.gz"); empty when failed
    int tables = 0;
    int complete = 0;
    QStringList problems;
};

// Connects `session` (unconnected, made for the profile's engine) with the scope's profile,
// dumps, and disposes it. Never throws.
Outcome run(BaseSession &session, const Request &request, const Hooks &hooks);

} // namespace native_backup

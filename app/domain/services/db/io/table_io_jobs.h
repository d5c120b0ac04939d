#pragma once
// The explorer's table export to CSV or JSON files (one file per table) and its import of one
// CSV or JSON file into one table, through a session. Blocking: run them on a worker thread.
// Both report through a log function and a progress function and never throw.
#include <QString>
#include <QStringList>
#include <functional>

#include "domain/services/db/sql_dialect.h"

class BaseSession;

namespace table_io {

using LogFn = std::function<void(const QString &)>;
using ProgressFn = std::function<void(qint64)>;

struct ExportRequest {
    SqlDialect dialect = SqlDialect::mySql;
    QString database;   // the explorer's database (or schema)
    QStringList tables; // exported in this order
    QString format;     // "csv" or "json"
    QString folder;
    QString stamp; // shared by every file of the run
    // PostgreSQL database-wide listing: table names are "schema.table" and the session is
    // connected to the database itself.
    bool schemaQualifiedNames = false;
    int pageSize = 5000;
};

struct ExportResult {
    int exported = 0;
    bool hasErrors = false;
};

// `progress` receives the number of tables finished so far.
ExportResult runExport(BaseSession &session, const ExportRequest &request, const LogFn &log, const ProgressFn &progress = {});

struct ImportRequest {
    QString database; // the target database (or schema)
    QString table;    // the table the user chose
    QString filePath;
    QString format; // "csv" or "json"
};

struct ImportResult {
    qint64 inserted = 0;
    qint64 rows = 0;
    bool failed = false;
};

// `progress` receives the number of rows inserted so far.
ImportResult runImport(BaseSession &session, const ImportRequest &request, const LogFn &log, const ProgressFn &progress = {});

} // namespace table_io

#pragma once
// The native SQL dump: writes one database of a session into a plain SQL file through the
// session alone, streaming (a page of rows in memory at a time, every row of every table).
//
// Structure blocks make the dump restore into an empty database: the MySQL family takes the
// server's own CREATE statement (views after the tables), PostgreSQL gets CREATE TABLE
// statements built from the catalogue (columns, defaults, identity and serial columns,
// primary, unique and check constraints; indexes, sequence positions and foreign keys
// after the data), SQLite its stored CREATE statements with indexes and triggers.
//
// The file is written under a temporary name and renamed when complete, so a failed run
// leaves no file under the final name.
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class BaseSession;

namespace sql_dump {

using LogFn = std::function<void(const QString &)>;

struct ExportRequest {
    QString engine; // the profile's engine name
    QString host;
    int port = 0;
    QString database; // the name the explorer lists (a PostgreSQL schema with a database in the profile)
    QString filePath;
    bool noCreateInfo = false;
    bool noData = false;
    std::optional<QStringList> tables; // none or empty: every table
    // PostgreSQL: dump every schema of the session's database with schema-qualified names
    // (the explorer lists whole databases; the session is one connected to that database).
    bool wholeDatabase = false;
    int pageSize = 5000;
    // Read every table in pages even where the session streams them (TableIoReader): the same
    // file either way.
    bool pagedReads = false;
};

struct ExportResult {
    bool error = false;
    int tables = 0;
    qint64 rows = 0;
    qint64 bytes = 0;
    int warnings = 0; // tables whose structure or data could not be read
};

// Blocking; run it on a worker thread. Logs the run's lines through `log` (from the calling
// thread) and never throws.
ExportResult runExport(BaseSession &session, const ExportRequest &request, const LogFn &log);

} // namespace sql_dump

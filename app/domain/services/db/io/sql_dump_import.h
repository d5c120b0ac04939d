#pragma once
// The native SQL import: replays a SQL file (plain, or gzip-compressed with ".gz") through a
// session, statement after statement, counting what ran and what the server refused.
//
// The file is read and split as it streams (SqlScriptStream, with the engine's rules:
// DELIMITER blocks and conditional comments for the MySQL family, dollar-quoted bodies,
// psql meta-command lines and COPY data for PostgreSQL, trigger bodies for SQLite), so its
// size does not matter; the data lines of a pg_dump COPY block become INSERT statements. A run in which any statement was refused
// ends as a failure; the counts tell how much was applied (there is no transaction around it).
#include <QByteArray>
#include <QString>
#include <functional>

class BaseSession;

namespace sql_dump {

using LogFn = std::function<void(const QString &)>;

struct ImportRequest {
    QString engine; // the profile's engine name
    QString target; // the chosen database (a schema for PostgreSQL with a database in the profile)
    QString filePath;
    // PostgreSQL: create the target schema when missing and run the file with it as the
    // search path (restored afterwards). Off when the session is connected to the target
    // database itself.
    bool pgSchemaTarget = false;
};

struct ImportResult {
    bool error = false;
    qint64 statements = 0;
    qint64 succeeded = 0;
    qint64 failed = 0;
    qint64 skipped = 0;
};

// Blocking; run it on a worker thread. Logs through `log` and never throws.
ImportResult runImport(BaseSession &session, const ImportRequest &request, const LogFn &log);

// The table and column list of a "COPY table (columns) FROM stdin" statement of a pg_dump
// file in text format; its data lines become INSERT statements.
struct CopyTarget {
    bool ok = false;
    QString table;   // as the statement writes it
    QString columns; // "(a, b)" or empty
    QString error;
};
CopyTarget parseCopyStatement(const QString &statement);
// The INSERT of one data line: tab-separated fields, \N for NULL, backslash escapes.
QString copyRowInsert(const CopyTarget &target, const QString &line);

// Streams the SQL text of a file: plain files as UTF-8, ".gz" files through gunzip.
class SqlFileReader {
public:
    explicit SqlFileReader(QString path, qint64 chunkBytes = 1 << 20);
    ~SqlFileReader();
    // Checks the file (and the compressed stream); throws AppException with the reason.
    void open();
    // The next piece of the text as UTF-8, into `bytes` (its buffer is reused); false at the end.
    // Pieces end after a line feed (or at the end of the file), so no character is cut.
    // Together they are the UTF-8 of what a UTF-8 decoder reads from the whole file: the leading
    // byte-order mark left out, bytes that are not UTF-8 as U+FFFD, a character cut off at the
    // end of the file dropped; valid text is passed on as read. Throws when decompression
    // fails midway.
    bool nextUtf8(QByteArray &bytes);
    qint64 fileSize() const;

private:
    struct Impl;
    Impl *d;
};

} // namespace sql_dump

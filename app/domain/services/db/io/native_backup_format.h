#pragma once
// The text of the backup screen's native SQL dump: its literals, its fixed lines and its file
// name. This format is its own (the restore of the backup screen and the explorer's import read
// it); it shares identifier quoting and the file-name sanitiser with the explorer's dump.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

#include "core/utils/row.h"
#include "domain/services/db/io/sql_dump_format.h"

#include "domain/services/db/sql_dialect.h"

namespace native_backup {

// 'text' with the engine's escapes: backslash escapes for the MySQL family, doubled quotes for
// PostgreSQL (an E'' string when the text holds a backslash or NUL).
QString quoteSqlString(const QString &text, bool postgres);
// "YYYY-MM-DD HH:MM:SS" in UTC, then ".ffffff" when there are microseconds, else ".fff" when
// there are milliseconds. `microseconds` (0..999) are those below the time's milliseconds.
QString formatSqlDatetime(const QDateTime &time, int microseconds = 0);
// "512 B", "1.5 KB", "2.00 MB".
QString formatBytes(qint64 bytes);
// The SQL literal of one value read from the session.
QString sqlValue(const QVariant &value, SqlDialect dialect);
// The INSERT lines of one page, as UTF-8: `head` (the line up to its values), sqlValue of each
// of the row's values, ");" and a line feed. Texts go from the row's cells to the bytes without
// a QString of their own: a dump's rows spend their time here.
class InsertLines {
public:
    InsertLines(QByteArray head, SqlDialect dialect) : m_head(std::move(head)), m_dialect(dialect) {}
    void append(QByteArray &out, const Row &row);

private:
    QByteArray m_head;
    SqlDialect m_dialect;
    QList<int> m_at; // kept from row to row: no allocation per line
    QList<sql_dump::ValueForm> m_forms;
};
// `name` or "name" with the quote character doubled inside.
QString quoteName(const QString &name, SqlDialect dialect);
// A name placed inside a single-quoted catalogue literal: its single quotes doubled.
QString inLiteral(const QString &name);

// <database>_<yyyy-MM-dd_HH-mm>.sql, the database through the file-name sanitiser.
QString fileName(const QString &database, const QDateTime &local);

struct HeaderInfo {
    QString host;
    int port = 0;
    QString engine;
    QString database;
    QDateTime local;
};
// The 14 header lines (the last one empty).
QStringList headerLines(const HeaderInfo &info);
// The preamble of the engine, ending with its empty line.
QStringList preambleLines(SqlDialect dialect, const QString &database, bool emitCreateDatabase);
// The trailer: an empty line and the engine's closing SET.
QStringList trailerLines(SqlDialect dialect);

// The separator lines of the format and the log.
QString hyphenLine(int count);  // "-- " and count hyphens
QString equalsLine();           // "-- " and 60 equals signs
QString logRule();              // 30 "━"

// The four comment lines that open a row section, with the row-count marker.
QStringList recordsLines(const QString &table, qint64 rows);

// Streams `from` through gzip (level 6, memory level 8, 15-bit window, default strategy) into
// `to`. Returns the error text, empty on success; a failure removes `to`.
QString gzipFile(const QString &from, const QString &to);

} // namespace native_backup

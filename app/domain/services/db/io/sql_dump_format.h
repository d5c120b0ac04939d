#pragma once
// The text of the native SQL dump: identifier quoting, value literals and the lines of the
// file. Pure functions; the export that queries the session and streams the file is
// sql_dump_export.
//
// Literals keep every value as the server gave it: texts stay quoted text ("007" stays
// '007', a long numeric keeps every digit, a date-time keeps its fraction and zone), so the
// column's own type reads them back on restore. Escaping follows the engine: backslash
// escapes for the MySQL family, doubled quotes (and E'' strings when a backslash occurs)
// for PostgreSQL, doubled quotes only for SQLite and every other engine.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/utils/row.h"
#include "domain/services/db/sql_dialect.h"

class BaseSession;

namespace sql_dump {

// How a column's values are written, where the value alone does not tell.
enum class ValueForm {
    text,    // quoted by the value's kind (the default)
    number,  // a MySQL BIT column: its decimal text is written bare
    literal, // the value already is an SQL literal (SQLite's quote())
};

// The dialect of the dump for an engine name (dialectForEngine; generic for engines without SQL).
SqlDialect dialectFor(const QString &engine);

// The dialect of the dump for a session: the session's own, generic for sessions without SQL.
SqlDialect dialectOf(const BaseSession &session);

// BaseSession::quoteIdentifier: `name` for MySQL and generic, "name" for PostgreSQL and SQLite.
QString quoteName(const QString &name, SqlDialect dialect);
// A text literal: 'text' escaped for the dialect.
QString textLiteral(const QString &text, SqlDialect dialect);
// The literal of one value: NULL; booleans 1/0 (PostgreSQL TRUE/FALSE); numbers in decimal;
// bytes as a hexadecimal literal; lists and maps as their JSON text; every other value as
// quoted text.
QString literal(const QVariant &value, SqlDialect dialect, ValueForm form = ValueForm::text);

// literal() of the row's value at `index`, appended to `out` as UTF-8: the dump's hot path,
// which reads texts straight from the row without a QString of their own.
void appendLiteral(QByteArray &out, const Row &row, int index, SqlDialect dialect, ValueForm form = ValueForm::text);

// One INSERT line of the dump as UTF-8: `head` (the line up to its values, "INSERT INTO ...
// VALUES ("), the literals of the row's values at the places `at` gives (-1: NULL) in the
// forms given, then ");" and a line feed.
void appendInsertLine(QByteArray &out, QByteArrayView head, const Row &row, const QList<int> &at, SqlDialect dialect,
                      const QList<ValueForm> &forms);

// "INSERT INTO <table> (<columns>) VALUES (<values>);" with names already quoted.
QString insertLine(const QString &quotedTable, const QStringList &quotedColumns, const QStringList &literals);
// "-- Data: <table> (<n> rows)".
QString dataMarker(const QString &table, qint64 rows);

// The six header lines (the last one empty), each ending in a line feed, then for the MySQL
// family "SET NAMES utf8mb4;", "SET FOREIGN_KEY_CHECKS=0;" and an empty line.
QString header(const QString &database, const QString &engine, const QString &host, int port, const QDateTime &generated,
               int microseconds = 0);
// The closing text: "SET FOREIGN_KEY_CHECKS=1;\n" for the MySQL family, else nothing.
QString footer(const QString &engine);
// Local time "2026-03-05T14:07:09.123", then the three digits of `microseconds` (0..999)
// when they are not zero; no zone.
QString generatedStamp(const QDateTime &local, int microseconds = 0);

// A MySQL-family CREATE statement (SHOW CREATE VIEW's text) without the name of `database`
// in front of its names: `db`.`v` becomes `v` and `db`.`t`.`c` becomes `t`.`c`, outside
// quoted text only, so the dump restores into a database of any name.
QString withoutDatabaseQualifier(const QString &ddl, const QString &database);

// The first line of a message or statement, for one-line log entries.
inline QString firstLine(const QString &text) { return text.section(u'\n', 0, 0); }

} // namespace sql_dump

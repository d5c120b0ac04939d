#pragma once
// The SQL text the table data screen writes itself, in the dialect of its session: the filter
// rules and their WHERE clause, the row count, the five copy formats and the cleaning of values
// before they are written back.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariant>
#include <optional>

#include "core/utils/row.h"
#include "domain/services/db/sql_dialect.h"

enum class FilterOp { contains, notContains, equals, notEquals, startsWith, endsWith, isNull, isNotNull, greaterThan, lessThan };
// "and" and "or" are C++ operator words, hence the capitals.
enum class FilterConjunction { And, Or };
enum class CopyFormat { tabSeparated, csv, json, insertSql, updateSql };

struct FilterRule {
    QString column;
    FilterOp op = FilterOp::contains;
    QString value;
    FilterConjunction conjunction = FilterConjunction::And;
};

namespace table_sql {

// The ten operators in selector order, and the label each shows.
const QList<FilterOp> &filterOps();
QString filterOpLabel(FilterOp op);
bool filterOpTakesValue(FilterOp op);

// BaseSession::quoteIdentifier.
QString qid(const QString &identifier, SqlDialect dialect);
// SQLite: the bare table. PostgreSQL with "schema.table": the two parts. Else database.table.
QString qTable(SqlDialect dialect, const QString &database, const QString &table);

// The condition text of the rules without the word WHERE; empty when none applies.
QString buildWhereClause(const QList<FilterRule> &rules, SqlDialect dialect);
QString countStatement(const QString &qualifiedTable, const QString &whereClause);

// Optional sign, digits, optional fraction and exponent; surrounding blanks ignored; finite.
bool isDecimalNumber(const QString &text);
// The JSON form of such a number: integers as plain digits, other numbers in their shortest
// form with ".0" when integral. None for a text that is not a finite decimal number.
std::optional<QString> canonicalNumber(const QString &text);

// A string literal: MySQL doubles backslashes; a PostgreSQL text with a backslash is written
// E'...' with the backslash doubled, which reads the same under either setting of
// standard_conforming_strings, so a backslash can never end the literal early.
QString stringLiteral(const QString &text, SqlDialect dialect);
QString sqlValue(const QVariant &value, SqlDialect dialect);
QString escapeTab(const QVariant &value);
QString quoteCsv(const QString &text);
QString jsonString(const QString &text);

struct CopyContext {
    QStringList columns;
    QStringList keyColumns;
    SqlDialect dialect = SqlDialect::mySql;
    QString qualifiedTable;
};
QString copyRows(const Rows &rows, CopyFormat format, const CopyContext &context);

// A date-time text at the start of a value: 2024-01-02 03:04:05 or 2024-01-02T03:04:05.
bool startsWithDateTime(const QString &text);
// A date-time with a zone (Z, +07:00, -0500, +07) becomes the same instant as wall-clock
// time in `target`, fraction kept; with keepOffset the offset stays (PostgreSQL columns with
// a time zone read it themselves). The first "T" becomes a blank either way.
// With zMarksWallClock a final "Z" is no zone but the session's mark of a wall-clock value
// and is dropped; other offsets are still converted.
QString normalizeDateTimeText(const QString &text, bool keepOffset, const QTimeZone &target = QTimeZone::systemTimeZone(),
                              bool zMarksWallClock = false);
// Value written back by a save: none stays none, date-times cleaned, others unchanged.
QVariant normalizeChangeValue(const QVariant &value, bool keepOffset, const QTimeZone &target = QTimeZone::systemTimeZone(),
                              bool zMarksWallClock = false);
// Value of a duplicated row: trimmed, "" and "null" become none, date-times cleaned.
QVariant sanitizeValueForInsert(const QVariant &value, bool keepOffset, const QTimeZone &target = QTimeZone::systemTimeZone(),
                                bool zMarksWallClock = false);
// The column type of a PostgreSQL column that stores an instant with its zone.
bool typeKeepsOffset(SqlDialect dialect, const QString &lowerType);
// A PostgreSQL date or timestamp column without a zone: the session delivers its values as
// wall-clock text followed by "Z", so that "Z" must not move the value on a save or duplicate.
bool typeMarksWallClockWithZ(SqlDialect dialect, const QString &lowerType);

} // namespace table_sql

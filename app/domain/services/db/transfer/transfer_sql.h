#pragma once
// The SQL text a table transfer writes for its target: engine-family tests, the readers of
// source schema rows, identifier quoting, literals with date-time normalisation, the type
// mapping between the MySQL dialect and the PostgreSQL family, and the CREATE TABLE and
// multi-row INSERT statements with their upsert forms. Plain functions of their arguments.
//
// Families: a flag `pg` stands for the PostgreSQL family; everything else (MySQL, MariaDB, and
// also SQLite or MongoDB as a source) is written in the MySQL dialect. Callers take the flag
// from the session's dialect; the engine-name tests serve only where no session exists yet
// (the list of saved connections offered as targets).
//
// Literals: MySQL-dialect texts rely on backslash escapes unless the target runs with
// NO_BACKSLASH_ESCAPES, in which case quotes are doubled and backslashes left alone (the run
// reads the mode first). PostgreSQL-family date-time texts keep their zone, so the server
// stores the instant; MySQL-dialect ones drop it without converting.
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "core/utils/row.h"

namespace transfer_sql {

enum class CopyMode { insert, upsert, truncateInsert };

// How literals are written for one target.
struct LiteralRules {
    bool pg = false;
    bool noBackslashEscapes = false; // MySQL dialect only: the target's sql_mode holds it
};

bool isPgFamily(const QString &engine);    // PostgreSQL, CockroachDB, Supabase
bool isMySqlEngine(const QString &engine); // MySQL, MariaDB
bool isSqlEngine(const QString &engine);   // either: the engines a target may have

// Readers of one getTableSchema row, accepting both key styles of the sessions.
QString colName(const Row &row);
bool colIsPk(const Row &row);
QString colType(const Row &row);
bool colNullable(const Row &row);
// The key column names of a schema, in schema order.
QStringList keyColumns(const Rows &schema);

// One quoted identifier: double quotes for pg, else backticks, the quote inside doubled.
QString qi(const QString &name, bool pg);

// A column type of one family in the other's words; the text untouched when both flags match.
QString mapType(const QString &type, bool sourcePg, bool targetPg);

QString buildCreateTable(const Rows &schema, const QStringList &keys, const QString &target, bool sourcePg, bool targetPg);

// The page as one INSERT; columns from the first row's keys, a key a later row lacks is NULL.
// Only `upsert` adds a suffix. An empty page gives an empty text.
QString buildInsert(const Rows &rows, const QStringList &keys, const QString &target, const LiteralRules &rules, CopyMode mode);

// One SQL literal of a source value.
QString sqlValue(const QVariant &value, const LiteralRules &rules);

// "YYYY-MM-DD[ T]HH:MM:SS[.f][Z|±HH[:]MM]" as "YYYY-MM-DD HH:MM:SS[.f]", the zone appended
// when keepZone ("Z" as "+00:00"); none for any other text.
std::optional<QString> normalizeDt(const QString &text, bool keepZone = false);
const QRegularExpression &isoDtRe();

} // namespace transfer_sql

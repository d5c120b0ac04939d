#pragma once
// The backup screen's quick schema diff: the tables and columns (name, type, nullability,
// default) of a SOURCE and a TARGET database of the same engine, and a migration script that
// would make the target match the source. Additions are runnable; drops and changes are
// written as comments. Names are quoted with the form's quote, doubled inside; MySQL defaults
// are written as literals (DESCRIBE gives text defaults without quotes), PostgreSQL defaults
// are expressions and stay as the server gives them. The form follows the sessions' dialect,
// so CockroachDB and Supabase get the PostgreSQL form.
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"

class BaseSession;

namespace schema_migration {

// Lower-cased "Type|Null|Default", each empty when missing.
QString _colSig(const Row &column);
// The column's definition for CREATE, ADD and MODIFY.
QString _colDef(const Row &column, bool pg);
// The quoted table reference; PostgreSQL splits "schema.table" at its first dot.
QString _qTable(bool pg, const QString &table);
// The quoted column name alone.
QString quotedColumn(bool pg, const QString &name);

// The guard line that stops a comparison, none when it may run.
std::optional<QString> guard(const std::optional<ConnectionProfile> &source, const QString &sourceDb,
                             const std::optional<ConnectionProfile> &target, const QString &targetDb);

struct Side {
    ConnectionProfile profile{QString(), QString(), QString(), QString(), 0, QString(), QString()};
    QString database; // the chosen database (PostgreSQL: or schema, by the profile's database)
};
// The profile a side's session connects with.
ConnectionProfile connectProfile(const Side &side);

struct Outcome {
    QString script;
    int newTables = 0;
    int extraTables = 0;
    int changedTables = 0;
};
// Reads both connected sessions (blocking) and writes the script. Throws the sessions' errors.
Outcome compare(BaseSession &source, const Side &sourceSide, BaseSession &target, const Side &targetSide, const QDateTime &local);

} // namespace schema_migration

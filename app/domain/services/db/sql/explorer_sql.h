#pragma once
// The SQL texts the database explorer writes itself: table statements and clipboard
// templates, new-object templates, the CREATE TABLE of the create-table dialog and the
// CREATE DATABASE preview. Pure text; the explorer picks the target from its session.
//
// Every identifier goes through BaseSession::quoteIdentifier (the engine's quote, doubled
// inside) and every text literal through BaseSession::literal, whatever its source: table
// names come from the server, typed names from the user.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/services/db/sql_dialect.h"

namespace ExplorerSql {

// How statements are written for one session.
struct Target {
    SqlDialect dialect = SqlDialect::mySql; // mySql, postgreSql or sqlite
    // A PostgreSQL session whose profile names no database lists whole databases, and its
    // table references arrive as "schema.table".
    bool browseAll = false;

    bool isPostgres() const { return dialect == SqlDialect::postgreSql; }
    bool isSqlite() const { return dialect == SqlDialect::sqlite; }
};

struct TableRef {
    QString schema; // MySQL database or PostgreSQL schema; unused by SQLite
    QString table;
};

// A listed table reference in the context of a schema (the selected schema, or the sidebar
// node the row belongs to). Only a browse-all PostgreSQL listing qualifies names, so only
// there is "a.b" read as schema a, table b; elsewhere a dot belongs to the table's name.
// A bare name lives in the context schema; without one, PostgreSQL falls back to "public".
// In browse-all mode the context is a database, so a bare name lives in "public" of it.
TableRef parseTableRef(const Target &target, const QString &ref, const std::optional<QString> &contextSchema);

// Q(S).Q(T); SQLite has one file and names no schema: Q(T).
QString qualifiedName(const Target &target, const TableRef &ref);

// Without a closing semicolon. SQLite has no TRUNCATE: it empties with DELETE. PostgreSQL
// restarts the table's identity sequences and cascades only when asked to.
QString truncateSql(const Target &target, const TableRef &ref, bool cascade = false);
QString deleteAllSql(const Target &target, const TableRef &ref);
QString dropTableSql(const Target &target, const TableRef &ref);
// MySQL repeats the database on both sides; PostgreSQL and SQLite name the new table alone.
QString renameTableSql(const Target &target, const TableRef &ref, const QString &newName);

// The clipboard templates, each ending with a semicolon.
QString selectTemplate(const Target &target, const TableRef &ref);
QString createTemplate(const Target &target, const TableRef &ref);
QString insertTemplate(const Target &target, const TableRef &ref, const QStringList &columns);
QString updateTemplate(const Target &target, const TableRef &ref, const QStringList &columns);

// The tables that reference any of `tables` through foreign keys, directly or through
// others (what TRUNCATE ... CASCADE would also empty), as rows of "schema" and "name". The
// given tables themselves appear when one of them references another (or itself).
QString dependentTablesQuery(const QList<TableRef> &tables);

// The query a view opens with in a new query tab.
QString viewSelectSql(const Target &target, const QString &schema, const QString &view);

// A query-tab template for a new object of a sidebar category.
struct ObjectTemplate {
    QString kindTitle; // "View", "Function", "Event", "Trigger", or the category key
    QString sql;
};
ObjectTemplate newObjectTemplate(const Target &target, const QString &category, const QString &schema);

// --- create database ---

// An ASCII letter or underscore, then letters, digits or underscores; at most 64 characters.
bool isValidDbName(const QString &name);

struct Charset {
    QString name;
    QStringList collations; // the first is the default
};
const QList<Charset> &charsets();
// The collations offered for a character-set text: the table's, else text + "_general_ci".
QStringList collationsFor(const QString &charset);
// The preview of the create-database dialog.
QString createDatabasePreview(const QString &name, bool withCharset, const QString &charset, const QString &collation);
// A PostgreSQL profile that names a database lists that database's schemas as its databases:
// there the dialogs create and drop schemas. Dropping takes the schema's objects with it, as
// the typed confirmation says.
QString createSchemaSql(const QString &name);
QString dropSchemaSql(const QString &name);

// --- create table ---

struct ColumnDef {
    QString name;
    QString type;
    QString length;
    bool notNull = false;
    bool primaryKey = false;
    bool autoIncrement = false;
    QString defaultValue;
    bool operator==(const ColumnDef &) const = default;
};

QStringList columnTypes(const Target &target);
// The row a new dialog starts with, and the row the add-column action appends.
ColumnDef initialColumn();
ColumnDef addedColumn();
// Appends the rows of a preset ("basic", "laravel", "uuid"); any other name appends nothing.
void applyPreset(const Target &target, QList<ColumnDef> &columns, const QString &preset);

struct CreateTableSql {
    QString sql;
    // The first column whose length is not a number (or two numbers "p,s"); its length is
    // left out of sql. Empty when every length is usable.
    QString badLengthColumn;
};
// The statement for a typed table name in the selected database. The first line is the
// fixed hint "-- Masukkan nama tabel terlebih dahulu" while the name is blank.
CreateTableSql createTableSql(const Target &target, const QString &typedName, const QString &database,
                              const QList<ColumnDef> &columns);
// Whether a trimmed length text is a usable length ("255") or precision ("10,2").
bool isValidLength(const QString &length);

} // namespace ExplorerSql

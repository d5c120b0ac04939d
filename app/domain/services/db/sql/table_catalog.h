#pragma once
// What the table designer reads from the catalogue beside the session's schema, index and
// trigger rows: per column the comment, the default as SQL, the generation expression and a
// collation other than the table's and a column's own CHECK (MySQL/MariaDB) or the formatted
// type (PostgreSQL); and the names of the indexes that are the primary key or belong to a
// constraint.
//
// statements() gives what to run on the table's database connection; read() turns the rows
// into a plain record. SQLite has nothing to read: its rows are complete.
#include <QHash>
#include <QString>
#include <QStringList>

#include "core/utils/row.h"
#include "domain/services/db/sql/table_ddl.h"
#include "domain/services/db/sql_dialect.h"

namespace table_catalog {

struct Statements {
    QString columns;     // one row per column; empty: nothing to read
    QString constraints; // PostgreSQL: the table's primary-key and unique constraints
    QString checks;      // MariaDB: the columns' own CHECK clauses (fails on MySQL: let go)
};

// database and table as the designer has them: MySQL database, PostgreSQL schema; in
// PostgreSQL's browse-all mode the database and a "schema.table" name, and the statements find
// nothing on a connection to another database.
Statements statements(SqlDialect dialect, const QString &database, const QString &table);

struct Details {
    QHash<QString, FieldInfo> columns; // by column name
    QStringList primaryIndexNames;     // indexes that are the primary key ("PRIMARY", "t_pkey")
    QStringList constraintIndexNames;  // PostgreSQL: indexes of a primary-key or unique constraint
};

// columns and constraints: the rows of statements(); indexes: getTableIndexes (SQLite names
// the indexes of its keys sqlite_autoindex_...).
Details read(SqlDialect dialect, const Rows &columns, const Rows &constraints, const Rows &indexes, const Rows &checks = {});

} // namespace table_catalog

#pragma once
// Migration code for the migration generator: one text per table and framework, built from
// the table's schema rows (BaseSession::getTableSchema, describe or information-schema
// names). Pure functions: no database, no file, no state.
//
// Contract:
// - Every line of a result ends with a line feed, the last one included.
// - Attributes read with fallbacks, a missing key and a null value being the same: name
//   Field / column_name, type Type / data_type, nullable Null / is_nullable ("YES" when
//   neither), key Key / column_key, default Default / column_default, extra Extra.
// - Text placed inside a quoted string of the generated language is escaped for it: a
//   backslash before a quote or a backslash in single-quoted PHP, JavaScript and TypeScript
//   strings and in Prisma's double-quoted ones; in Raw SQL a backtick is doubled in a name
//   and a single quote in a default. Unquoted names are written as they come.
// - buildMigrationCode answers an empty text for a framework it does not know.
#include <QString>
#include <QStringList>

#include "core/utils/row.h"

namespace MigrationGenerators {

// The five targets in display order.
QStringList frameworks();

QString toPascalCase(const QString &name);
QString toRawSql(const QString &table, const Rows &columns);
QString toSequelize(const QString &table, const Rows &columns);
QString toTypeOrm(const QString &table, const Rows &columns);
QString toPrisma(const QString &table, const Rows &columns);
QString toLaravel(const QString &table, const Rows &columns);
QString buildMigrationCode(const QString &table, const Rows &columns, const QString &framework);

// Escapes for the quoted strings of the generated languages.
QString singleQuoted(const QString &text); // backslash before ' and backslash
QString doubleQuoted(const QString &text); // backslash before " and backslash

} // namespace MigrationGenerators

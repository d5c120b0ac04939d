#pragma once
// What differs between engines in a query-editor run, as plain functions: manual transactions
// and their opening statement, the default-schema step, and the engine's read-only mode. A
// picked profile is judged by its engine name; the explorer's own session by its dialect (the
// editor does not know that session's engine name).
#include <QString>
#include <optional>

#include "domain/services/db/sql_dialect.h"

namespace QueryEditorRules {

// The engine name the explorer's session stands for: "MySQL" for the MySQL protocol (and
// sessions that name no dialect), "PostgreSQL", "SQLite", "NoSQL".
QString engineOfDialect(SqlDialect dialect);

// "MySQL", "MariaDB", "PostgreSQL", "CockroachDB", "Supabase", "MSSQL" and "SSH Only".
bool hasManualTransactions(const QString &engine);
// "BEGIN" for the PostgreSQL family, "BEGIN TRANSACTION" for MSSQL, else "START TRANSACTION".
QString beginStatement(const QString &engine);
inline const QString commitStatement = QStringLiteral("COMMIT");
inline const QString rollbackStatement = QStringLiteral("ROLLBACK");

enum class SchemaStep { none, use, searchPath };
// A picked profile: USE for "MySQL" and "MSSQL", the search path for "PostgreSQL" and
// "CockroachDB", nothing for every other engine ("MariaDB" and "Supabase" included).
SchemaStep schemaStepForEngine(const QString &engine);
// The explorer's session: USE for the MySQL protocol, the search path for PostgreSQL.
SchemaStep schemaStepForDialect(SqlDialect dialect);
// USE `name` / SET search_path TO "name", the name quoted by BaseSession::quoteIdentifier.
QString schemaStatement(SchemaStep step, const QString &database);
// A run text that begins with "USE " (after leading white space, any letter case) picks its
// database itself.
bool choosesItsOwnDatabase(const QString &runText);

// The statement that puts a connection in the engine's read-only mode (on) or back (off):
// MySQL SET SESSION TRANSACTION READ ONLY / READ WRITE, PostgreSQL SET SESSION
// CHARACTERISTICS AS TRANSACTION READ ONLY / READ WRITE, SQLite PRAGMA query_only = ON / OFF;
// none for dialects without such a mode.
std::optional<QString> readOnlyModeStatement(SqlDialect dialect, bool on);

// The error text (the session's "ERROR 25P02: …") of a statement sent into a PostgreSQL
// transaction that an earlier failure aborted.
bool isAbortedTransactionError(const QString &error);

} // namespace QueryEditorRules

#pragma once
// The dialect an engine name stands for, for code that has only a profile (nothing connected
// yet). Once a session exists, ask it (BaseSession::dialect()): the session class decides.
//
// MySQL family -> mySql, PostgreSQL family (PostgreSQL, CockroachDB, Supabase) -> postgreSql,
// SQLite -> sqlite, MongoDB, Firestore and REST API -> noSql, every other name -> generic.
#include <QString>

#include "domain/services/db/sql_dialect.h"

SqlDialect dialectForEngine(const QString &engine);

// How the dialect is named to the user: "MySQL", "PostgreSQL", "SQLite", "NoSQL", "SQL".
QString dialectName(SqlDialect dialect);

#pragma once
// The SQL dialects the sessions and the statement splitter tell apart. `generic` keeps the
// splitter's historic rules ("#" comments, backslash escapes, backtick quotes) for callers that
// name none; `noSql` is the dialect of sessions that take no SQL at all (MongoDB, Firestore,
// REST API).
enum class SqlDialect { generic, mySql, postgreSql, sqlite, noSql };

#pragma once
// The SQL dialects the sessions and the statement splitter tell apart. `generic` keeps the
// splitter's historic rules ("#" comments, backslash escapes) for callers that name none.
enum class SqlDialect { generic, mySql, postgreSql, sqlite };

#pragma once
// The database monitor's statements: which family a session's dialect reads figures as, and
// the exact text sent for each figure, the table sizes, the process list and the status.
#include <QList>
#include <QString>

#include "domain/services/db/sql_dialect.h"

namespace MonitorSql {

// By the session's dialect, so MariaDB (MySQL dialect) and Supabase or CockroachDB
// (PostgreSQL dialect) get the figures whose statements run on them.
enum class Family { mySql, postgreSql, none };
Family family(SqlDialect dialect);

// How a figure's first-row value is shown.
enum class ValueKind { text, duration, count, bytes, firstTwoWords };

struct Figure {
    QString label;
    QString sql;
    QString column;
    ValueKind kind = ValueKind::text;
};

// The name as an SQL string literal: single quotes doubled, and on MySQL backslashes too
// (MySQL reads them as escapes unless NO_BACKSLASH_ESCAPES is set).
QString stringLiteral(const QString &name, Family family);

// The single-value figures in the order they are sent; none for Family::none.
QList<Figure> figures(Family family, const QString &database);
// Empty for Family::none.
QString tableSizes(Family family, const QString &database);
QString processes(Family family);
// MySQL family only ("SHOW STATUS"); empty otherwise.
QString status(Family family);

} // namespace MonitorSql

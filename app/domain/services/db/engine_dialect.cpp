#include "domain/services/db/engine_dialect.h"

#include "domain/models/engine_names.h"

SqlDialect dialectForEngine(const QString &engine) {
    if (EngineNames::isMySqlFamily(engine)) return SqlDialect::mySql;
    if (EngineNames::isPostgresFamily(engine)) return SqlDialect::postgreSql;
    if (engine == EngineNames::sqlite) return SqlDialect::sqlite;
    if (engine == EngineNames::mongodb || engine == EngineNames::firestore || engine == EngineNames::restApi)
        return SqlDialect::noSql;
    return SqlDialect::generic;
}

QString dialectName(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::mySql: return QStringLiteral("MySQL");
    case SqlDialect::postgreSql: return QStringLiteral("PostgreSQL");
    case SqlDialect::sqlite: return QStringLiteral("SQLite");
    case SqlDialect::noSql: return QStringLiteral("NoSQL");
    case SqlDialect::generic: break;
    }
    return QStringLiteral("SQL");
}

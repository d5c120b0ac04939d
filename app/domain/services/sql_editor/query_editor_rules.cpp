#include "domain/services/sql_editor/query_editor_rules.h"

#include <QStringList>

#include "domain/models/engine_names.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/engine_dialect.h"

namespace QueryEditorRules {

QString engineOfDialect(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::postgreSql: return EngineNames::postgresql;
    case SqlDialect::sqlite: return EngineNames::sqlite;
    case SqlDialect::noSql: return dialectName(dialect);
    case SqlDialect::mySql:
    case SqlDialect::generic: break;
    }
    return EngineNames::mysql;
}

bool hasManualTransactions(const QString &engine) {
    static const QStringList engines = {EngineNames::mysql,       EngineNames::mariadb,  EngineNames::postgresql,
                                        EngineNames::cockroachdb, EngineNames::supabase, EngineNames::mssql,
                                        EngineNames::sshOnly};
    return engines.contains(engine);
}

QString beginStatement(const QString &engine) {
    if (EngineNames::isPostgresFamily(engine)) return QStringLiteral("BEGIN");
    if (engine == EngineNames::mssql) return QStringLiteral("BEGIN TRANSACTION");
    return QStringLiteral("START TRANSACTION");
}

SchemaStep schemaStepForEngine(const QString &engine) {
    if (engine == EngineNames::mysql || engine == EngineNames::mssql) return SchemaStep::use;
    if (engine == EngineNames::postgresql || engine == EngineNames::cockroachdb) return SchemaStep::searchPath;
    return SchemaStep::none;
}

SchemaStep schemaStepForDialect(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::mySql: return SchemaStep::use;
    case SqlDialect::postgreSql: return SchemaStep::searchPath;
    default: return SchemaStep::none;
    }
}

QString schemaStatement(SchemaStep step, const QString &database) {
    switch (step) {
    case SchemaStep::use: return QStringLiteral("USE ") + BaseSession::quoteIdentifier(database, SqlDialect::mySql);
    case SchemaStep::searchPath:
        return QStringLiteral("SET search_path TO ") + BaseSession::quoteIdentifier(database, SqlDialect::postgreSql);
    case SchemaStep::none: break;
    }
    return QString();
}

bool choosesItsOwnDatabase(const QString &runText) {
    qsizetype i = 0;
    while (i < runText.size() && runText[i].isSpace()) ++i;
    return runText.mid(i, 4).toUpper() == QLatin1String("USE ");
}

bool isAbortedTransactionError(const QString &error) { return error.contains(QLatin1String(" 25P02:")); }

std::optional<QString> readOnlyModeStatement(SqlDialect dialect, bool on) {
    switch (dialect) {
    case SqlDialect::mySql:
        return on ? QStringLiteral("SET SESSION TRANSACTION READ ONLY") : QStringLiteral("SET SESSION TRANSACTION READ WRITE");
    case SqlDialect::postgreSql:
        return on ? QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")
                  : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE");
    case SqlDialect::sqlite: return on ? QStringLiteral("PRAGMA query_only = ON") : QStringLiteral("PRAGMA query_only = OFF");
    case SqlDialect::generic:
    case SqlDialect::noSql: break;
    }
    return std::nullopt;
}

} // namespace QueryEditorRules

#include "domain/services/db/sql/monitor_sql.h"

#include <QStringList>

namespace MonitorSql {

Family family(SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::mySql:
        return Family::mySql;
    case SqlDialect::postgreSql:
        return Family::postgreSql;
    default:
        return Family::none;
    }
}

QString stringLiteral(const QString &name, Family family) {
    QString text = name;
    if (family == Family::mySql) text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QList<Figure> figures(Family family, const QString &database) {
    switch (family) {
    case Family::mySql:
        return {
            {QStringLiteral("Version"), QStringLiteral("SELECT VERSION() as v"), QStringLiteral("v"), ValueKind::text},
            {QStringLiteral("Uptime"), QStringLiteral("SHOW STATUS LIKE 'Uptime'"), QStringLiteral("Value"), ValueKind::duration},
            {QStringLiteral("Connections"), QStringLiteral("SHOW STATUS LIKE 'Threads_connected'"), QStringLiteral("Value"),
             ValueKind::text},
            {QStringLiteral("Total Queries"), QStringLiteral("SHOW STATUS LIKE 'Questions'"), QStringLiteral("Value"),
             ValueKind::count},
            {QStringLiteral("Charset"), QStringLiteral("SHOW VARIABLES LIKE 'character_set_server'"), QStringLiteral("Value"),
             ValueKind::text},
            {QStringLiteral("Buffer Pool"), QStringLiteral("SHOW VARIABLES LIKE 'innodb_buffer_pool_size'"),
             QStringLiteral("Value"), ValueKind::bytes},
        };
    case Family::postgreSql:
        return {
            {QStringLiteral("Version"), QStringLiteral("SELECT version() as v"), QStringLiteral("v"), ValueKind::firstTwoWords},
            {QStringLiteral("Connections"), QStringLiteral("SELECT count(*) as cnt FROM pg_stat_activity"), QStringLiteral("cnt"),
             ValueKind::text},
            {QStringLiteral("DB Size"),
             QStringLiteral("SELECT pg_size_pretty(pg_database_size(") + stringLiteral(database, family) + QStringLiteral(")) as sz"),
             QStringLiteral("sz"), ValueKind::text},
        };
    case Family::none:
        break;
    }
    return {};
}

QString tableSizes(Family family, const QString &database) {
    switch (family) {
    case Family::mySql:
        return QStringList{
            QStringLiteral("SELECT TABLE_NAME as name,"),
            QStringLiteral("TABLE_ROWS as rows_count,"),
            QStringLiteral("ROUND(DATA_LENGTH / 1024 / 1024, 2) as data_mb,"),
            QStringLiteral("ROUND(INDEX_LENGTH / 1024 / 1024, 2) as index_mb,"),
            QStringLiteral("ROUND((DATA_LENGTH + INDEX_LENGTH) / 1024 / 1024, 2) as total_mb,"),
            QStringLiteral("ENGINE as engine,"),
            QStringLiteral("TABLE_COLLATION as collation"),
            QStringLiteral("FROM INFORMATION_SCHEMA.TABLES"),
            QStringLiteral("WHERE TABLE_SCHEMA = ") + stringLiteral(database, family),
            QStringLiteral("AND TABLE_TYPE = 'BASE TABLE'"),
            QStringLiteral("ORDER BY (DATA_LENGTH + INDEX_LENGTH) DESC"),
        }
            .join(QLatin1Char('\n'));
    case Family::postgreSql:
        return QStringList{
            QStringLiteral("SELECT schemaname || '.' || relname as name,"),
            QStringLiteral("n_live_tup as rows_count,"),
            QStringLiteral("pg_size_pretty(pg_total_relation_size(relid)) as total_mb,"),
            QStringLiteral("pg_size_pretty(pg_relation_size(relid)) as data_mb,"),
            QStringLiteral("pg_size_pretty(pg_indexes_size(relid)) as index_mb"),
            QStringLiteral("FROM pg_stat_user_tables"),
            QStringLiteral("ORDER BY pg_total_relation_size(relid) DESC"),
        }
            .join(QLatin1Char('\n'));
    case Family::none:
        break;
    }
    return {};
}

QString processes(Family family) {
    switch (family) {
    case Family::mySql:
        return QStringLiteral("SHOW PROCESSLIST");
    case Family::postgreSql:
        return QStringList{
            QStringLiteral("SELECT pid, usename, datname, state,"),
            QStringLiteral("SUBSTRING(query FROM 1 FOR 200) as query,"),
            QStringLiteral("query_start::text as query_start"),
            QStringLiteral("FROM pg_stat_activity"),
            QStringLiteral("WHERE datname IS NOT NULL"),
            QStringLiteral("ORDER BY query_start DESC NULLS LAST"),
            QStringLiteral("LIMIT 50"),
        }
            .join(QLatin1Char('\n'));
    case Family::none:
        break;
    }
    return {};
}

QString status(Family family) { return family == Family::mySql ? QStringLiteral("SHOW STATUS") : QString(); }

} // namespace MonitorSql

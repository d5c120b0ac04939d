#include "domain/services/db/sql/table_catalog.h"

#include "domain/services/db/base_session.h"

namespace table_catalog {

namespace {

QString textOrEmpty(const Row &r, const QString &key) { return r.isNull(key) ? QString() : r.text(key); }

// MariaDB reports a default as SQL (literals quoted); MySQL reports a literal's bare text and
// marks expressions with DEFAULT_GENERATED.
QString mySqlDefault(const QString &reported, bool mariadb, const QString &extra) {
    if (mariadb) return reported;
    if (extra.contains(QLatin1String("DEFAULT_GENERATED"), Qt::CaseInsensitive))
        return table_ddl::defaultSql(reported, SqlDialect::mySql) == reported ? reported
                                                                              : QStringLiteral("(") + reported + QLatin1Char(')');
    return table_ddl::stringLiteral(reported, SqlDialect::mySql);
}

FieldInfo mySqlColumn(const Row &r) {
    FieldInfo i;
    const bool mariadb = r.text(QStringLiteral("v")).contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    const QString extra = r.text(QStringLiteral("EXTRA"));
    i.comment = r.text(QStringLiteral("COLUMN_COMMENT"));
    if (r.isNull(QStringLiteral("COLUMN_DEFAULT")))
        i.defaultSql = QString();
    else
        i.defaultSql = mySqlDefault(r.text(QStringLiteral("COLUMN_DEFAULT")), mariadb, extra);
    i.generationExpression = textOrEmpty(r, QStringLiteral("GENERATION_EXPRESSION"));
    i.generatedStored = extra.contains(QLatin1String("STORED"), Qt::CaseInsensitive);
    // Only a collation other than the table's needs naming: MODIFY gives the table's.
    const QString collation = textOrEmpty(r, QStringLiteral("COLLATION_NAME"));
    if (collation != r.text(QStringLiteral("TABLE_COLLATION"))) {
        i.collation = collation;
        i.characterSet = textOrEmpty(r, QStringLiteral("CHARACTER_SET_NAME"));
    }
    return i;
}

} // namespace

Statements statements(SqlDialect dialect, const QString &database, const QString &table) {
    Statements s;
    if (dialect == SqlDialect::mySql) {
        s.columns =
            QStringLiteral("SELECT VERSION() AS v, COLUMN_NAME, COLUMN_DEFAULT, COLUMN_COMMENT, GENERATION_EXPRESSION, EXTRA, "
                           "CHARACTER_SET_NAME, COLLATION_NAME, (SELECT TABLE_COLLATION FROM information_schema.TABLES t WHERE "
                           "t.TABLE_SCHEMA = %1 AND t.TABLE_NAME = %2) AS TABLE_COLLATION FROM information_schema.COLUMNS WHERE "
                           "TABLE_SCHEMA = %1 AND TABLE_NAME = %2 ORDER BY ORDINAL_POSITION")
                .arg(table_ddl::stringLiteral(database, dialect), table_ddl::stringLiteral(table, dialect));
        // MariaDB's column checks (MySQL has none of its own: this fails there, and is let go).
        s.checks = QStringLiteral("SELECT CONSTRAINT_NAME AS col, CHECK_CLAUSE AS clause FROM "
                                       "information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = %1 AND TABLE_NAME = %2 "
                                       "AND LEVEL = 'Column'")
                            .arg(table_ddl::stringLiteral(database, dialect), table_ddl::stringLiteral(table, dialect));
    } else if (dialect == SqlDialect::postgreSql) {
        const QString schema = table_ddl::schemaOf(database, table);
        const QString bare = table_ddl::bareTable(table);
        QString where = QStringLiteral("n.nspname = %1 AND c.relname = %2")
                            .arg(table_ddl::stringLiteral(schema, dialect), table_ddl::stringLiteral(bare, dialect));
        // Browse-all mode ("schema.table" of the database `database`): these run on that
        // database's connection; should they ever reach another database holding a table of
        // that name, they find nothing rather than that table's types and comments.
        if (table.contains(QLatin1Char('.')))
            where += QStringLiteral(" AND current_database() = %1").arg(table_ddl::stringLiteral(database, dialect));
        s.columns = QStringLiteral(
                        "SELECT a.attname AS name, format_type(a.atttypid, a.atttypmod) AS type, col_description(a.attrelid, "
                        "a.attnum) AS comment FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON "
                        "n.oid = c.relnamespace WHERE ") +
                    where + QStringLiteral(" AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum");
        s.constraints =
            QStringLiteral("SELECT con.conname AS name, con.contype AS kind FROM pg_constraint con JOIN pg_class c ON c.oid = "
                           "con.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace WHERE ") +
            where + QStringLiteral(" AND con.contype IN ('p', 'u')");
    }
    return s;
}

Details read(SqlDialect dialect, const Rows &columns, const Rows &constraints, const Rows &indexes, const Rows &checks) {
    Details d;
    for (const Row &r : columns) {
        if (dialect == SqlDialect::mySql) {
            d.columns.insert(r.text(QStringLiteral("COLUMN_NAME")), mySqlColumn(r));
        } else if (dialect == SqlDialect::postgreSql) {
            FieldInfo i;
            i.comment = textOrEmpty(r, QStringLiteral("comment"));
            i.formattedType = r.text(QStringLiteral("type"));
            d.columns.insert(r.text(QStringLiteral("name")), i);
        }
    }
    if (dialect == SqlDialect::mySql) d.primaryIndexNames << QStringLiteral("PRIMARY");
    for (const Row &r : checks) d.columns[r.text(QStringLiteral("col"))].check = r.text(QStringLiteral("clause"));
    for (const Row &r : constraints) {
        d.constraintIndexNames << r.text(QStringLiteral("name"));
        if (r.text(QStringLiteral("kind")) == QLatin1String("p")) d.primaryIndexNames << r.text(QStringLiteral("name"));
    }
    if (dialect == SqlDialect::sqlite) {
        using I = catalog::IndexRow;
        for (const Row &r : indexes)
            if (r.text(I::Key_name).startsWith(QLatin1String("sqlite_autoindex_"))) d.primaryIndexNames << r.text(I::Key_name);
    }
    return d;
}

} // namespace table_catalog

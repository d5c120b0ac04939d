#include "domain/services/explorer_sql.h"

#include <QRegularExpression>

#include "domain/services/base_session.h"

namespace ExplorerSql {

namespace {

QString q(const Target &target, const QString &name) { return BaseSession::quoteIdentifier(name, target.dialect); }
QString lit(const Target &target, const QString &text) { return BaseSession::literal(text, target.dialect); }

} // namespace

TableRef parseTableRef(const Target &target, const QString &ref, const std::optional<QString> &contextSchema) {
    if (target.isPostgres() && target.browseAll) {
        const qsizetype dot = ref.indexOf(QLatin1Char('.'));
        if (dot > 0 && dot < ref.size() - 1) return {ref.left(dot), ref.mid(dot + 1)};
        return {QStringLiteral("public"), ref};
    }
    if (target.isPostgres()) return {contextSchema.value_or(QStringLiteral("public")), ref};
    return {contextSchema.value_or(QString()), ref};
}

QString qualifiedName(const Target &target, const TableRef &ref) {
    return BaseSession::qualifiedTable(target.dialect, ref.schema, ref.table);
}

QString truncateSql(const Target &target, const TableRef &ref, bool cascade) {
    if (target.isSqlite()) return QStringLiteral("DELETE FROM ") + qualifiedName(target, ref);
    QString sql = QStringLiteral("TRUNCATE TABLE ") + qualifiedName(target, ref);
    if (target.isPostgres()) {
        sql += QStringLiteral(" RESTART IDENTITY");
        if (cascade) sql += QStringLiteral(" CASCADE");
    }
    return sql;
}

QString deleteAllSql(const Target &target, const TableRef &ref) {
    return QStringLiteral("DELETE FROM ") + qualifiedName(target, ref);
}

QString dropTableSql(const Target &target, const TableRef &ref) {
    return QStringLiteral("DROP TABLE ") + qualifiedName(target, ref);
}

QString renameTableSql(const Target &target, const TableRef &ref, const QString &newName) {
    QString renamed = q(target, newName);
    if (target.dialect == SqlDialect::mySql) renamed = qualifiedName(target, {ref.schema, newName});
    return QStringLiteral("ALTER TABLE ") + qualifiedName(target, ref) + QStringLiteral(" RENAME TO ") + renamed;
}

QString selectTemplate(const Target &target, const TableRef &ref) {
    return QStringLiteral("SELECT * FROM ") + qualifiedName(target, ref) + QStringLiteral(" LIMIT 100;");
}

QString createTemplate(const Target &target, const TableRef &ref) {
    if (target.isPostgres())
        return QStringLiteral("SELECT pg_get_tabledef(") + lit(target, ref.schema + QLatin1Char('.') + ref.table) +
               QStringLiteral(") AS ddl;");
    if (target.isSqlite())
        return QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ") +
               lit(target, ref.table) + QLatin1Char(';');
    return QStringLiteral("SHOW CREATE TABLE ") + qualifiedName(target, ref) + QLatin1Char(';');
}

QString insertTemplate(const Target &target, const TableRef &ref, const QStringList &columns) {
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << q(target, c);
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO ") + qualifiedName(target, ref) + QStringLiteral(" (") +
           quoted.join(QStringLiteral(", ")) + QStringLiteral(")\nVALUES (") + marks.join(QStringLiteral(", ")) +
           QStringLiteral(");");
}

QString updateTemplate(const Target &target, const TableRef &ref, const QStringList &columns) {
    QStringList sets;
    for (const QString &c : columns) sets << q(target, c) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE ") + qualifiedName(target, ref) + QStringLiteral("\nSET ") +
           sets.join(QStringLiteral(",\n  ")) + QStringLiteral("\nWHERE ") + q(target, QStringLiteral("id")) +
           QStringLiteral(" = ?;");
}

QString dependentTablesQuery(const QList<TableRef> &tables) {
    const Target pg{SqlDialect::postgreSql, false};
    QStringList oids;
    for (const TableRef &t : tables) oids << lit(pg, qualifiedName(pg, t)) + QStringLiteral("::regclass");
    const QString roots = QStringLiteral("ARRAY[") + oids.join(QStringLiteral(", ")) + QStringLiteral("]::oid[]");
    return QStringLiteral(
               "WITH RECURSIVE deps(oid) AS ("
               "SELECT c.conrelid FROM pg_constraint c WHERE c.contype = 'f' AND c.confrelid = ANY(%1) "
               "UNION SELECT c.conrelid FROM pg_constraint c JOIN deps d ON c.confrelid = d.oid "
               "WHERE c.contype = 'f') "
               "SELECT DISTINCT n.nspname AS schema, r.relname AS name FROM deps "
               "JOIN pg_class r ON r.oid = deps.oid JOIN pg_namespace n ON n.oid = r.relnamespace ORDER BY 1, 2")
        .arg(roots);
}

QString viewSelectSql(const Target &target, const QString &schema, const QString &view) {
    // A bare PostgreSQL name would resolve through the search path, not in this schema.
    if (target.isPostgres() && !target.browseAll) return QStringLiteral("SELECT * FROM ") + q(target, schema) +
                                                         QLatin1Char('.') + q(target, view);
    return QStringLiteral("SELECT * FROM ") + q(target, view);
}

ObjectTemplate newObjectTemplate(const Target &target, const QString &category, const QString &schema) {
    const QString s = q(target, schema);
    auto name = [&](const char *placeholder) { return s + QLatin1Char('.') + q(target, QString::fromLatin1(placeholder)); };
    QStringList lines;
    QString title;
    if (category == QLatin1String("views")) {
        title = QStringLiteral("View");
        lines << QStringLiteral("CREATE OR REPLACE VIEW ") + name("view_name") + QStringLiteral(" AS")
              << QStringLiteral("SELECT") << QStringLiteral("    column1,") << QStringLiteral("    column2")
              << QStringLiteral("FROM ") + name("table_name") << QStringLiteral("WHERE condition = 1;");
    } else if (category == QLatin1String("functions")) {
        title = QStringLiteral("Function");
        lines << QStringLiteral("DELIMITER //") << QStringLiteral("CREATE FUNCTION ") + name("function_name") + QLatin1Char('(')
              << QStringLiteral("    param1 VARCHAR(255)") << QStringLiteral(") RETURNS VARCHAR(255)")
              << QStringLiteral("DETERMINISTIC") << QStringLiteral("BEGIN")
              << QStringLiteral("    DECLARE result VARCHAR(255);") << QStringLiteral("    SET result = param1;")
              << QStringLiteral("    RETURN result;") << QStringLiteral("END //") << QStringLiteral("DELIMITER ;");
    } else if (category == QLatin1String("events")) {
        title = QStringLiteral("Event");
        lines << QStringLiteral("CREATE EVENT ") + name("event_name") << QStringLiteral("ON SCHEDULE EVERY 1 DAY")
              << QStringLiteral("STARTS CURRENT_TIMESTAMP") << QStringLiteral("DO BEGIN")
              << QStringLiteral("    -- Isi logic event di sini") << QStringLiteral("    DELETE FROM ") + name("logs")
              << QStringLiteral("    WHERE created_at < DATE_SUB(NOW(), INTERVAL 30 DAY);") << QStringLiteral("END;");
    } else if (category == QLatin1String("triggers")) {
        title = QStringLiteral("Trigger");
        lines << QStringLiteral("CREATE TRIGGER ") + name("trigger_name")
              << QStringLiteral("BEFORE INSERT ON ") + name("table_name") << QStringLiteral("FOR EACH ROW")
              << QStringLiteral("BEGIN") << QStringLiteral("    -- Isi logic trigger di sini")
              << QStringLiteral("    SET NEW.created_at = NOW();") << QStringLiteral("END;");
    } else {
        title = category;
        lines << QStringLiteral("-- Template tidak tersedia");
    }
    return {title, lines.join(QLatin1Char('\n'))};
}

// --- create database ---

bool isValidDbName(const QString &name) {
    static const QRegularExpression rule(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return !name.isEmpty() && name.size() <= 64 && rule.match(name).hasMatch();
}

const QList<Charset> &charsets() {
    static const QList<Charset> table = {
        {QStringLiteral("utf8mb4"),
         {QStringLiteral("utf8mb4_unicode_ci"), QStringLiteral("utf8mb4_general_ci"), QStringLiteral("utf8mb4_bin")}},
        {QStringLiteral("utf8"),
         {QStringLiteral("utf8_unicode_ci"), QStringLiteral("utf8_general_ci"), QStringLiteral("utf8_bin")}},
        {QStringLiteral("latin1"),
         {QStringLiteral("latin1_swedish_ci"), QStringLiteral("latin1_general_ci"), QStringLiteral("latin1_bin")}},
        {QStringLiteral("ascii"), {QStringLiteral("ascii_general_ci"), QStringLiteral("ascii_bin")}},
        {QStringLiteral("utf16"), {QStringLiteral("utf16_general_ci"), QStringLiteral("utf16_bin")}},
    };
    return table;
}

QStringList collationsFor(const QString &charset) {
    for (const Charset &c : charsets())
        if (c.name == charset) return c.collations;
    return {charset + QStringLiteral("_general_ci")};
}

QString createDatabasePreview(const QString &name, bool withCharset, const QString &charset,
                              const QString &collation) {
    if (!withCharset)
        return QStringLiteral("CREATE DATABASE ") + BaseSession::quoteIdentifier(name, SqlDialect::postgreSql) +
               QLatin1Char(';');
    return QStringLiteral("CREATE DATABASE ") + BaseSession::quoteIdentifier(name, SqlDialect::mySql) +
           QStringLiteral("\n  CHARACTER SET ") + charset + QStringLiteral("\n  COLLATE ") + collation +
           QLatin1Char(';');
}

QString createSchemaSql(const QString &name) {
    return QStringLiteral("CREATE SCHEMA ") + BaseSession::quoteIdentifier(name, SqlDialect::postgreSql);
}

QString dropSchemaSql(const QString &name) {
    return QStringLiteral("DROP SCHEMA ") + BaseSession::quoteIdentifier(name, SqlDialect::postgreSql) +
           QStringLiteral(" CASCADE");
}

// --- create table ---

QStringList columnTypes(const Target &target) {
    if (target.isPostgres())
        return {"BIGINT", "INTEGER", "SMALLINT", "SERIAL", "BIGSERIAL", "DECIMAL", "NUMERIC", "REAL",
                "DOUBLE PRECISION", "VARCHAR", "CHAR", "TEXT", "DATE", "TIMESTAMP", "TIMESTAMPTZ", "TIME",
                "INTERVAL", "BOOLEAN", "UUID", "JSON", "JSONB", "BYTEA"};
    return {"BIGINT", "INT", "TINYINT", "SMALLINT", "MEDIUMINT", "DECIMAL", "FLOAT", "DOUBLE",
            "VARCHAR", "CHAR", "TEXT", "MEDIUMTEXT", "LONGTEXT", "DATE", "DATETIME", "TIMESTAMP",
            "TIME", "YEAR", "BOOLEAN", "ENUM", "JSON", "BLOB", "BINARY"};
}

ColumnDef initialColumn() { return {QStringLiteral("id"), QStringLiteral("BIGINT"), {}, true, true, true, {}}; }
ColumnDef addedColumn() { return {{}, QStringLiteral("VARCHAR"), QStringLiteral("255"), false, false, false, {}}; }

void applyPreset(const Target &target, QList<ColumnDef> &columns, const QString &preset) {
    auto col = [](const char *name, const char *type, const char *len = "", bool nn = false, bool pk = false,
                  bool ai = false, const char *def = "") {
        return ColumnDef{QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(len), nn, pk, ai,
                         QString::fromLatin1(def)};
    };
    if (preset == QLatin1String("basic")) {
        columns << col("id", "BIGINT", "", true, true, true) << col("name", "VARCHAR", "255", true)
                << col("created_at", "TIMESTAMP") << col("updated_at", "TIMESTAMP");
    } else if (preset == QLatin1String("laravel")) {
        columns << col("id", "BIGINT", "", true, true, true) << col("name", "VARCHAR", "255", true)
                << col("description", "TEXT") << col("is_active", "BOOLEAN", "", true, false, false, "true")
                << col("created_at", "TIMESTAMP") << col("updated_at", "TIMESTAMP");
    } else if (preset == QLatin1String("uuid")) {
        columns << (target.isPostgres() ? col("id", "UUID", "", true, true) : col("id", "CHAR", "36", true, true))
                << col("name", "VARCHAR", "255", true) << col("created_at", "TIMESTAMP")
                << col("updated_at", "TIMESTAMP");
    }
}

bool isValidLength(const QString &length) {
    static const QRegularExpression rule(QStringLiteral("^\\d{1,10}(\\s*,\\s*\\d{1,10})?$"));
    return rule.match(length.trimmed()).hasMatch();
}

namespace {

bool isSingleNumber(const QString &length) {
    static const QRegularExpression rule(QStringLiteral("^\\d{1,10}$"));
    return rule.match(length).hasMatch();
}

QString normalisedLength(const QString &length) {
    QString out = length.trimmed();
    out.remove(QLatin1Char(' '));
    return out;
}

// The type text of a column; flags `bad` when a length that counts is not a number.
QString typeText(const Target &target, const ColumnDef &c, bool &bad) {
    const QString type = c.type;
    const QString len = normalisedLength(c.length);
    auto sized = [&](bool precisionAllowed) {
        if (len.isEmpty()) return type;
        if (precisionAllowed ? !isValidLength(len) : !isSingleNumber(len)) {
            bad = true;
            return type;
        }
        return type + QLatin1Char('(') + len + QLatin1Char(')');
    };
    if (target.isPostgres()) {
        if (c.autoIncrement && type == QLatin1String("BIGINT")) return QStringLiteral("BIGSERIAL");
        if (c.autoIncrement && type == QLatin1String("INTEGER")) return QStringLiteral("SERIAL");
        if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR")) return sized(false);
        if (type == QLatin1String("DECIMAL") || type == QLatin1String("NUMERIC")) return sized(true);
        return type;
    }
    if (type == QLatin1String("VARCHAR") && len.isEmpty()) return QStringLiteral("VARCHAR(255)");
    if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR")) return sized(false);
    if (type == QLatin1String("DECIMAL") || type == QLatin1String("FLOAT")) return sized(true);
    return type;
}

// Keywords that mean a value rather than a text, written bare; every other default is a
// quoted literal.
QString defaultText(const Target &target, const QString &value) {
    static const QStringList bare = {"NULL", "TRUE", "FALSE", "CURRENT_TIMESTAMP", "CURRENT_DATE", "CURRENT_TIME",
                                     "LOCALTIMESTAMP", "NOW()"};
    const QString upper = value.toUpper();
    if (bare.contains(upper)) return upper;
    return lit(target, value);
}

} // namespace

CreateTableSql createTableSql(const Target &target, const QString &typedName, const QString &database,
                              const QList<ColumnDef> &columns) {
    const QString name = typedName.trimmed();
    if (name.isEmpty()) return {QStringLiteral("-- Masukkan nama tabel terlebih dahulu"), {}};

    QString qualifier, table = name;
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot > 0 && dot < name.size() - 1) {
        qualifier = name.left(dot);
        table = name.mid(dot + 1);
    }
    QString header;
    if (target.isPostgres()) {
        if (qualifier.isEmpty()) qualifier = target.browseAll ? QStringLiteral("public") : database;
        if (qualifier.isEmpty()) qualifier = QStringLiteral("public");
        header = qualifiedName(target, {qualifier, table});
    } else {
        // A qualifier typed for MySQL is not used: the table goes into the selected database.
        header = qualifiedName(target, {database, table});
    }

    // SQLite numbers rows itself: AUTOINCREMENT is only allowed on the one INTEGER PRIMARY KEY.
    int keyCount = 0;
    for (const ColumnDef &c : columns)
        if (!c.name.trimmed().isEmpty() && c.primaryKey) ++keyCount;

    CreateTableSql out;
    QStringList lines, keys;
    for (const ColumnDef &c : columns) {
        const QString col = c.name.trimmed();
        if (col.isEmpty()) continue;
        bool bad = false;
        QString line = QStringLiteral("  ") + q(target, col) + QLatin1Char(' ');
        const bool sqliteRowId = target.isSqlite() && c.autoIncrement && c.primaryKey && keyCount == 1;
        if (sqliteRowId) {
            line += QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        } else {
            line += typeText(target, c, bad);
            if (target.dialect == SqlDialect::mySql && c.autoIncrement) line += QStringLiteral(" AUTO_INCREMENT");
        }
        if (bad && out.badLengthColumn.isEmpty()) out.badLengthColumn = col;
        if (c.notNull) line += QStringLiteral(" NOT NULL");
        const QString def = c.defaultValue.trimmed();
        if (!def.isEmpty()) line += QStringLiteral(" DEFAULT ") + defaultText(target, def);
        if (c.primaryKey && !sqliteRowId) keys << q(target, col);
        lines << line;
    }
    QString sql = QStringLiteral("CREATE TABLE ") + header + QStringLiteral(" (\n") + lines.join(QStringLiteral(",\n"));
    if (!keys.isEmpty()) sql += QStringLiteral(",\n  PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
    sql += QStringLiteral("\n);");
    out.sql = sql;
    return out;
}

} // namespace ExplorerSql

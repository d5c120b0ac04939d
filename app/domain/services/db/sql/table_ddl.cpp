#include "domain/services/db/sql/table_ddl.h"

#include <QHash>
#include <QRegularExpression>

#include "domain/services/db/base_session.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "domain/services/db/sql/table_data_sql.h"

namespace {

QString firstText(const Row &r, const char *a, const char *b, const QString &fallback = {}) {
    const QString ka = QString::fromLatin1(a), kb = QString::fromLatin1(b);
    if (r.contains(ka) && !r.isNull(ka)) return BaseSession::valueText(r.value(ka));
    if (r.contains(kb) && !r.isNull(kb)) return BaseSession::valueText(r.value(kb));
    return fallback;
}

// PostgreSQL's own type names as the designer's type list writes them.
QString postgresListName(const QString &base) {
    static const QHash<QString, QString> names = {
        {"character varying", "VARCHAR"},
        {"varchar", "VARCHAR"},
        {"character", "CHAR"},
        {"char", "CHAR"},
        {"bpchar", "CHAR"},
        {"integer", "INT"},
        {"int", "INT"},
        {"int4", "INT"},
        {"smallint", "SMALLINT"},
        {"int2", "SMALLINT"},
        {"bigint", "BIGINT"},
        {"int8", "BIGINT"},
        {"numeric", "NUMERIC"},
        {"decimal", "DECIMAL"},
        {"real", "REAL"},
        {"float4", "REAL"},
        {"double precision", "DOUBLE PRECISION"},
        {"float8", "DOUBLE PRECISION"},
        {"text", "TEXT"},
        {"boolean", "BOOLEAN"},
        {"bool", "BOOLEAN"},
        {"uuid", "UUID"},
        {"json", "JSON"},
        {"jsonb", "JSONB"},
        {"date", "DATE"},
        {"timestamp without time zone", "TIMESTAMP"},
        {"timestamp", "TIMESTAMP"},
        {"timestamp with time zone", "TIMESTAMPTZ"},
        {"timestamptz", "TIMESTAMPTZ"},
        {"time without time zone", "TIME"},
        {"time", "TIME"},
        {"time with time zone", "TIMETZ"},
        {"interval", "INTERVAL"},
        {"bytea", "BYTEA"},
        {"inet", "INET"},
        {"cidr", "CIDR"},
        {"macaddr", "MACADDR"},
    };
    return names.value(base.trimmed().toLower(), base.trimmed().toUpper());
}

bool validNumber(const QString &t) {
    static const QRegularExpression re(QStringLiteral("^\\d{1,5}\\z"));
    return re.match(t).hasMatch();
}

bool validTypeName(const QString &t) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_ ]*\\z"));
    return re.match(t).hasMatch();
}

QString typeText(const FieldRow &row, SqlDialect dialect = SqlDialect::generic) {
    const QString type = row.type.trimmed();
    const QString base = validTypeName(type) ? type : row.originalType;
    QString text = base;
    QString length = row.length.trimmed();
    // MySQL refuses VARCHAR and VARBINARY without a length; the field's hint is 255.
    if (length.isEmpty() && dialect == SqlDialect::mySql &&
        (base.compare(QLatin1String("VARCHAR"), Qt::CaseInsensitive) == 0 ||
         base.compare(QLatin1String("VARBINARY"), Qt::CaseInsensitive) == 0))
        length = QStringLiteral("255");
    const QString decimals = row.decimals.trimmed();
    if (validNumber(length)) {
        text += QLatin1Char('(') + length;
        if (validNumber(decimals)) text += QLatin1Char(',') + decimals;
        text += QLatin1Char(')');
    }
    return text;
}

// The attributes of a MySQL Extra text that can be written back: AUTO_INCREMENT, ON UPDATE
// with its expression, INVISIBLE. DEFAULT_GENERATED and "VIRTUAL GENERATED" only describe
// the column and are not syntax; a generated column is written from its expression instead.
QString mySqlExtra(const QString &extra) {
    const QString e = extra.trimmed();
    QStringList parts;
    if (e.contains(QLatin1String("auto_increment"), Qt::CaseInsensitive)) parts << QStringLiteral("AUTO_INCREMENT");
    static const QRegularExpression onUpdate(QStringLiteral("on update ([A-Za-z_]+(?:\\(\\d*\\))?)"),
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = onUpdate.match(e);
    if (m.hasMatch()) parts << QStringLiteral("ON UPDATE ") + m.captured(1);
    static const QRegularExpression invisible(QStringLiteral("\\bINVISIBLE\\b"), QRegularExpression::CaseInsensitiveOption);
    if (invisible.match(e).hasMatch()) parts << QStringLiteral("INVISIBLE");
    return parts.join(QLatin1Char(' '));
}

bool isNumericType(const QString &type) {
    static const QStringList numeric{"TINYINT", "SMALLINT", "MEDIUMINT", "INT",    "INTEGER", "BIGINT",
                                     "DECIMAL", "NUMERIC",  "FLOAT",     "DOUBLE", "REAL"};
    return numeric.contains(type.trimmed().toUpper());
}

// Types that carry a character set and collation in MySQL.
bool isTextType(const QString &type) {
    static const QStringList text{"CHAR", "VARCHAR", "TINYTEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT", "ENUM", "SET"};
    return text.contains(type.trimmed().toUpper());
}

QString action(const QString &a) {
    const QString up = a.trimmed().toUpper();
    return table_ddl::referentialActions().contains(up) ? up : QStringLiteral("RESTRICT");
}

QString timingOf(const Row &t) {
    const QString v = t.text(QStringLiteral("Timing")).trimmed().toUpper();
    return v == QLatin1String("BEFORE") ? v : QStringLiteral("AFTER");
}

QString eventOf(const Row &t) {
    const QString v = t.text(QStringLiteral("Event")).trimmed().toUpper();
    return v == QLatin1String("UPDATE") || v == QLatin1String("DELETE") ? v : QStringLiteral("INSERT");
}

bool isCreateTrigger(const QString &body) {
    static const QRegularExpression re(QStringLiteral("^\\s*CREATE\\s+(OR\\s+REPLACE\\s+)?TRIGGER\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(body).hasMatch();
}

QString quotedList(const QString &columns, SqlDialect dialect) {
    QStringList out;
    for (const QString &c : table_ddl::splitColumnList(columns)) out << table_ddl::q(c, dialect);
    return out.join(QLatin1String(", "));
}

// A referenced table, qualified like the designer's own table.
QString refTable(SqlDialect dialect, const QString &database, const QString &ref) {
    return table_ddl::qualifiedTable(dialect, database, ref);
}

// The body of a PL/pgSQL trigger function: a BEGIN ... END block that returns a row.
QString plpgsqlBody(const QString &statement, const QString &event) {
    QString body = statement.trimmed();
    const QString ret = QStringLiteral("RETURN ") +
                        (event == QLatin1String("DELETE") ? QStringLiteral("OLD") : QStringLiteral("NEW")) + QLatin1Char(';');
    if (body.isEmpty()) return QStringLiteral("BEGIN\n  ") + ret + QStringLiteral("\nEND;");
    static const QRegularExpression hasReturn(QStringLiteral("\\bRETURN\\b"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression begins(QStringLiteral("^(DECLARE\\b|BEGIN\\b)"), QRegularExpression::CaseInsensitiveOption);
    if (!begins.match(body).hasMatch()) {
        if (!body.endsWith(QLatin1Char(';'))) body += QLatin1Char(';');
        return QStringLiteral("BEGIN\n  ") + body + QStringLiteral("\n  ") + ret + QStringLiteral("\nEND;");
    }
    if (!hasReturn.match(body).hasMatch()) {
        static const QRegularExpression lastEnd(QStringLiteral("\\bEND\\b\\s*;?\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = lastEnd.match(body);
        if (m.hasMatch())
            body.insert(m.capturedStart(), QStringLiteral("  ") + ret + QLatin1Char('\n'));
        else
            body += QLatin1Char('\n') + ret;
    }
    if (!body.endsWith(QLatin1Char(';'))) body += QLatin1Char(';');
    return body;
}

QString dollarTag(const QString &body) {
    QString tag = QStringLiteral("$wf_trigger$");
    for (int i = 1; body.contains(tag); ++i) tag = QStringLiteral("$wf_trigger%1$").arg(i);
    return tag;
}

} // namespace

FieldRow FieldRow::fromMap(const Row &r, SqlDialect dialect, const FieldInfo &info) {
    FieldRow f;
    QString typeText = firstText(r, "Type", "data_type", QStringLiteral("VARCHAR"));
    if (!info.formattedType.isEmpty()) typeText = info.formattedType;
    if (dialect == SqlDialect::postgreSql) {
        // "character varying(20)", "numeric(10,2)", "timestamp(3) without time zone"
        static const QRegularExpression params(QStringLiteral("\\((\\d+)(?:,(\\d+))?\\)"));
        const auto m = params.match(typeText);
        QString base = typeText;
        if (m.hasMatch()) {
            f.length = m.captured(1);
            f.decimals = m.captured(2);
            base.remove(m.capturedStart(), m.capturedLength());
        }
        base = base.simplified();
        if (base.endsWith(QLatin1String("[]"))) {
            f.typeSuffix = QStringLiteral("[]");
            base.chop(2);
        }
        f.type = postgresListName(base);
    } else {
        static const QRegularExpression re(QStringLiteral("^(\\w+)(?:\\((\\d+)(?:,(\\d+))?\\))?(.*)$"),
                                           QRegularExpression::DotMatchesEverythingOption);
        const auto m = re.match(typeText);
        if (m.hasMatch()) {
            f.type = m.captured(1).toUpper();
            f.length = m.captured(2);
            f.decimals = m.captured(3);
            f.typeSuffix = m.captured(4);
        } else {
            f.type = typeText.toUpper();
        }
    }
    f.notNull = firstText(r, "Null", "is_nullable", QStringLiteral("YES")).toUpper() == QLatin1String("NO");
    f.isPrimaryKey = firstText(r, "Key", "column_key").toUpper() == QLatin1String("PRI");
    f.name = firstText(r, "Field", "column_name");
    f.defaultValue = r.isNull(QStringLiteral("Default")) ? QString() : r.text(QStringLiteral("Default"));
    f.comment = info.comment.isEmpty() ? (r.isNull(QStringLiteral("Comment")) ? QString() : r.text(QStringLiteral("Comment")))
                                       : info.comment;
    f.extra = r.isNull(QStringLiteral("Extra")) ? QString() : r.text(QStringLiteral("Extra"));
    f.isExisting = true;
    f.generationExpression = info.generationExpression;
    f.generatedStored = info.generatedStored;
    f.collation = info.collation;
    f.characterSet = info.characterSet;
    f.check = info.check;
    if (info.defaultSql) {
        f.originalDefaultSql = *info.defaultSql;
    } else if (dialect == SqlDialect::mySql || dialect == SqlDialect::generic) {
        f.originalDefaultSql = f.defaultValue.isEmpty() ? QString() : table_ddl::defaultSql(f.defaultValue, dialect);
    } else {
        f.originalDefaultSql = f.defaultValue; // PostgreSQL and SQLite report the default as SQL
    }
    f.originalName = f.name;
    f.originalType = f.type;
    f.originalLength = f.length;
    f.originalDecimals = f.decimals;
    f.originalNotNull = f.notNull;
    f.originalDefault = f.defaultValue;
    f.originalComment = f.comment;
    return f;
}

FieldRow FieldRow::empty() {
    FieldRow f;
    f.type = QStringLiteral("VARCHAR");
    return f;
}

bool FieldRow::typeChanged() const {
    return type.trimmed() != originalType || length.trimmed() != originalLength || decimals.trimmed() != originalDecimals;
}

void DesignerChanges::clearEdits() {
    modified.clear();
    dropped.clear();
    added.clear();
    addedIndexes.clear();
    droppedIndexes.clear();
    addedForeignKeys.clear();
    droppedForeignKeys.clear();
    addedTriggers.clear();
    droppedTriggers.clear();
    commentChanged = false;
}

QString DdlScript::text(SqlDialect dialect) const {
    QStringList lines;
    for (const DdlStatement &s : statements) {
        if (s.isTrigger && dialect == SqlDialect::mySql) {
            // A delimiter the body does not hold, or the splitter would cut it there.
            QString delimiter = QStringLiteral("$$");
            for (int i = 1; s.sql.contains(delimiter); ++i) delimiter = QStringLiteral("$%1$").arg(i);
            lines << QStringLiteral("DELIMITER ") + delimiter + QLatin1Char('\n') + s.sql + delimiter +
                         QStringLiteral("\nDELIMITER ;");
        } else
            lines << s.sql + QLatin1Char(';');
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

namespace table_ddl {

const QStringList &referentialActions() {
    static const QStringList l{"RESTRICT", "CASCADE", "SET NULL", "NO ACTION", "SET DEFAULT"};
    return l;
}

const QStringList &postgresTypes() {
    static const QStringList l{
        "INT",         "BIGINT", "SMALLINT", "SERIAL",  "BIGSERIAL", "NUMERIC", "DECIMAL", "REAL", "DOUBLE PRECISION",
        "VARCHAR",     "CHAR",   "TEXT",     "BOOLEAN", "UUID",      "JSON",    "JSONB",   "DATE", "TIMESTAMP",
        "TIMESTAMPTZ", "TIME",   "INTERVAL", "BYTEA",   "INET",      "CIDR",    "MACADDR"};
    return l;
}

const QStringList &mySqlTypes() {
    static const QStringList l{"INT",     "BIGINT", "TINYINT", "SMALLINT",   "MEDIUMINT", "DECIMAL", "FLOAT",    "DOUBLE",
                               "VARCHAR", "CHAR",   "TEXT",    "MEDIUMTEXT", "LONGTEXT",  "DATE",    "DATETIME", "TIMESTAMP",
                               "TIME",    "YEAR",   "BOOLEAN", "ENUM",       "JSON",      "BLOB",    "BINARY"};
    return l;
}

const QStringList &sqliteTypes() {
    static const QStringList l{"INTEGER", "TEXT", "REAL", "NUMERIC", "BLOB", "VARCHAR", "BOOLEAN", "DATE", "DATETIME"};
    return l;
}

QString q(const QString &identifier, SqlDialect dialect) { return BaseSession::quoteIdentifier(identifier, dialect); }

QString schemaOf(const QString &database, const QString &table) {
    const int dot = int(table.indexOf(QLatin1Char('.')));
    return dot >= 0 ? table.left(dot) : database;
}

QString bareTable(const QString &table) {
    const int dot = int(table.indexOf(QLatin1Char('.')));
    return dot >= 0 ? table.mid(dot + 1) : table;
}

QString qualifiedTable(SqlDialect dialect, const QString &database, const QString &table) {
    if (dialect == SqlDialect::sqlite) return q(table, dialect);
    if (dialect == SqlDialect::postgreSql)
        return q(schemaOf(database, table), dialect) + QLatin1Char('.') + q(bareTable(table), dialect);
    return q(database, dialect) + QLatin1Char('.') + q(table, dialect);
}

QString stringLiteral(const QString &text, SqlDialect dialect) { return table_sql::stringLiteral(text, dialect); }

QString defaultSql(const QString &text, SqlDialect dialect) {
    const QString t = text.trimmed();
    static const QRegularExpression keyword(
        QStringLiteral("^(NULL|TRUE|FALSE|CURRENT_TIMESTAMP(\\(\\d*\\))?|CURRENT_DATE(\\(\\))?|CURRENT_TIME(\\(\\d*\\))?|"
                       "LOCALTIMESTAMP(\\(\\d*\\))?|LOCALTIME(\\(\\d*\\))?|NOW\\(\\d*\\))$"),
        QRegularExpression::CaseInsensitiveOption);
    if (keyword.match(t).hasMatch()) return t;
    // A text the user quoted is one literal already, as long as no quote inside it is left
    // alone (and, for MySQL, no backslash could escape one).
    static const QRegularExpression quoted(QStringLiteral("^'(?:[^']|'')*'\\z"));
    if (quoted.match(t).hasMatch() && !t.contains(QLatin1Char('\\'))) return t;
    return stringLiteral(t, dialect);
}

QStringList splitColumnList(const QString &text) {
    QStringList out;
    for (QString part : text.split(QLatin1Char(','))) {
        part = part.trimmed();
        if (part.size() >= 2 && ((part.startsWith(QLatin1Char('`')) && part.endsWith(QLatin1Char('`'))) ||
                                 (part.startsWith(QLatin1Char('"')) && part.endsWith(QLatin1Char('"'))))) {
            const QChar quote = part[0];
            part = part.mid(1, part.size() - 2);
            part.replace(QString(2, quote), QString(quote));
        }
        if (!part.isEmpty()) out << part;
    }
    return out;
}

QStringList indexColumnNames(const QString &fields) {
    // `a` ASC, `b` DESC  |  a, b DESC  |  "a", "b". Double quotes go too: SQLite writes them,
    // and a quoted name would match no column and be quoted a second time on apply.
    QStringList out;
    for (QString part : fields.split(QLatin1Char(','))) {
        part = part.trimmed();
        if (part.isEmpty()) continue;
        static const QRegularExpression quoted(QStringLiteral("^([`\"])((?:[^`\"]|\\1\\1)*)\\1"));
        const auto m = quoted.match(part);
        if (m.hasMatch()) {
            const QString q = m.captured(1);
            part = m.captured(2).replace(q + q, q);
        } else {
            const int space = int(part.indexOf(QLatin1Char(' ')));
            if (space >= 0) part.truncate(space);
        }
        if (!out.contains(part)) out << part;
    }
    return out;
}

Row sqliteTriggerRow(const Row &loaded) {
    Row row = loaded;
    const QString statement = loaded.text(QStringLiteral("Statement")).trimmed();
    static const QRegularExpression plain(
        QStringLiteral(
            "^CREATE\\s+TRIGGER\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?(?:\"(?:[^\"]|\"\")*\"|`[^`]*`|\\S+)\\s+(BEFORE|AFTER)\\s+"
            "(INSERT|UPDATE|DELETE)\\s+ON\\s+(?:\"(?:[^\"]|\"\")*\"|`[^`]*`|\\S+)\\s+(?:FOR\\s+EACH\\s+ROW\\s+)?(BEGIN\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = plain.match(statement);
    if (m.hasMatch()) {
        row.set(QStringLiteral("Timing"), m.captured(1).toUpper());
        row.set(QStringLiteral("Event"), m.captured(2).toUpper());
        row.set(QStringLiteral("Statement"), m.captured(3));
    }
    return row;
}

QString indexFields(const QStringList &columns, SqlDialect dialect) {
    QStringList out;
    for (const QString &c : columns) out << q(c, dialect) + QStringLiteral(" ASC");
    return out.join(QLatin1String(", "));
}

QString columnDefinition(const FieldRow &row, SqlDialect dialect) {
    const QString name = row.name.trimmed();
    QString def = q(name, dialect) + QLatin1Char(' ') + typeText(row, dialect);
    // Attributes of the loaded type (UNSIGNED, ZEROFILL, ENUM and SET values) stay while the
    // base type does.
    if (row.isExisting && row.type.trimmed() == row.originalType) {
        def += row.typeSuffix;
    } else if (dialect == SqlDialect::mySql && row.isExisting && isNumericType(row.originalType) && isNumericType(row.type)) {
        // Widening an unsigned INT to BIGINT keeps it unsigned.
        static const QRegularExpression attributes(QStringLiteral("\\b(unsigned|zerofill)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        for (auto it = attributes.globalMatch(row.typeSuffix); it.hasNext();) def += QLatin1Char(' ') + it.next().captured(1);
    }
    if (dialect == SqlDialect::mySql && row.isExisting && !row.collation.isEmpty() && isTextType(row.type)) {
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]+\\z"));
        if (plainName.match(row.characterSet).hasMatch()) def += QStringLiteral(" CHARACTER SET ") + row.characterSet;
        if (plainName.match(row.collation).hasMatch()) def += QStringLiteral(" COLLATE ") + row.collation;
    }
    const bool generated = row.isExisting && !row.generationExpression.isEmpty() && !row.typeChanged();
    if (generated) {
        def += QStringLiteral(" GENERATED ALWAYS AS (") + row.generationExpression + QStringLiteral(")") +
               (row.generatedStored ? QStringLiteral(" STORED") : QStringLiteral(" VIRTUAL"));
    } else {
        if (row.notNull) def += QStringLiteral(" NOT NULL");
        const QString dflt = row.isExisting && !row.defaultChanged() ? row.originalDefaultSql
                             : row.defaultValue.trimmed().isEmpty()  ? QString()
                                                                     : defaultSql(row.defaultValue, dialect);
        // MariaDB reports "no default" of a nullable column as the default NULL; once the column
        // is NOT NULL that default is refused ("Invalid default value").
        const bool nullDefault = dflt.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0;
        if (!dflt.isEmpty() && !(nullDefault && row.notNull)) def += QStringLiteral(" DEFAULT ") + dflt;
        if (dialect == SqlDialect::mySql) {
            const QString extra = mySqlExtra(row.extra);
            if (!extra.isEmpty()) def += QLatin1Char(' ') + extra;
        }
    }
    if (dialect == SqlDialect::mySql && !row.comment.trimmed().isEmpty())
        def += QStringLiteral(" COMMENT ") + stringLiteral(row.comment.trimmed(), dialect);
    if (dialect == SqlDialect::mySql && row.isExisting && !row.check.isEmpty())
        def += QStringLiteral(" CHECK (") + row.check + QLatin1Char(')');
    // A column already in the primary key keeps it without naming it again (MySQL refuses a
    // second PRIMARY KEY); only a new column can bring the clause.
    if (row.isPrimaryKey && !row.isExisting) def += QStringLiteral(" PRIMARY KEY");
    return def;
}

namespace {

void add(DdlScript &s, QString sql, QString restore = {}, bool trigger = false) {
    s.statements << DdlStatement{std::move(sql), std::move(restore), trigger};
}

// Dropped columns go by their loaded name (a rename before the delete does not matter).
void addDropColumns(DdlScript &s, const QString &alter, const DesignerChanges &c, SqlDialect d) {
    for (const FieldRowPtr &f : c.dropped)
        add(s, alter + QStringLiteral(" DROP COLUMN ") + q(f->isExisting ? f->originalName : f->name.trimmed(), d));
}

QString renameColumn(const QString &alter, const FieldRow &f, SqlDialect d) {
    return alter + QStringLiteral(" RENAME COLUMN ") + q(f.originalName, d) + QStringLiteral(" TO ") + q(f.name.trimmed(), d);
}

const Row *findRow(const QList<Row> &rows, const char *key, const QString &value) {
    for (const Row &r : rows)
        if (r.text(QString::fromLatin1(key)) == value) return &r;
    return nullptr;
}

// CREATE [UNIQUE] INDEX for PostgreSQL and SQLite.
QString createIndex(SqlDialect d, const QString &table, const Row &index) {
    return QStringLiteral("CREATE ") +
           (index.text(QStringLiteral("Non_unique")) == QLatin1String("0") ? QStringLiteral("UNIQUE ") : QString()) +
           QStringLiteral("INDEX ") + q(index.text(QStringLiteral("Key_name")), d) + QStringLiteral(" ON ") + table +
           QStringLiteral(" (") + index.text(QStringLiteral("Fields")) + QLatin1Char(')');
}

QString mySqlIndexCreate(const QString &table, const Row &index) {
    const QString name = index.text(QStringLiteral("Key_name"));
    const QString fields = index.text(QStringLiteral("Fields"));
    if (name == QLatin1String("PRIMARY"))
        return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD PRIMARY KEY (") + fields + QLatin1Char(')');
    QString kind;
    if (index.text(QStringLiteral("Index_type")).toUpper() == QLatin1String("FULLTEXT"))
        kind = QStringLiteral("FULLTEXT ");
    else if (index.text(QStringLiteral("Non_unique")) == QLatin1String("0"))
        kind = QStringLiteral("UNIQUE ");
    const QString comment = index.text(QStringLiteral("Comment"));
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + kind + QStringLiteral("INDEX ") +
           q(name, SqlDialect::mySql) + QStringLiteral(" (") + fields + QLatin1Char(')') +
           (comment.isEmpty() ? QString() : QStringLiteral(" COMMENT ") + stringLiteral(comment, SqlDialect::mySql));
}

QString foreignKeyAdd(SqlDialect d, const QString &database, const QString &table, const Row &fk) {
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT ") +
           q(fk.text(QStringLiteral("fk_name")), d) + QStringLiteral(" FOREIGN KEY (") +
           quotedList(fk.text(QStringLiteral("column_name")), d) + QStringLiteral(") REFERENCES ") +
           refTable(d, database, fk.text(QStringLiteral("ref_table"))) + QStringLiteral(" (") +
           quotedList(fk.text(QStringLiteral("ref_column")), d) + QStringLiteral(") ON DELETE ") +
           action(fk.text(QStringLiteral("on_delete"))) + QStringLiteral(" ON UPDATE ") +
           action(fk.text(QStringLiteral("on_update")));
}

// A trigger body of several statements without BEGIN ... END gets the block: the server
// would take the first statement as the body and refuse the rest. SQLite always needs it.
QString triggerBody(const QString &statement, SqlDialect d) {
    static const QRegularExpression block(QStringLiteral("^BEGIN\\b"), QRegularExpression::CaseInsensitiveOption);
    if (statement.isEmpty() || block.match(statement).hasMatch()) return statement;
    const QStringList parts = SqlFormatterService::splitStatements(statement, d);
    if (parts.size() <= 1 && d != SqlDialect::sqlite) return parts.isEmpty() ? statement : parts.first();
    return QStringLiteral("BEGIN\n  ") + parts.join(QStringLiteral(";\n  ")) + QStringLiteral(";\nEND");
}

QString mySqlTriggerCreate(const QString &database, const QString &table, const Row &t) {
    const QString statement = t.text(QStringLiteral("Statement")).trimmed();
    if (isCreateTrigger(statement)) return statement;
    return QStringLiteral("CREATE TRIGGER ") + q(database, SqlDialect::mySql) + QLatin1Char('.') +
           q(t.text(QStringLiteral("Trigger")), SqlDialect::mySql) + QLatin1Char(' ') + timingOf(t) + QLatin1Char(' ') +
           eventOf(t) + QStringLiteral(" ON ") + table + QStringLiteral(" FOR EACH ROW\n") +
           (statement.isEmpty() ? QStringLiteral("BEGIN\nEND") : triggerBody(statement, SqlDialect::mySql));
}

DdlScript generateMySql(const DesignerChanges &c) {
    const SqlDialect d = SqlDialect::mySql;
    DdlScript s;
    const QString t = qualifiedTable(d, c.database, c.table);
    const QString alter = QStringLiteral("ALTER TABLE ") + t;
    addDropColumns(s, alter, c, d);
    for (const FieldRowPtr &f : c.modified) {
        if (f->name.trimmed().isEmpty() || !f->isExisting) continue;
        // A renamed column names its old name: MODIFY under the new name would fail, or hit
        // another column of that name.
        if (f->isRenamed())
            add(s,
                alter + QStringLiteral(" CHANGE COLUMN ") + q(f->originalName, d) + QLatin1Char(' ') + columnDefinition(*f, d));
        else
            add(s, alter + QStringLiteral(" MODIFY COLUMN ") + columnDefinition(*f, d));
    }
    for (const FieldRowPtr &f : c.added)
        if (!f->name.trimmed().isEmpty()) add(s, alter + QStringLiteral(" ADD COLUMN ") + columnDefinition(*f, d));
    // ENUM and SET need their list of values, which the fields cannot hold: a new column of that
    // type, or one changed to it, would only be refused by the server.
    for (const QList<FieldRowPtr> *list : {&c.modified, &c.added})
        for (const FieldRowPtr &f : *list) {
            const QString type = f->type.trimmed().toUpper();
            if ((type == QLatin1String("ENUM") || type == QLatin1String("SET")) &&
                !(f->isExisting && f->type.trimmed() == f->originalType) && !f->name.trimmed().isEmpty())
                s.unsupported
                    << QStringLiteral(
                           "%1: an %2 column needs its list of values, which the designer cannot enter (use the query editor)")
                           .arg(f->name.trimmed(), type);
        }
    // A primary key applied again is replaced in one statement: apart, the drop is refused
    // while an AUTO_INCREMENT column needs the key, and nothing could fail between the two.
    const Row *newPrimary = findRow(c.addedIndexes, "Key_name", QStringLiteral("PRIMARY"));
    const bool replacePrimary = newPrimary && c.droppedIndexes.contains(QStringLiteral("PRIMARY"));
    for (const QString &name : c.droppedIndexes) {
        const Row *old = findRow(c.existingIndexes, "Key_name", name);
        const QString restore = old ? mySqlIndexCreate(t, *old) : QString();
        if (name == QLatin1String("PRIMARY") && replacePrimary)
            add(s,
                alter + QStringLiteral(" DROP PRIMARY KEY, ADD PRIMARY KEY (") + newPrimary->text(QStringLiteral("Fields")) +
                    QLatin1Char(')'),
                old ? alter + QStringLiteral(" DROP PRIMARY KEY, ADD PRIMARY KEY (") + old->text(QStringLiteral("Fields")) +
                          QLatin1Char(')')
                    : QString());
        else if (name == QLatin1String("PRIMARY"))
            add(s, alter + QStringLiteral(" DROP PRIMARY KEY"), restore);
        else
            add(s, alter + QStringLiteral(" DROP INDEX ") + q(name, d), restore);
    }
    for (const Row &index : c.addedIndexes)
        if (!(replacePrimary && &index == newPrimary)) add(s, mySqlIndexCreate(t, index));
    for (const QString &name : c.droppedForeignKeys) {
        const Row *old = findRow(c.existingForeignKeys, "fk_name", name);
        add(s, alter + QStringLiteral(" DROP FOREIGN KEY ") + q(name, d),
            old ? foreignKeyAdd(d, c.database, t, *old) : QString());
    }
    for (const Row &fk : c.addedForeignKeys) add(s, foreignKeyAdd(d, c.database, t, fk));
    for (const QString &name : c.droppedTriggers) {
        const Row *old = findRow(c.existingTriggers, "Trigger", name);
        add(s, QStringLiteral("DROP TRIGGER IF EXISTS ") + q(c.database, d) + QLatin1Char('.') + q(name, d),
            old ? mySqlTriggerCreate(c.database, t, *old) : QString());
    }
    for (const Row &trigger : c.addedTriggers) add(s, mySqlTriggerCreate(c.database, t, trigger), {}, true);
    if (c.commentChanged) add(s, alter + QStringLiteral(" COMMENT = ") + stringLiteral(c.tableComment, d));
    return s;
}

QString pgCommentOn(const QString &what, const QString &text) {
    const QString t = text.trimmed();
    return QStringLiteral("COMMENT ON ") + what + QStringLiteral(" IS ") +
           (t.isEmpty() ? QStringLiteral("NULL") : stringLiteral(t, SqlDialect::postgreSql));
}

DdlScript generatePostgres(const DesignerChanges &c) {
    const SqlDialect d = SqlDialect::postgreSql;
    DdlScript s;
    s.transactional = true;
    const QString t = qualifiedTable(d, c.database, c.table);
    const QString schema = schemaOf(c.database, c.table);
    const QString alter = QStringLiteral("ALTER TABLE ") + t;
    addDropColumns(s, alter, c, d);
    for (const FieldRowPtr &f : c.modified) {
        const QString name = f->name.trimmed();
        if (name.isEmpty() || !f->isExisting) continue;
        if (f->isRenamed()) add(s, renameColumn(alter, *f, d));
        const QString col = q(name, d);
        const QString upper = f->type.trimmed().toUpper();
        if (f->typeChanged() && upper.endsWith(QLatin1String("SERIAL"))) {
            // SERIAL is a shorthand of CREATE and ADD COLUMN only; ALTER ... TYPE serial is refused.
            s.unsupported
                << QStringLiteral("%1: %2 exists only for new columns; pick the integer type and a default").arg(name, upper);
        } else if (f->typeChanged()) {
            const QString type = typeText(*f) + (f->type.trimmed() == f->originalType ? f->typeSuffix : QString());
            add(s, alter + QStringLiteral(" ALTER COLUMN ") + col + QStringLiteral(" TYPE ") + type + QStringLiteral(" USING ") +
                       col + QStringLiteral("::") + type);
        }
        if (f->notNull != f->originalNotNull)
            add(s, alter + QStringLiteral(" ALTER COLUMN ") + col +
                       (f->notNull ? QStringLiteral(" SET NOT NULL") : QStringLiteral(" DROP NOT NULL")));
        if (f->defaultChanged()) {
            if (f->defaultValue.trimmed().isEmpty())
                add(s, alter + QStringLiteral(" ALTER COLUMN ") + col + QStringLiteral(" DROP DEFAULT"));
            else
                add(s, alter + QStringLiteral(" ALTER COLUMN ") + col + QStringLiteral(" SET DEFAULT ") +
                           defaultSql(f->defaultValue, d));
        }
        if (f->commentChanged()) add(s, pgCommentOn(QStringLiteral("COLUMN ") + t + QLatin1Char('.') + col, f->comment));
    }
    for (const FieldRowPtr &f : c.added) {
        if (f->name.trimmed().isEmpty()) continue;
        add(s, alter + QStringLiteral(" ADD COLUMN ") + columnDefinition(*f, d));
        if (!f->comment.trimmed().isEmpty())
            add(s, pgCommentOn(QStringLiteral("COLUMN ") + t + QLatin1Char('.') + q(f->name.trimmed(), d), f->comment));
    }
    for (const QString &name : c.droppedIndexes) {
        if (c.constraintIndexNames.contains(name))
            add(s, alter + QStringLiteral(" DROP CONSTRAINT ") + q(name, d));
        else
            add(s, QStringLiteral("DROP INDEX ") + q(schema, d) + QLatin1Char('.') + q(name, d));
    }
    for (const Row &index : c.addedIndexes) {
        // The primary key opened and applied again: it is dropped as a constraint and must come
        // back as one, not as a unique index that leaves the table without its key.
        const QString name = index.text(QStringLiteral("Key_name"));
        if (c.primaryIndexNames.contains(name) && c.droppedIndexes.contains(name)) {
            QStringList columns;
            for (const QString &col : indexColumnNames(index.text(QStringLiteral("Fields")))) columns << q(col, d);
            add(s, alter + QStringLiteral(" ADD CONSTRAINT ") + q(name, d) + QStringLiteral(" PRIMARY KEY (") +
                       columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
        } else {
            add(s, createIndex(d, t, index));
        }
    }
    for (const QString &name : c.droppedForeignKeys) add(s, alter + QStringLiteral(" DROP CONSTRAINT ") + q(name, d));
    for (const Row &fk : c.addedForeignKeys) add(s, foreignKeyAdd(d, schema, t, fk));
    for (const QString &name : c.droppedTriggers)
        add(s, QStringLiteral("DROP TRIGGER IF EXISTS ") + q(name, d) + QStringLiteral(" ON ") + t);
    for (const Row &trigger : c.addedTriggers) {
        const QString name = trigger.text(QStringLiteral("Trigger"));
        const QString statement = trigger.text(QStringLiteral("Statement")).trimmed();
        if (isCreateTrigger(statement)) {
            add(s, statement, {}, true);
            continue;
        }
        const QString head = QStringLiteral("CREATE TRIGGER ") + q(name, d) + QLatin1Char(' ') + timingOf(trigger) +
                             QLatin1Char(' ') + eventOf(trigger) + QStringLiteral(" ON ") + t + QStringLiteral(" FOR EACH ROW ");
        static const QRegularExpression execute(QStringLiteral("^EXECUTE\\s+(FUNCTION|PROCEDURE)\\b"),
                                                QRegularExpression::CaseInsensitiveOption);
        if (execute.match(statement).hasMatch()) {
            add(s, head + statement, {}, true);
            continue;
        }
        // PostgreSQL triggers call a function: the body becomes one of its own.
        const QString function = q(schema, d) + QLatin1Char('.') + q(name + QStringLiteral("_fn"), d);
        const QString body = plpgsqlBody(statement, eventOf(trigger));
        const QString tag = dollarTag(body);
        add(s, QStringLiteral("CREATE OR REPLACE FUNCTION ") + function +
                   QStringLiteral("() RETURNS trigger LANGUAGE plpgsql AS ") + tag + QLatin1Char('\n') + body +
                   QLatin1Char('\n') + tag);
        add(s, head + QStringLiteral("EXECUTE FUNCTION ") + function + QStringLiteral("()"), {}, true);
    }
    if (c.commentChanged) add(s, pgCommentOn(QStringLiteral("TABLE ") + t, c.tableComment));
    return s;
}

DdlScript generateSqlite(const DesignerChanges &c) {
    const SqlDialect d = SqlDialect::sqlite;
    DdlScript s;
    s.transactional = true;
    const QString t = qualifiedTable(d, c.database, c.table);
    const QString alter = QStringLiteral("ALTER TABLE ") + t;
    addDropColumns(s, alter, c, d);
    for (const FieldRowPtr &f : c.modified) {
        const QString name = f->name.trimmed();
        if (name.isEmpty() || !f->isExisting) continue;
        if (f->isRenamed()) add(s, renameColumn(alter, *f, d));
        if (f->typeChanged() || f->notNull != f->originalNotNull || f->defaultChanged())
            s.unsupported
                << QStringLiteral("%1: SQLite cannot change the type, NOT NULL or default of an existing column").arg(name);
        if (f->commentChanged()) s.unsupported << QStringLiteral("%1: SQLite has no column comments").arg(name);
    }
    for (const FieldRowPtr &f : c.added) {
        if (f->name.trimmed().isEmpty()) continue;
        add(s, alter + QStringLiteral(" ADD COLUMN ") + columnDefinition(*f, d));
        if (!f->comment.trimmed().isEmpty())
            s.unsupported << QStringLiteral("%1: SQLite has no column comments").arg(f->name.trimmed());
    }
    for (const QString &name : c.droppedIndexes) {
        if (c.primaryIndexNames.contains(name))
            s.unsupported << QStringLiteral("%1: SQLite cannot drop the index of a PRIMARY KEY or UNIQUE constraint").arg(name);
        else
            add(s, QStringLiteral("DROP INDEX ") + q(name, d));
    }
    for (const Row &index : c.addedIndexes) add(s, createIndex(d, t, index));
    for (const QString &name : c.droppedForeignKeys)
        s.unsupported << QStringLiteral("%1: SQLite cannot drop a foreign key of an existing table").arg(name);
    for (const Row &fk : c.addedForeignKeys)
        s.unsupported
            << QStringLiteral("%1: SQLite cannot add a foreign key to an existing table").arg(fk.text(QStringLiteral("fk_name")));
    for (const QString &name : c.droppedTriggers) add(s, QStringLiteral("DROP TRIGGER IF EXISTS ") + q(name, d));
    for (const Row &trigger : c.addedTriggers) {
        const QString statement = trigger.text(QStringLiteral("Statement")).trimmed();
        if (isCreateTrigger(statement)) {
            add(s, statement, {}, true);
            continue;
        }
        if (statement.isEmpty()) {
            s.unsupported
                << QStringLiteral("%1: SQLite needs a trigger body (BEGIN ... END)").arg(trigger.text(QStringLiteral("Trigger")));
            continue;
        }
        add(s,
            QStringLiteral("CREATE TRIGGER ") + q(trigger.text(QStringLiteral("Trigger")), d) + QLatin1Char(' ') +
                timingOf(trigger) + QLatin1Char(' ') + eventOf(trigger) + QStringLiteral(" ON ") + t +
                QStringLiteral(" FOR EACH ROW\n") + triggerBody(statement, d),
            {}, true);
    }
    if (c.commentChanged) s.unsupported << QStringLiteral("SQLite has no table comments");
    return s;
}

} // namespace

DdlScript generate(const DesignerChanges &changes, SqlDialect dialect) {
    switch (dialect) {
    case SqlDialect::postgreSql: return generatePostgres(changes);
    case SqlDialect::sqlite: return generateSqlite(changes);
    default: return generateMySql(changes);
    }
}

QList<Row> mergeForeignKeys(const Rows &rows) {
    QList<Row> out;
    for (const Row &r : rows) {
        const QString name = r.text(QStringLiteral("fk_name"));
        auto it = std::find_if(out.begin(), out.end(), [&](const Row &x) { return x.text(QStringLiteral("fk_name")) == name; });
        if (it == out.end() || name.isEmpty()) {
            out << r;
            continue;
        }
        it->set(QStringLiteral("column_name"),
                it->text(QStringLiteral("column_name")) + QStringLiteral(", ") + r.text(QStringLiteral("column_name")));
        it->set(QStringLiteral("ref_column"),
                it->text(QStringLiteral("ref_column")) + QStringLiteral(", ") + r.text(QStringLiteral("ref_column")));
    }
    return out;
}

} // namespace table_ddl

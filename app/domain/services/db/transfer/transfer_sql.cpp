#include "domain/services/db/transfer/transfer_sql.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QMetaType>
#include <initializer_list>

#include "domain/models/engine_names.h"

namespace transfer_sql {

namespace {

// The value of the first key present and not null, as text.
QString firstOfKeys(const Row &row, std::initializer_list<const char *> keys, const QString &fallback) {
    for (const char *key : keys) {
        const QString k = QLatin1String(key);
        if (row.contains(k) && !row.isNull(k)) return row.value(k).toString();
    }
    return fallback;
}

QString firstParenArgs(const QString &t) {
    static const QRegularExpression re(QStringLiteral("\\(([^)]*)\\)"));
    const QRegularExpressionMatch m = re.match(t);
    return m.hasMatch() ? m.captured(0) : QString();
}

QString mySqlToPg(const QString &t) {
    const QString args = firstParenArgs(t);
    const auto starts = [&t](const char *p) { return t.startsWith(QLatin1String(p)); };
    const auto has = [&t](const char *p) { return t.contains(QLatin1String(p)); };
    if (starts("tinyint(1)")) return QStringLiteral("boolean");
    if (starts("tinyint")) return QStringLiteral("smallint");
    if (starts("smallint")) return QStringLiteral("smallint");
    if (starts("mediumint")) return QStringLiteral("integer");
    if (starts("bigint")) return QStringLiteral("bigint");
    if (starts("int")) return QStringLiteral("integer");
    if (starts("double")) return QStringLiteral("double precision");
    if (starts("float")) return QStringLiteral("real");
    if (starts("decimal") || starts("numeric")) return QStringLiteral("numeric") + args;
    if (starts("varchar")) return QStringLiteral("varchar") + (args.isEmpty() ? QStringLiteral("(255)") : args);
    if (starts("char")) return QStringLiteral("char") + (args.isEmpty() ? QStringLiteral("(255)") : args);
    if (has("text")) return QStringLiteral("text");
    if (has("blob") || has("binary")) return QStringLiteral("bytea");
    if (starts("datetime") || starts("timestamp")) return QStringLiteral("timestamp");
    if (starts("date")) return QStringLiteral("date");
    if (starts("time")) return QStringLiteral("time");
    if (starts("json")) return QStringLiteral("jsonb");
    return QStringLiteral("text");
}

QString pgToMySql(const QString &t) {
    const QString args = firstParenArgs(t);
    const auto starts = [&t](const char *p) { return t.startsWith(QLatin1String(p)); };
    const auto has = [&t](const char *p) { return t.contains(QLatin1String(p)); };
    const auto is = [&t](const char *p) { return t == QLatin1String(p); };
    if (is("boolean") || is("bool")) return QStringLiteral("TINYINT(1)");
    if (starts("smallint") || is("int2")) return QStringLiteral("SMALLINT");
    if (starts("bigint") || is("int8") || starts("bigserial")) return QStringLiteral("BIGINT");
    if (starts("integer") || is("int") || is("int4") || starts("serial")) return QStringLiteral("INT");
    if (starts("real") || is("float4")) return QStringLiteral("FLOAT");
    if (has("double") || is("float8")) return QStringLiteral("DOUBLE");
    if (starts("numeric") || starts("decimal")) return QStringLiteral("DECIMAL") + (args.isEmpty() ? QStringLiteral("(20,6)") : args);
    if (starts("character varying") || starts("varchar"))
        return QStringLiteral("VARCHAR") + (args.isEmpty() ? QStringLiteral("(255)") : args);
    if (starts("character") || starts("char")) return QStringLiteral("CHAR") + (args.isEmpty() ? QStringLiteral("(255)") : args);
    if (has("json")) return QStringLiteral("JSON");
    if (has("text")) return QStringLiteral("TEXT");
    if (starts("timestamp")) return QStringLiteral("DATETIME");
    if (starts("date")) return QStringLiteral("DATE");
    if (starts("time")) return QStringLiteral("TIME");
    if (has("bytea")) return QStringLiteral("LONGBLOB");
    if (starts("uuid")) return QStringLiteral("CHAR(36)");
    return QStringLiteral("TEXT");
}

QString hexOf(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex()); }

QString textLiteral(const QString &s, const LiteralRules &rules) {
    const QChar nul(QChar::Null);
    if (rules.pg) {
        if (!s.contains(QLatin1Char('\\')) && !s.contains(nul)) {
            QString out = s;
            return QLatin1Char('\'') + out.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
        }
        QString out;
        out.reserve(s.size() + 8);
        for (const QChar c : s) {
            if (c == nul) continue;
            if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
            else if (c == QLatin1Char('\'')) out += QLatin1String("''");
            else out += c;
        }
        return QLatin1String("E'") + out + QLatin1Char('\'');
    }
    if (rules.noBackslashEscapes) {
        // No escape exists in this mode for NUL: such a text travels as hex bytes instead.
        if (s.contains(nul)) return QLatin1String("_utf8mb4 X'") + hexOf(s.toUtf8()) + QLatin1Char('\'');
        QString out = s;
        return QLatin1Char('\'') + out.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
    }
    QString out;
    out.reserve(s.size() + 8);
    for (const QChar c : s) {
        if (c == QLatin1Char('\\')) out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\'')) out += QLatin1String("\\'");
        else if (c == nul) out += QLatin1String("\\0");
        else out += c;
    }
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString dateTimeText(const QDateTime &dt, bool pg) {
    const QTime t = dt.time();
    QString text = dt.date().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss.zzz"));
    if (pg && dt.timeSpec() != Qt::LocalTime) {
        // The zone stays for the PostgreSQL family: the server stores the instant.
        const int offset = dt.offsetFromUtc();
        const int magnitude = offset < 0 ? -offset : offset;
        text += QStringLiteral("%1%2:%3")
                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                    .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
    }
    return text;
}

} // namespace

bool isPgFamily(const QString &engine) { return EngineNames::isPostgresFamily(engine); }
bool isMySqlEngine(const QString &engine) { return EngineNames::isMySqlFamily(engine); }
bool isSqlEngine(const QString &engine) { return isPgFamily(engine) || isMySqlEngine(engine); }

QString colName(const Row &row) { return firstOfKeys(row, {"Field", "name", "column_name"}, QString()); }
bool colIsPk(const Row &row) { return firstOfKeys(row, {"Key", "column_key"}, QString()).toUpper().contains(QLatin1String("PRI")); }
QString colType(const Row &row) { return firstOfKeys(row, {"Type", "data_type"}, QStringLiteral("text")); }
bool colNullable(const Row &row) { return firstOfKeys(row, {"Null", "is_nullable"}, QStringLiteral("YES")).toUpper() == QLatin1String("YES"); }

QStringList keyColumns(const Rows &schema) {
    QStringList keys;
    for (const Row &r : schema)
        if (colIsPk(r)) keys << colName(r);
    return keys;
}

QString qi(const QString &name, bool pg) {
    const QChar q = pg ? QLatin1Char('"') : QLatin1Char('`');
    QString inner = name;
    inner.replace(q, QString(q) + q);
    return q + inner + q;
}

QString mapType(const QString &type, bool sourcePg, bool targetPg) {
    if (sourcePg == targetPg) return type;
    const QString t = type.toLower().trimmed();
    return targetPg ? mySqlToPg(t) : pgToMySql(t);
}

QString buildCreateTable(const Rows &schema, const QStringList &keys, const QString &target, bool sourcePg, bool targetPg) {
    QStringList lines;
    for (const Row &r : schema) {
        const QString name = colName(r);
        if (name.isEmpty()) continue;
        lines << QStringLiteral("  ") + qi(name, targetPg) + QLatin1Char(' ') + mapType(colType(r), sourcePg, targetPg) +
                     (colNullable(r) ? QString() : QStringLiteral(" NOT NULL"));
    }
    if (!keys.isEmpty()) {
        QStringList quoted;
        for (const QString &k : keys) quoted << qi(k, targetPg);
        lines << QStringLiteral("  PRIMARY KEY (") + quoted.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + target + QStringLiteral(" (\n") + lines.join(QStringLiteral(",\n")) +
           QStringLiteral("\n)");
}

QString buildInsert(const Rows &rows, const QStringList &keys, const QString &target, const LiteralRules &rules, CopyMode mode) {
    if (rows.isEmpty()) return QString();
    const QStringList columns = rows.first().columns();
    const bool pg = rules.pg;
    QStringList quotedColumns;
    for (const QString &c : columns) quotedColumns << qi(c, pg);
    QString sql = QStringLiteral("INSERT INTO ") + target + QStringLiteral(" (") + quotedColumns.join(QStringLiteral(", ")) +
                  QStringLiteral(") VALUES ");
    QStringList tuple;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows[i];
        tuple.clear();
        for (const QString &c : columns) tuple << sqlValue(row.contains(c) ? row.value(c) : QVariant(), rules);
        if (i) sql += QStringLiteral(", ");
        sql += QLatin1Char('(') + tuple.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (mode != CopyMode::upsert) return sql;
    QStringList nonKey;
    for (const QString &c : columns)
        if (!keys.contains(c)) nonKey << c;
    QStringList quotedKeys;
    for (const QString &k : keys) quotedKeys << qi(k, pg);
    QStringList sets;
    if (pg) {
        if (keys.isEmpty()) return sql + QStringLiteral(" ON CONFLICT DO NOTHING");
        if (nonKey.isEmpty())
            return sql + QStringLiteral(" ON CONFLICT (") + quotedKeys.join(QStringLiteral(", ")) + QStringLiteral(") DO NOTHING");
        for (const QString &c : nonKey) sets << qi(c, true) + QStringLiteral(" = EXCLUDED.") + qi(c, true);
        return sql + QStringLiteral(" ON CONFLICT (") + quotedKeys.join(QStringLiteral(", ")) + QStringLiteral(") DO UPDATE SET ") +
               sets.join(QStringLiteral(", "));
    }
    for (const QString &c : nonKey.isEmpty() ? columns : nonKey)
        sets << qi(c, false) + QStringLiteral(" = VALUES(") + qi(c, false) + QLatin1Char(')');
    return sql + QStringLiteral(" ON DUPLICATE KEY UPDATE ") + sets.join(QStringLiteral(", "));
}

QString sqlValue(const QVariant &value, const LiteralRules &rules) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        if (rules.pg) return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDateTime: return QLatin1Char('\'') + dateTimeText(value.toDateTime(), rules.pg) + QLatin1Char('\'');
    case QMetaType::QByteArray: {
        const QString hex = hexOf(value.toByteArray());
        if (rules.pg) return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
        return QStringLiteral("0x") + hex;
    }
    default: break;
    }
    const QString text = value.toString();
    if (const std::optional<QString> dt = normalizeDt(text, rules.pg)) return QLatin1Char('\'') + *dt + QLatin1Char('\'');
    return textLiteral(text, rules);
}

const QRegularExpression &isoDtRe() {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})[ T](\\d{2}:\\d{2}:\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}:?\\d{2})?$"));
    return re;
}

std::optional<QString> normalizeDt(const QString &text, bool keepZone) {
    const QRegularExpressionMatch m = isoDtRe().match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    QString out = m.captured(1) + QLatin1Char(' ') + m.captured(2) + m.captured(3);
    if (keepZone && m.hasCaptured(4)) {
        const QString zone = m.captured(4);
        out += zone == QLatin1String("Z") ? QStringLiteral("+00:00") : zone;
    }
    return out;
}

} // namespace transfer_sql

#include "domain/services/db/sql/table_data_sql.h"

#include <QDateTime>
#include <QRegularExpression>
#include <charconv>
#include <cmath>

#include "domain/services/db/base_session.h"
#include "domain/services/db/sqlite_session.h"

namespace table_sql {

namespace {

// stringLiteral with wildcards around the escaped value (LIKE patterns).
QString stringLiteral(const QString &prefix, const QString &value, const QString &suffix, SqlDialect dialect) {
    QString body = value;
    bool escapeForm = false;
    if (dialect == SqlDialect::mySql || dialect == SqlDialect::generic) {
        body.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    } else if (dialect == SqlDialect::postgreSql && body.contains(QLatin1Char('\\'))) {
        body.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        escapeForm = true;
    }
    body.replace(QLatin1Char('\''), QLatin1String("''"));
    return (escapeForm ? QLatin1String("E'") : QLatin1String("'")) + prefix + body + suffix + QLatin1Char('\'');
}

QString textOf(const QVariant &value) { return BaseSession::valueText(value); }
bool absent(const QVariant &value) { return !value.isValid() || value.isNull(); }

const QRegularExpression &numberPattern() {
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d+)(?:\\.(\\d+))?(?:[eE]([+-]?\\d+))?\\z"));
    return re;
}

const QRegularExpression &dateTimePattern() {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}):(\\d{2}):(\\d{2})(\\.\\d+)?(Z|[+-]\\d{2}(?::?\\d{2})?)?$"));
    return re;
}

} // namespace

const QList<FilterOp> &filterOps() {
    static const QList<FilterOp> ops{FilterOp::contains,    FilterOp::notContains, FilterOp::equals, FilterOp::notEquals,
                                     FilterOp::startsWith,  FilterOp::endsWith,    FilterOp::isNull, FilterOp::isNotNull,
                                     FilterOp::greaterThan, FilterOp::lessThan};
    return ops;
}

QString filterOpLabel(FilterOp op) {
    switch (op) {
    case FilterOp::contains: return QStringLiteral("Contains");
    case FilterOp::notContains: return QStringLiteral("Not contains");
    case FilterOp::equals: return QStringLiteral("Equals");
    case FilterOp::notEquals: return QStringLiteral("Not equals");
    case FilterOp::startsWith: return QStringLiteral("Starts with");
    case FilterOp::endsWith: return QStringLiteral("Ends with");
    case FilterOp::isNull: return QStringLiteral("IS NULL");
    case FilterOp::isNotNull: return QStringLiteral("IS NOT NULL");
    case FilterOp::greaterThan: return QStringLiteral("> Greater than");
    case FilterOp::lessThan: return QStringLiteral("< Less than");
    }
    return {};
}

QString stringLiteral(const QString &text, SqlDialect dialect) { return stringLiteral(QString(), text, QString(), dialect); }

bool filterOpTakesValue(FilterOp op) { return op != FilterOp::isNull && op != FilterOp::isNotNull; }

QString qid(const QString &identifier, SqlDialect dialect) { return BaseSession::quoteIdentifier(identifier, dialect); }

QString qTable(SqlDialect dialect, const QString &database, const QString &table) {
    if (dialect == SqlDialect::sqlite) return qid(table, dialect);
    if (dialect == SqlDialect::postgreSql) {
        const int dot = table.indexOf(QLatin1Char('.'));
        if (dot >= 0) return qid(table.left(dot), dialect) + QLatin1Char('.') + qid(table.mid(dot + 1), dialect);
    }
    return qid(database, dialect) + QLatin1Char('.') + qid(table, dialect);
}

QString buildWhereClause(const QList<FilterRule> &rules, SqlDialect dialect) {
    QStringList parts;
    for (const FilterRule &rule : rules) {
        if (rule.column.isEmpty()) continue;
        const QString c = qid(rule.column, dialect);
        const QString &v = rule.value;
        QString condition;
        switch (rule.op) {
        case FilterOp::contains: condition = c + QLatin1String(" LIKE ") + stringLiteral("%", v, "%", dialect); break;
        case FilterOp::notContains: condition = c + QLatin1String(" NOT LIKE ") + stringLiteral("%", v, "%", dialect); break;
        case FilterOp::equals: condition = c + QLatin1String(" = ") + stringLiteral({}, v, {}, dialect); break;
        case FilterOp::notEquals: condition = c + QLatin1String(" != ") + stringLiteral({}, v, {}, dialect); break;
        case FilterOp::startsWith: condition = c + QLatin1String(" LIKE ") + stringLiteral({}, v, "%", dialect); break;
        case FilterOp::endsWith: condition = c + QLatin1String(" LIKE ") + stringLiteral("%", v, {}, dialect); break;
        case FilterOp::isNull: condition = c + QLatin1String(" IS NULL"); break;
        case FilterOp::isNotNull: condition = c + QLatin1String(" IS NOT NULL"); break;
        case FilterOp::greaterThan: condition = c + QLatin1String(" > ") + stringLiteral({}, v, {}, dialect); break;
        case FilterOp::lessThan: condition = c + QLatin1String(" < ") + stringLiteral({}, v, {}, dialect); break;
        }
        if (!parts.isEmpty())
            condition = (rule.conjunction == FilterConjunction::Or ? QLatin1String("OR ") : QLatin1String("AND ")) + condition;
        parts << condition;
    }
    return parts.join(QLatin1Char(' '));
}

QString countStatement(const QString &qualifiedTable, const QString &whereClause) {
    QString sql = QLatin1String("SELECT COUNT(*) as cnt FROM ") + qualifiedTable;
    if (!whereClause.isEmpty()) sql += QLatin1String(" WHERE ") + whereClause;
    return sql;
}

bool isDecimalNumber(const QString &text) { return canonicalNumber(text).has_value(); }

std::optional<QString> canonicalNumber(const QString &text) {
    const QString t = text.trimmed();
    const auto m = numberPattern().match(t);
    if (!m.hasMatch()) return std::nullopt;
    if (!m.hasCaptured(3) && !m.hasCaptured(4)) {
        QString digits = m.captured(2);
        int i = 0;
        while (i < digits.size() - 1 && digits[i] == QLatin1Char('0')) ++i;
        digits = digits.mid(i);
        if (m.captured(1) == QLatin1String("-") && digits != QLatin1String("0")) digits.prepend(QLatin1Char('-'));
        return digits;
    }
    QByteArray latin = t.toLatin1();
    if (latin.startsWith('+')) latin.remove(0, 1);
    double value = 0;
    const auto res = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    if (res.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    return SQLiteSession::realText(value);
}

QString sqlValue(const QVariant &value, SqlDialect dialect) {
    if (absent(value)) return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray) return BaseSession::literal(value, dialect);
    const QString text = textOf(value);
    if (isDecimalNumber(text)) return text;
    return stringLiteral({}, text, {}, dialect);
}

QString escapeTab(const QVariant &value) {
    if (absent(value)) return QStringLiteral("NULL");
    QString t = textOf(value);
    t.replace(QLatin1Char('\t'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return t;
}

QString quoteCsv(const QString &text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString jsonString(const QString &text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (ch.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

QString jsonMember(const QString &key, const QVariant &value) {
    QString v;
    if (absent(value)) {
        v = QStringLiteral("null");
    } else {
        const QString text = textOf(value);
        v = canonicalNumber(text).value_or(jsonString(text));
    }
    return jsonString(key) + QLatin1String(": ") + v;
}

QString jsonObject(const Row &row, const QStringList &columns) {
    QStringList members;
    for (const QString &c : columns) members << jsonMember(c, row.value(c));
    return QLatin1Char('{') + members.join(QLatin1String(", ")) + QLatin1Char('}');
}

QString whereOf(const Row &row, const CopyContext &ctx) {
    QStringList parts;
    for (const QString &k : ctx.keyColumns) {
        const QVariant v = row.value(k);
        // "= NULL" matches nothing; a key cell that is NULL is written as IS NULL.
        parts << qid(k, ctx.dialect) + (absent(v) ? QStringLiteral(" IS NULL") : QLatin1String(" = ") + sqlValue(v, ctx.dialect));
    }
    return parts.join(QLatin1String(" AND "));
}

} // namespace

QString copyRows(const Rows &rows, CopyFormat format, const CopyContext &ctx) {
    QStringList lines;
    switch (format) {
    case CopyFormat::tabSeparated: {
        lines << ctx.columns.join(QLatin1Char('\t'));
        for (const Row &r : rows) {
            QStringList cells;
            for (const QString &c : ctx.columns) cells << escapeTab(r.value(c));
            lines << cells.join(QLatin1Char('\t'));
        }
        return lines.join(QLatin1Char('\n'));
    }
    case CopyFormat::csv: {
        QStringList header;
        for (const QString &c : ctx.columns) header << quoteCsv(c);
        lines << header.join(QLatin1Char(','));
        for (const Row &r : rows) {
            QStringList cells;
            for (const QString &c : ctx.columns) cells << quoteCsv(r.isNull(c) ? QString() : textOf(r.value(c)));
            lines << cells.join(QLatin1Char(','));
        }
        return lines.join(QLatin1Char('\n'));
    }
    case CopyFormat::json: {
        if (rows.size() == 1) return jsonObject(rows.first(), rows.first().columns());
        if (rows.isEmpty()) return QStringLiteral("[]");
        QStringList objects;
        for (const Row &r : rows) objects << jsonObject(r, ctx.columns);
        return QLatin1String("[\n  ") + objects.join(QLatin1String(",\n  ")) + QLatin1String("\n]");
    }
    case CopyFormat::insertSql: {
        QStringList cols;
        for (const QString &c : ctx.columns) cols << qid(c, ctx.dialect);
        QStringList tuples;
        for (const Row &r : rows) {
            QStringList values;
            for (const QString &c : ctx.columns) values << sqlValue(r.value(c), ctx.dialect);
            tuples << QLatin1Char('(') + values.join(QLatin1String(", ")) + QLatin1Char(')');
        }
        return QLatin1String("INSERT INTO ") + ctx.qualifiedTable + QLatin1String(" (") + cols.join(QLatin1String(", ")) +
               QLatin1String(") VALUES\n  ") + tuples.join(QLatin1String(",\n  ")) + QLatin1Char(';');
    }
    case CopyFormat::updateSql: {
        for (const Row &r : rows) {
            QStringList sets;
            for (const QString &c : ctx.columns)
                if (!ctx.keyColumns.contains(c))
                    sets << qid(c, ctx.dialect) + QLatin1String(" = ") + sqlValue(r.value(c), ctx.dialect);
            // A table whose every column is a key: set the keys to themselves, a valid statement
            // the user can edit, rather than "SET" followed by nothing.
            if (sets.isEmpty())
                for (const QString &k : ctx.keyColumns)
                    sets << qid(k, ctx.dialect) + QLatin1String(" = ") + sqlValue(r.value(k), ctx.dialect);
            lines << QLatin1String("UPDATE ") + ctx.qualifiedTable + QLatin1String(" SET ") + sets.join(QLatin1String(", ")) +
                         QLatin1String(" WHERE ") + whereOf(r, ctx) + QLatin1Char(';');
        }
        return lines.join(QLatin1Char('\n'));
    }
    }
    return {};
}

bool startsWithDateTime(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}[T ]\\d{2}:\\d{2}:\\d{2}"));
    return re.match(text).hasMatch();
}

QString normalizeDateTimeText(const QString &text, bool keepOffset, const QTimeZone &target, bool zMarksWallClock) {
    const auto m = dateTimePattern().match(text);
    if (!m.hasMatch()) {
        QString t = text;
        const int tPos = t.indexOf(QLatin1Char('T'));
        if (tPos >= 0) t[tPos] = QLatin1Char(' ');
        return t;
    }
    const QString datePart = m.captured(1) + QLatin1Char('-') + m.captured(2) + QLatin1Char('-') + m.captured(3);
    const QString timePart = m.captured(4) + QLatin1Char(':') + m.captured(5) + QLatin1Char(':') + m.captured(6);
    const QString fraction = m.captured(7);
    const QString zone = m.captured(8);
    if (zone.isEmpty() || keepOffset) return datePart + QLatin1Char(' ') + timePart + fraction + zone;
    if (zMarksWallClock && zone == QLatin1String("Z")) return datePart + QLatin1Char(' ') + timePart + fraction;

    int offsetSeconds = 0;
    if (zone != QLatin1String("Z")) {
        const int sign = zone.startsWith(QLatin1Char('-')) ? -1 : 1;
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() >= 4 ? digits.mid(2, 2).toInt() : 0;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    const QDateTime instant(date, time, QTimeZone(offsetSeconds));
    if (!instant.isValid()) return datePart + QLatin1Char(' ') + timePart + fraction + zone;
    return instant.toTimeZone(target).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + fraction;
}

QVariant normalizeChangeValue(const QVariant &value, bool keepOffset, const QTimeZone &target, bool zMarksWallClock) {
    if (absent(value) || value.typeId() == QMetaType::QByteArray) return value;
    const QString trimmed = textOf(value).trimmed();
    if (startsWithDateTime(trimmed)) return normalizeDateTimeText(trimmed, keepOffset, target, zMarksWallClock);
    return value;
}

QVariant sanitizeValueForInsert(const QVariant &value, bool keepOffset, const QTimeZone &target, bool zMarksWallClock) {
    if (absent(value)) return QVariant();
    if (value.typeId() == QMetaType::QByteArray) return value;
    const QString trimmed = textOf(value).trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String("null")) return QVariant();
    if (startsWithDateTime(trimmed)) return normalizeDateTimeText(trimmed, keepOffset, target, zMarksWallClock);
    return trimmed;
}

bool typeKeepsOffset(SqlDialect dialect, const QString &lowerType) {
    if (dialect != SqlDialect::postgreSql) return false;
    return lowerType.contains(QLatin1String("with time zone")) || lowerType == QLatin1String("timestamptz") ||
           lowerType == QLatin1String("timetz");
}

bool typeMarksWallClockWithZ(SqlDialect dialect, const QString &lowerType) {
    if (dialect != SqlDialect::postgreSql || typeKeepsOffset(dialect, lowerType)) return false;
    return lowerType.contains(QLatin1String("timestamp")) || lowerType.contains(QLatin1String("date"));
}

} // namespace table_sql

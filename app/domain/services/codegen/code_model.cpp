#include "domain/services/codegen/code_model.h"

#include <QRegularExpression>

namespace Codegen {

namespace {

std::optional<QString> colFirstValue(const Row &row, std::initializer_list<const char *> keys) {
    for (const char *k : keys) {
        const QString key = QString::fromLatin1(k);
        if (!row.isNull(key)) return row.text(key);
    }
    return std::nullopt;
}

bool colIsOneOf(const QString &text, std::initializer_list<const char *> names) {
    for (const char *n : names)
        if (text == QLatin1String(n)) return true;
    return false;
}

} // namespace

Col Col::fromRow(const Row &row) {
    Col c;
    c.name = colFirstValue(row, {"Field", "column_name", "name"}).value_or(QString());
    const QString type = colFirstValue(row, {"Type", "data_type", "type"}).value_or(QStringLiteral("text")).trimmed().toLower();
    c.nullable = colFirstValue(row, {"Null", "is_nullable"}).value_or(QStringLiteral("YES")).toUpper() != QLatin1String("NO");
    c.primaryKey = colFirstValue(row, {"Key", "column_key"}).value_or(QString()).toUpper().contains(QLatin1String("PRI"));
    const QString extra = colFirstValue(row, {"Extra"}).value_or(QString()).toLower();
    c.defaultValue = colFirstValue(row, {"Default", "column_default"}).value_or(QString());
    c.autoIncrement = extra.contains(QLatin1String("auto_increment")) || c.defaultValue.toLower().contains(QLatin1String("nextval"));

    static const QRegularExpression size(QStringLiteral("^([a-z0-9_ ]+?)\\s*\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\)"));
    const auto m = size.match(type);
    if (m.hasMatch()) {
        c.baseType = m.captured(1).trimmed();
        if (m.capturedStart(3) < 0) {
            c.length = m.captured(2).toInt();
        } else {
            c.precision = m.captured(2).toInt();
            c.scale = m.captured(3).toInt();
        }
    } else {
        QString base = type;
        base.remove(QStringLiteral("unsigned")).remove(QStringLiteral("zerofill"));
        c.baseType = base.trimmed();
    }
    return c;
}

Kind Col::kind() const {
    const QString &b = baseType;
    if (b == QLatin1String("tinyint") && length == 1) return Kind::Bool;
    if (b.contains(QLatin1String("bool"))) return Kind::Bool;
    if (colIsOneOf(b, {"bigint", "int8", "bigserial"})) return Kind::BigInt;
    if (b.contains(QLatin1String("serial"))) return Kind::Int;
    if (colIsOneOf(b, {"int", "integer", "tinyint", "smallint", "mediumint", "int2", "int4", "year"})) return Kind::Int;
    if (colIsOneOf(b, {"decimal", "numeric", "money"})) return Kind::Decimal;
    if (colIsOneOf(b, {"float", "double", "double precision", "real", "float4", "float8"})) return Kind::Double;
    if (b.contains(QLatin1String("timestamp"))) return Kind::DateTime;
    if (b == QLatin1String("datetime")) return Kind::DateTime;
    if (b == QLatin1String("date")) return Kind::Date;
    if (b.contains(QLatin1String("time"))) return Kind::Time;
    if (b.contains(QLatin1String("json"))) return Kind::Json;
    if (b == QLatin1String("uuid")) return Kind::Uuid;
    if (b.contains(QLatin1String("text"))) return Kind::Text;
    if (b.contains(QLatin1String("blob")) || b.contains(QLatin1String("bytea"))) return Kind::Text;
    return Kind::String;
}

bool Col::isTimestampCol() const { return name == QLatin1String("created_at") || name == QLatin1String("updated_at"); }

QList<Col> columnsFromRows(const Rows &rows) {
    QList<Col> out;
    for (const Row &r : rows) {
        Col c = Col::fromRow(r);
        if (!c.name.isEmpty()) out.append(std::move(c));
    }
    return out;
}

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Bool: return QStringLiteral("bool");
    case Kind::Int: return QStringLiteral("int");
    case Kind::BigInt: return QStringLiteral("bigint");
    case Kind::Double: return QStringLiteral("double");
    case Kind::Decimal: return QStringLiteral("decimal");
    case Kind::DateTime: return QStringLiteral("datetime");
    case Kind::Date: return QStringLiteral("date");
    case Kind::Time: return QStringLiteral("time");
    case Kind::Json: return QStringLiteral("json");
    case Kind::Uuid: return QStringLiteral("uuid");
    case Kind::Text: return QStringLiteral("text");
    case Kind::String: break;
    }
    return QStringLiteral("string");
}

const Col *pk(const QList<Col> &cols) {
    for (const Col &c : cols)
        if (c.primaryKey) return &c;
    return nullptr;
}

namespace {
bool colNamed(const QList<Col> &cols, const char *name) {
    for (const Col &c : cols)
        if (c.name == QLatin1String(name)) return true;
    return false;
}
} // namespace

bool hasTimestamps(const QList<Col> &cols) { return colNamed(cols, "created_at") && colNamed(cols, "updated_at"); }
bool hasSoftDelete(const QList<Col> &cols) { return colNamed(cols, "deleted_at"); }

QString studly(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[^A-Za-z0-9]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString spaced = text;
    spaced.replace(separators, QStringLiteral(" "));
    QString out;
    for (const QString &part : spaced.trimmed().split(blanks, Qt::SkipEmptyParts)) out += part.left(1).toUpper() + part.mid(1);
    return out;
}

QString camel(const QString &text) {
    const QString s = studly(text);
    return s.isEmpty() ? s : s.left(1).toLower() + s.mid(1);
}

QString singular(const QString &text) {
    if (text.size() < 2) return text;
    const QString lower = text.toLower();
    if (lower.endsWith(QLatin1String("ies"))) return text.left(text.size() - 3) + QLatin1Char('y');
    for (const char *suffix : {"sses", "ches", "shes", "xes", "zes"})
        if (lower.endsWith(QLatin1String(suffix))) return text.left(text.size() - 2);
    if (lower.endsWith(QLatin1String("ss"))) return text;
    if (lower.endsWith(QLatin1Char('s'))) return text.left(text.size() - 1);
    return text;
}

QString className(const QString &table) { return studly(singular(table)); }

} // namespace Codegen

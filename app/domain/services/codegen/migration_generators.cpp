#include "domain/services/codegen/migration_generators.h"

#include <QRegularExpression>

namespace MigrationGenerators {

namespace {

// One schema row read with the fallbacks of the contract.
struct MigenColumn {
    QString name;
    QString type; // as the row gives it
    bool nullable = true;
    QString key;
    std::optional<QString> defaultValue;
    QString extra;

    QString lowerType() const { return type.toLower(); }
    bool isPrimary() const { return key == QLatin1String("PRI"); }
    bool hasDefault() const {
        return defaultValue && !defaultValue->isEmpty() && *defaultValue != QLatin1String("null");
    }
};

std::optional<QString> migenFirstValue(const Row &row, const char *first, const char *second) {
    const QString a = QString::fromLatin1(first), b = QString::fromLatin1(second);
    if (!row.isNull(a)) return row.text(a);
    if (second && !row.isNull(b)) return row.text(b);
    return std::nullopt;
}

MigenColumn migenRead(const Row &row) {
    MigenColumn c;
    c.name = migenFirstValue(row, "Field", "column_name").value_or(QString());
    c.type = migenFirstValue(row, "Type", "data_type").value_or(QString());
    c.nullable = migenFirstValue(row, "Null", "is_nullable").value_or(QStringLiteral("YES")) == QLatin1String("YES");
    c.key = migenFirstValue(row, "Key", "column_key").value_or(QString());
    c.defaultValue = migenFirstValue(row, "Default", "column_default");
    c.extra = row.isNull(QStringLiteral("Extra")) ? QString() : row.text(QStringLiteral("Extra"));
    return c;
}

QList<MigenColumn> migenReadAll(const Rows &rows) {
    QList<MigenColumn> out;
    out.reserve(rows.size());
    for (const Row &r : rows) out.append(migenRead(r));
    return out;
}

bool migenHasAny(const QString &text, std::initializer_list<const char *> parts) {
    for (const char *p : parts)
        if (text.contains(QLatin1String(p))) return true;
    return false;
}

// The digits of the first "(digits)" in a type text, or the fallback.
QString migenLength(const QString &type, const QString &fallback) {
    static const QRegularExpression re(QStringLiteral("\\((\\d+)\\)"));
    const auto m = re.match(type);
    return m.hasMatch() ? m.captured(1) : fallback;
}

// Every single-quoted value of an enum type text, each re-quoted and escaped, joined by ", ".
QString migenEnumValues(const QString &type, const QRegularExpression &re) {
    QStringList values;
    auto it = re.globalMatch(type);
    while (it.hasNext()) values.append(QLatin1Char('\'') + singleQuoted(it.next().captured(1)) + QLatin1Char('\''));
    return values.join(QStringLiteral(", "));
}

QString migenLines(const QStringList &lines) {
    QString out;
    for (const QString &l : lines) out += l + QLatin1Char('\n');
    return out;
}

QString sequelizeType(const QString &lower) {
    if (lower.contains(QLatin1String("bigint"))) return QStringLiteral("DataTypes.BIGINT");
    if (lower.contains(QLatin1String("int"))) return QStringLiteral("DataTypes.INTEGER");
    if (lower.contains(QLatin1String("varchar")))
        return QStringLiteral("DataTypes.STRING(") + migenLength(lower, QStringLiteral("255")) + QLatin1Char(')');
    if (lower.contains(QLatin1String("text"))) return QStringLiteral("DataTypes.TEXT");
    if (lower.contains(QLatin1String("decimal"))) return QStringLiteral("DataTypes.DECIMAL(10, 2)");
    if (lower.contains(QLatin1String("float"))) return QStringLiteral("DataTypes.FLOAT");
    if (lower.contains(QLatin1String("double"))) return QStringLiteral("DataTypes.DOUBLE");
    if (lower.contains(QLatin1String("bool"))) return QStringLiteral("DataTypes.BOOLEAN");
    if (migenHasAny(lower, {"datetime", "timestamp"})) return QStringLiteral("DataTypes.DATE");
    if (lower.contains(QLatin1String("date"))) return QStringLiteral("DataTypes.DATEONLY");
    if (lower.contains(QLatin1String("json"))) return QStringLiteral("DataTypes.JSON");
    if (lower.contains(QLatin1String("enum"))) {
        static const QRegularExpression re(QStringLiteral("'([^']*)'"));
        return QStringLiteral("DataTypes.ENUM(") + migenEnumValues(lower, re) + QLatin1Char(')');
    }
    return QStringLiteral("DataTypes.STRING");
}

struct TypeOrmTypes {
    const char *column;
    const char *property;
};

TypeOrmTypes typeOrmTypes(const QString &lower) {
    if (lower.contains(QLatin1String("tinyint(1)"))) return {"boolean", "boolean"};
    if (lower.contains(QLatin1String("int"))) return {"int", "number"};
    if (lower.contains(QLatin1String("varchar"))) return {"varchar", "string"};
    if (lower.contains(QLatin1String("text"))) return {"text", "string"};
    if (migenHasAny(lower, {"decimal", "float", "double"})) return {"decimal", "number"};
    if (lower.contains(QLatin1String("bool"))) return {"boolean", "boolean"};
    if (migenHasAny(lower, {"datetime", "timestamp", "date"})) return {"timestamp", "Date"};
    if (lower.contains(QLatin1String("json"))) return {"json", "object"};
    return {"varchar", "string"};
}

QString prismaMigrationType(const QString &lower) {
    if (lower.contains(QLatin1String("tinyint(1)"))) return QStringLiteral("Boolean");
    if (lower.contains(QLatin1String("int"))) return QStringLiteral("Int");
    if (migenHasAny(lower, {"varchar", "text", "char"})) return QStringLiteral("String");
    if (migenHasAny(lower, {"decimal", "numeric"})) return QStringLiteral("Decimal");
    if (migenHasAny(lower, {"float", "double"})) return QStringLiteral("Float");
    if (lower.contains(QLatin1String("bool"))) return QStringLiteral("Boolean");
    if (migenHasAny(lower, {"datetime", "timestamp", "date"})) return QStringLiteral("DateTime");
    if (lower.contains(QLatin1String("json"))) return QStringLiteral("Json");
    return QStringLiteral("String");
}

// The Laravel column call, or a null text for "no line".
QString laravelCall(const QString &lower, const QString &name) {
    const QString q = QLatin1Char('\'') + singleQuoted(name) + QLatin1Char('\'');
    const auto call = [&q](const char *fn) { return QLatin1String(fn) + QLatin1Char('(') + q + QLatin1Char(')'); };
    if (lower.contains(QLatin1String("tinyint(1)"))) return call("boolean");
    if (lower.contains(QLatin1String("bigint"))) return call("bigInteger");
    if (lower.contains(QLatin1String("int"))) return call("integer");
    if (lower.contains(QLatin1String("varchar")))
        return QStringLiteral("string(") + q + QStringLiteral(", ") + migenLength(lower, QStringLiteral("255")) + QLatin1Char(')');
    if (lower.contains(QLatin1String("text"))) return call(lower.contains(QLatin1String("long")) ? "longText" : "text");
    if (migenHasAny(lower, {"decimal", "numeric"})) return QStringLiteral("decimal(") + q + QStringLiteral(", 10, 2)");
    if (migenHasAny(lower, {"float", "double"})) return call("double");
    if (migenHasAny(lower, {"datetime", "timestamp"})) {
        if (name == QLatin1String("created_at") || name == QLatin1String("updated_at")) return QString();
        return call("timestamp");
    }
    if (lower == QLatin1String("date")) return call("date");
    if (lower == QLatin1String("time")) return call("time");
    if (lower.contains(QLatin1String("bool"))) return call("boolean");
    if (lower.contains(QLatin1String("json"))) return call("json");
    if (lower.contains(QLatin1String("enum"))) {
        static const QRegularExpression re(QStringLiteral("'([^']+)'"));
        return QStringLiteral("enum(") + q + QStringLiteral(", [") + migenEnumValues(lower, re) + QStringLiteral("])");
    }
    if (migenHasAny(lower, {"blob", "binary"})) return call("binary");
    if (lower.contains(QLatin1String("uuid"))) return call("uuid");
    return call("string");
}

QString rawSqlName(const QString &name) {
    QString n = name;
    return QLatin1Char('`') + n.replace(QLatin1Char('`'), QStringLiteral("``")) + QLatin1Char('`');
}

// A default the engine evaluates, which quoting would turn into a plain text.
bool rawSqlBareDefault(const QString &value) {
    static const QRegularExpression re(
        QStringLiteral("^(current_timestamp(\\s*\\(\\s*\\d*\\s*\\))?|current_date|current_time|[a-z_][a-z0-9_.]*\\s*\\(\\s*\\))$"),
        QRegularExpression::CaseInsensitiveOption);
    return re.match(value.trimmed()).hasMatch();
}

} // namespace

QStringList frameworks() {
    return {QStringLiteral("Laravel"), QStringLiteral("Prisma"), QStringLiteral("TypeORM"), QStringLiteral("Sequelize"),
            QStringLiteral("Raw SQL")};
}

QString singleQuoted(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString doubleQuoted(const QString &text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString toPascalCase(const QString &name) {
    static const QRegularExpression sep(QStringLiteral("[_\\-]"));
    QString out;
    for (const QString &piece : name.split(sep)) {
        if (piece.isEmpty()) continue;
        out += piece.left(1).toUpper() + piece.mid(1).toLower();
    }
    return out;
}

QString toRawSql(const QString &table, const Rows &rows) {
    const QList<MigenColumn> cols = migenReadAll(rows);
    QStringList defs;
    QStringList keys;
    for (const MigenColumn &c : cols) {
        QString d = QStringLiteral("  ") + rawSqlName(c.name) + QLatin1Char(' ') + c.type.toUpper();
        if (!c.nullable) d += QStringLiteral(" NOT NULL");
        if (c.extra.toLower().contains(QLatin1String("auto_increment"))) d += QStringLiteral(" AUTO_INCREMENT");
        if (c.hasDefault()) {
            if (rawSqlBareDefault(*c.defaultValue)) {
                d += QStringLiteral(" DEFAULT ") + c.defaultValue->trimmed();
            } else {
                QString v = *c.defaultValue;
                d += QStringLiteral(" DEFAULT '") + v.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
            }
        }
        defs.append(d);
        if (c.isPrimary()) keys.append(rawSqlName(c.name));
    }
    if (!keys.isEmpty()) defs.append(QStringLiteral("  PRIMARY KEY (") + keys.join(QStringLiteral(", ")) + QLatin1Char(')'));
    QString out = QStringLiteral("CREATE TABLE ") + rawSqlName(table) + QStringLiteral(" (\n");
    if (!defs.isEmpty()) out += defs.join(QStringLiteral(",\n")) + QLatin1Char('\n');
    out += QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n");
    return out;
}

QString toSequelize(const QString &table, const Rows &rows) {
    const QString p = toPascalCase(table);
    QStringList l{QStringLiteral("const { DataTypes } = require('sequelize');"), QString(),
                  QStringLiteral("module.exports = (sequelize) => {"),
                  QStringLiteral("  const ") + p + QStringLiteral(" = sequelize.define('") + singleQuoted(p) + QStringLiteral("', {")};
    for (const MigenColumn &c : migenReadAll(rows)) {
        const QString lower = c.lowerType();
        l << QStringLiteral("    ") + c.name + QStringLiteral(": {");
        l << QStringLiteral("      type: ") + sequelizeType(lower) + QLatin1Char(',');
        if (c.isPrimary()) l << QStringLiteral("      primaryKey: true,");
        if (lower.contains(QLatin1String("auto")) || (c.isPrimary() && lower.contains(QLatin1String("int"))))
            l << QStringLiteral("      autoIncrement: true,");
        if (!c.nullable) l << QStringLiteral("      allowNull: false,");
        l << QStringLiteral("    },");
    }
    l << QStringLiteral("  }, {") << QStringLiteral("    tableName: '") + singleQuoted(table) + QStringLiteral("',")
      << QStringLiteral("    timestamps: true,") << QStringLiteral("    underscored: true,") << QStringLiteral("  });") << QString()
      << QStringLiteral("  return ") + p + QLatin1Char(';') << QStringLiteral("};");
    return migenLines(l);
}

QString toTypeOrm(const QString &table, const Rows &rows) {
    QStringList l{QStringLiteral("import { Entity, PrimaryGeneratedColumn, Column } from 'typeorm';"), QString(),
                  QStringLiteral("@Entity('") + singleQuoted(table) + QStringLiteral("')"),
                  QStringLiteral("export class ") + toPascalCase(table) + QStringLiteral(" {")};
    for (const MigenColumn &c : migenReadAll(rows)) {
        const QString lower = c.lowerType();
        if (c.isPrimary() && lower.contains(QLatin1String("int"))) {
            l << QStringLiteral("  @PrimaryGeneratedColumn()") << QStringLiteral("  ") + c.name + QStringLiteral(": number;");
        } else {
            const TypeOrmTypes t = typeOrmTypes(lower);
            l << QStringLiteral("  @Column({ type: '") + QLatin1String(t.column) + QLatin1Char('\'') +
                     (c.nullable ? QStringLiteral(", nullable: true") : QString()) + QStringLiteral(" })")
              << QStringLiteral("  ") + c.name + QStringLiteral(": ") + QLatin1String(t.property) + QLatin1Char(';');
        }
        l << QString();
    }
    l << QStringLiteral("}");
    return migenLines(l);
}

QString toPrisma(const QString &table, const Rows &rows) {
    QStringList l{QStringLiteral("model ") + toPascalCase(table) + QStringLiteral(" {")};
    for (const MigenColumn &c : migenReadAll(rows)) {
        const QString lower = c.lowerType();
        QString line = QStringLiteral("  ") + c.name + QStringLiteral("  ") + prismaMigrationType(lower);
        if (c.nullable) line += QLatin1Char('?');
        if (c.isPrimary()) line += QStringLiteral("  @id");
        if (lower.contains(QLatin1String("auto")) || (c.isPrimary() && lower.contains(QLatin1String("int"))))
            line += QStringLiteral("  @default(autoincrement())");
        if (c.name == QLatin1String("created_at")) line += QStringLiteral("  @default(now())");
        if (c.hasDefault() && !line.contains(QLatin1String("@default")))
            line += QStringLiteral("  @default(\"") + doubleQuoted(*c.defaultValue) + QStringLiteral("\")");
        line += QStringLiteral("  @map(\"") + doubleQuoted(c.name) + QStringLiteral("\")");
        l << line;
    }
    l << QString() << QStringLiteral("  @@map(\"") + doubleQuoted(table) + QStringLiteral("\")") << QStringLiteral("}");
    return migenLines(l);
}

QString toLaravel(const QString &table, const Rows &rows) {
    const QString t = singleQuoted(table);
    QStringList l{QStringLiteral("<?php"),
                  QString(),
                  QStringLiteral("use Illuminate\\Database\\Migrations\\Migration;"),
                  QStringLiteral("use Illuminate\\Database\\Schema\\Blueprint;"),
                  QStringLiteral("use Illuminate\\Support\\Facades\\Schema;"),
                  QString(),
                  QStringLiteral("return new class extends Migration {"),
                  QStringLiteral("    public function up(): void {"),
                  QStringLiteral("        Schema::create('") + t + QStringLiteral("', function (Blueprint $table) {")};
    bool timestamps = false;
    for (const MigenColumn &c : migenReadAll(rows)) {
        const QString lower = c.lowerType();
        if (c.name == QLatin1String("created_at") || c.name == QLatin1String("updated_at")) timestamps = true;
        if (c.isPrimary() && lower.contains(QLatin1String("int")) &&
            (lower.contains(QLatin1String("auto")) || c.name == QLatin1String("id"))) {
            l << QStringLiteral("            $table->id();");
            continue;
        }
        const QString call = laravelCall(lower, c.name);
        if (call.isNull()) continue;
        QString line = QStringLiteral("            $table->") + call;
        if (c.nullable) line += QStringLiteral("->nullable()");
        if (c.hasDefault()) line += QStringLiteral("->default('") + singleQuoted(*c.defaultValue) + QStringLiteral("')");
        l << line + QLatin1Char(';');
    }
    if (timestamps) l << QStringLiteral("            $table->timestamps();");
    l << QStringLiteral("        });") << QStringLiteral("    }") << QString() << QStringLiteral("    public function down(): void {")
      << QStringLiteral("        Schema::dropIfExists('") + t + QStringLiteral("');") << QStringLiteral("    }") << QStringLiteral("};");
    return migenLines(l);
}

QString buildMigrationCode(const QString &table, const Rows &columns, const QString &framework) {
    if (framework == QLatin1String("Laravel")) return toLaravel(table, columns);
    if (framework == QLatin1String("Prisma")) return toPrisma(table, columns);
    if (framework == QLatin1String("TypeORM")) return toTypeOrm(table, columns);
    if (framework == QLatin1String("Sequelize")) return toSequelize(table, columns);
    if (framework == QLatin1String("Raw SQL")) return toRawSql(table, columns);
    return QString();
}

} // namespace MigrationGenerators

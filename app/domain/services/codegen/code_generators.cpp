#include "domain/services/codegen/code_generators.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

#include "domain/services/codegen/migration_generators.h"

namespace Codegen {

namespace {

QString cgLines(const QStringList &lines) {
    QString out;
    for (const QString &l : lines) out += l + QLatin1Char('\n');
    return out;
}

QString cgIndent(int n, const QString &text) { return QString(n, QLatin1Char(' ')) + text; }

bool cgIsInt(Kind k) { return k == Kind::Int || k == Kind::BigInt; }
bool cgIsClock(Kind k) { return k == Kind::DateTime || k == Kind::Date || k == Kind::Time; }

bool cgIsTimestampOrDeleted(const Col &c) { return c.isTimestampCol() || c.name == QLatin1String("deleted_at"); }

QString cgSaType(const Col &c, QString *imported) {
    QString type;
    switch (c.kind()) {
    case Kind::Bool: type = QStringLiteral("Boolean"); break;
    case Kind::Int: type = QStringLiteral("Integer"); break;
    case Kind::BigInt: type = QStringLiteral("BigInteger"); break;
    case Kind::Double: type = QStringLiteral("Float"); break;
    case Kind::Decimal:
        *imported = QStringLiteral("Numeric");
        return QStringLiteral("Numeric(%1, %2)").arg(c.precision.value_or(10)).arg(c.scale.value_or(2));
    case Kind::DateTime:
    case Kind::Time: type = QStringLiteral("DateTime"); break;
    case Kind::Date: type = QStringLiteral("Date"); break;
    case Kind::Json: type = QStringLiteral("JSON"); break;
    case Kind::Text: type = QStringLiteral("Text"); break;
    case Kind::Uuid:
    case Kind::String:
        *imported = QStringLiteral("String");
        return c.length ? QStringLiteral("String(%1)").arg(*c.length) : QStringLiteral("String");
    }
    *imported = type;
    return type;
}

QString cgGoType(Kind k) {
    switch (k) {
    case Kind::Bool: return QStringLiteral("bool");
    case Kind::Int: return QStringLiteral("int");
    case Kind::BigInt: return QStringLiteral("int64");
    case Kind::Double:
    case Kind::Decimal: return QStringLiteral("float64");
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time: return QStringLiteral("time.Time");
    case Kind::Json: return QStringLiteral("json.RawMessage");
    default: return QStringLiteral("string");
    }
}

QString cgDartType(Kind k) {
    switch (k) {
    case Kind::Bool: return QStringLiteral("bool");
    case Kind::Int:
    case Kind::BigInt: return QStringLiteral("int");
    case Kind::Double:
    case Kind::Decimal: return QStringLiteral("double");
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time: return QStringLiteral("DateTime");
    case Kind::Json: return QStringLiteral("Map<String, dynamic>");
    default: return QStringLiteral("String");
    }
}

QString cgTsType(Kind k) {
    switch (k) {
    case Kind::Bool: return QStringLiteral("boolean");
    case Kind::Int:
    case Kind::BigInt:
    case Kind::Double:
    case Kind::Decimal: return QStringLiteral("number");
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time: return QStringLiteral("Date");
    case Kind::Json: return QStringLiteral("Record<string, unknown>");
    default: return QStringLiteral("string");
    }
}

QString cgPrismaType(Kind k) {
    switch (k) {
    case Kind::Bool: return QStringLiteral("Boolean");
    case Kind::Int: return QStringLiteral("Int");
    case Kind::BigInt: return QStringLiteral("BigInt");
    case Kind::Double: return QStringLiteral("Float");
    case Kind::Decimal: return QStringLiteral("Decimal");
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time: return QStringLiteral("DateTime");
    case Kind::Json: return QStringLiteral("Json");
    default: return QStringLiteral("String");
    }
}

QString cgPhpName(const QString &name) { return QLatin1Char('\'') + name + QLatin1Char('\''); }

} // namespace

const QList<Target> &targets() {
    static const QList<Target> list{{"Eloquent Model", "php"}, {"Migration", "php"}, {"Factory", "php"},
                                    {"Prisma", "prisma"},      {"TypeScript", "ts"}, {"Dart", "dart"},
                                    {"Go", "go"},              {"SQLAlchemy", "py"}};
    return list;
}

QString phpQuoted(const QString &text) { return MigrationGenerators::singleQuoted(text); }

CodeGenerator::CodeGenerator(QString table, QList<Col> cols, QString seedPassword)
    : m_table(std::move(table)), m_cols(std::move(cols)), m_seedPassword(std::move(seedPassword)) {}

QString CodeGenerator::className() const { return Codegen::className(m_table); }

QString CodeGenerator::generate(int target) const {
    switch (target) {
    case 0: return genEloquent();
    case 1: return genMigration();
    case 2: return genFactory();
    case 3: return genPrisma();
    case 4: return genTypeScript();
    case 5: return genDart();
    case 6: return genGo();
    case 7: return genSqlAlchemy();
    default: return QString();
    }
}

QString CodeGenerator::fileName(int target) const {
    if (target < 0 || target >= targets().size()) return QString();
    const QString ext = QLatin1Char('.') + QLatin1String(targets()[target].extension);
    const QString cls = className();
    switch (target) {
    case 1: return QStringLiteral("create_") + m_table + QStringLiteral("_table") + ext;
    case 2: return cls + QStringLiteral("Factory") + ext;
    case 3: return QStringLiteral("schema") + ext;
    case 5:
    case 6: return cls.toLower() + ext;
    default: return cls + ext;
    }
}

QString CodeGenerator::genSqlAlchemy() const {
    QStringList imported;
    QStringList lines;
    for (const Col &c : m_cols) {
        QString name;
        QStringList args{cgSaType(c, &name)};
        if (!imported.contains(name)) imported.append(name);
        if (c.primaryKey) {
            args << QStringLiteral("primary_key=True");
            if (c.autoIncrement) args << QStringLiteral("autoincrement=True");
        } else {
            args << (c.nullable ? QStringLiteral("nullable=True") : QStringLiteral("nullable=False"));
        }
        lines << cgIndent(4, c.name + QStringLiteral(" = Column(") + args.join(QStringLiteral(", ")) + QLatin1Char(')'));
    }
    // Sorted by UTF-16 code units, as QString's operator< compares.
    std::sort(imported.begin(), imported.end());
    QStringList out{QStringLiteral("from sqlalchemy import ") + (QStringList{QStringLiteral("Column")} + imported).join(QStringLiteral(", ")),
                    QStringLiteral("from sqlalchemy.orm import declarative_base"),
                    QString(),
                    QStringLiteral("Base = declarative_base()"),
                    QString(),
                    QString(),
                    QStringLiteral("class ") + className() + QStringLiteral("(Base):"),
                    cgIndent(4, QStringLiteral("__tablename__ = '") + phpQuoted(m_table) + QLatin1Char('\'')),
                    QString()};
    return cgLines(out + lines);
}

QString CodeGenerator::genGo() const {
    QStringList fields, types;
    bool json = false, clock = false;
    qsizetype fieldWidth = 0, typeWidth = 0;
    for (const Col &c : m_cols) {
        const Kind k = c.kind();
        json = json || k == Kind::Json;
        clock = clock || cgIsClock(k);
        QString t = cgGoType(k);
        if (c.nullable && k != Kind::Json) t.prepend(QLatin1Char('*'));
        fields << studly(c.name);
        types << t;
        fieldWidth = std::max(fieldWidth, fields.last().size());
        typeWidth = std::max(typeWidth, t.size());
    }
    QStringList out{QStringLiteral("package models")};
    if (json || clock) {
        out << QString() << QStringLiteral("import (");
        if (json) out << QStringLiteral("\t\"encoding/json\"");
        if (clock) out << QStringLiteral("\t\"time\"");
        out << QStringLiteral(")");
    }
    out << QString() << QStringLiteral("type ") + className() + QStringLiteral(" struct {");
    for (int i = 0; i < m_cols.size(); ++i) {
        const QString &n = m_cols[i].name;
        out << QLatin1Char('\t') + fields[i].leftJustified(fieldWidth) + QLatin1Char(' ') + types[i].leftJustified(typeWidth) +
                   QStringLiteral(" `db:\"") + n + QStringLiteral("\" json:\"") + n + QStringLiteral("\"`");
    }
    out << QStringLiteral("}");
    return cgLines(out);
}

QString CodeGenerator::dartParse(const Col &c) {
    const QString j = QStringLiteral("json['") + c.name + QStringLiteral("']");
    const bool n = c.nullable;
    switch (c.kind()) {
    case Kind::Bool: return n ? j + QStringLiteral(" as bool?") : j + QStringLiteral(" as bool? ?? false");
    case Kind::Int:
    case Kind::BigInt:
        return n ? QStringLiteral("(") + j + QStringLiteral(" as num?)?.toInt()") : QStringLiteral("(") + j + QStringLiteral(" as num).toInt()");
    case Kind::Double:
    case Kind::Decimal:
        return n ? QStringLiteral("(") + j + QStringLiteral(" as num?)?.toDouble()")
                 : QStringLiteral("(") + j + QStringLiteral(" as num).toDouble()");
    case Kind::DateTime:
    case Kind::Date:
    case Kind::Time:
        return n ? j + QStringLiteral(" == null ? null : DateTime.parse(") + j + QStringLiteral(".toString())")
                 : QStringLiteral("DateTime.parse(") + j + QStringLiteral(".toString())");
    case Kind::Json:
        return n ? j + QStringLiteral(" as Map<String, dynamic>?")
                 : QStringLiteral("(") + j + QStringLiteral(" as Map<String, dynamic>? ?? const {})");
    default: return n ? j + QStringLiteral("?.toString()") : j + QStringLiteral("?.toString() ?? ''");
    }
}

QString CodeGenerator::dartSerialize(const Col &c) {
    const QString f = camel(c.name);
    if (!cgIsClock(c.kind())) return f;
    return f + (c.nullable ? QStringLiteral("?.toIso8601String()") : QStringLiteral(".toIso8601String()"));
}

QString CodeGenerator::genDart() const {
    const QString cls = className();
    QStringList out{QStringLiteral("class ") + cls + QStringLiteral(" {")};
    for (const Col &c : m_cols)
        out << cgIndent(2, QStringLiteral("final ") + cgDartType(c.kind()) + (c.nullable ? QStringLiteral("?") : QString()) +
                               QLatin1Char(' ') + camel(c.name) + QLatin1Char(';'));
    out << QString() << cgIndent(2, cls + QStringLiteral("({"));
    for (const Col &c : m_cols)
        out << cgIndent(4, (c.nullable ? QString() : QStringLiteral("required ")) + QStringLiteral("this.") + camel(c.name) + QLatin1Char(','));
    out << cgIndent(2, QStringLiteral("});")) << QString()
        << cgIndent(2, QStringLiteral("factory ") + cls + QStringLiteral(".fromJson(Map<String, dynamic> json) =>"))
        << cgIndent(6, cls + QLatin1Char('('));
    for (const Col &c : m_cols) out << cgIndent(8, camel(c.name) + QStringLiteral(": ") + dartParse(c) + QLatin1Char(','));
    out << cgIndent(6, QStringLiteral(");")) << QString() << cgIndent(2, QStringLiteral("Map<String, dynamic> toJson() => {"));
    for (const Col &c : m_cols) out << cgIndent(8, QLatin1Char('\'') + c.name + QStringLiteral("': ") + dartSerialize(c) + QLatin1Char(','));
    out << cgIndent(6, QStringLiteral("};")) << QStringLiteral("}");
    return cgLines(out);
}

QString CodeGenerator::genTypeScript() const {
    QStringList out{QStringLiteral("export interface ") + className() + QStringLiteral(" {")};
    for (const Col &c : m_cols)
        out << cgIndent(2, c.name + (c.nullable ? QStringLiteral("?") : QString()) + QStringLiteral(": ") + cgTsType(c.kind()) +
                               (c.nullable ? QStringLiteral(" | null") : QString()) + QLatin1Char(';'));
    out << QStringLiteral("}");
    return cgLines(out);
}

QString CodeGenerator::genPrisma() const {
    qsizetype width = 0;
    for (const Col &c : m_cols) width = std::max(width, c.name.size());
    QStringList out{QStringLiteral("model ") + className() + QStringLiteral(" {")};
    for (const Col &c : m_cols) {
        const Kind k = c.kind();
        QString type = cgPrismaType(k);
        if (c.nullable && !c.primaryKey) type += QLatin1Char('?');
        QStringList attrs;
        if (c.primaryKey) attrs << QStringLiteral("@id");
        if (c.primaryKey && c.autoIncrement) attrs << QStringLiteral("@default(autoincrement())");
        if (c.primaryKey && k == Kind::Uuid) attrs << QStringLiteral("@default(uuid())");
        if (!c.primaryKey && c.defaultValue.toLower().contains(QLatin1String("current_timestamp"))) attrs << QStringLiteral("@default(now())");
        QString line = cgIndent(2, c.name.leftJustified(width) + QLatin1Char(' ') + type);
        if (!attrs.isEmpty()) line += QStringLiteral("  ") + attrs.join(QLatin1Char(' '));
        out << line;
    }
    out << QString() << cgIndent(2, QStringLiteral("@@map(\"") + MigrationGenerators::doubleQuoted(m_table) + QStringLiteral("\")"))
        << QStringLiteral("}");
    return cgLines(out);
}

QString CodeGenerator::migrationLine(const Col &c) {
    const Kind k = c.kind();
    const QString q = cgPhpName(c.name);
    if (c.primaryKey && c.autoIncrement && cgIsInt(k))
        return (c.name == QLatin1String("id") ? QStringLiteral("$table->id()") : QStringLiteral("$table->id(") + q + QLatin1Char(')')) +
               QLatin1Char(';');
    const auto call = [&q](const char *fn) { return QStringLiteral("$table->") + QLatin1String(fn) + QLatin1Char('(') + q + QLatin1Char(')'); };
    QString line;
    if (!c.primaryKey && c.name.endsWith(QLatin1String("_id")) && cgIsInt(k)) {
        line = call("foreignId");
    } else {
        switch (k) {
        case Kind::Bool: line = call("boolean"); break;
        case Kind::Int: line = call("integer"); break;
        case Kind::BigInt: line = call("bigInteger"); break;
        case Kind::Double: line = call("double"); break;
        case Kind::Decimal:
            line = QStringLiteral("$table->decimal(%1, %2, %3)").arg(q).arg(c.precision.value_or(8)).arg(c.scale.value_or(2));
            break;
        case Kind::DateTime: line = call("dateTime"); break;
        case Kind::Date: line = call("date"); break;
        case Kind::Time: line = call("time"); break;
        case Kind::Json: line = call("json"); break;
        case Kind::Uuid: line = call("uuid"); break;
        case Kind::Text: line = call("text"); break;
        case Kind::String:
            line = c.length ? QStringLiteral("$table->string(%1, %2)").arg(q).arg(*c.length) : call("string");
            break;
        }
    }
    if (c.primaryKey) line += QStringLiteral("->primary()");
    if (c.nullable) line += QStringLiteral("->nullable()");
    const QString d = c.defaultValue.trimmed();
    if (!d.isEmpty() && !c.autoIncrement) {
        static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?\\z"));
        const QString l = d.toLower();
        if (l == QLatin1String("null")) {
        } else if (l.contains(QLatin1String("current_timestamp")) || l == QLatin1String("now()")) {
            line += QStringLiteral("->useCurrent()");
        } else if (number.match(d).hasMatch()) {
            line += QStringLiteral("->default(") + d + QLatin1Char(')');
        } else if (k == Kind::Bool) {
            line += l == QLatin1String("true") ? QStringLiteral("->default(true)") : QStringLiteral("->default(false)");
        } else {
            line += QStringLiteral("->default('") + phpQuoted(d) + QStringLiteral("')");
        }
    }
    return line + QLatin1Char(';');
}

QString CodeGenerator::genMigration() const {
    QStringList out{QStringLiteral("<?php"),
                    QString(),
                    QStringLiteral("use Illuminate\\Database\\Migrations\\Migration;"),
                    QStringLiteral("use Illuminate\\Database\\Schema\\Blueprint;"),
                    QStringLiteral("use Illuminate\\Support\\Facades\\Schema;"),
                    QString(),
                    QStringLiteral("return new class extends Migration"),
                    QStringLiteral("{"),
                    cgIndent(4, QStringLiteral("public function up(): void")),
                    cgIndent(4, QStringLiteral("{")),
                    cgIndent(8, QStringLiteral("Schema::create(") + cgPhpName(m_table) + QStringLiteral(", function (Blueprint $table) {"))};
    for (const Col &c : m_cols)
        if (!cgIsTimestampOrDeleted(c)) out << cgIndent(12, migrationLine(c));
    if (hasTimestamps(m_cols)) out << cgIndent(12, QStringLiteral("$table->timestamps();"));
    if (hasSoftDelete(m_cols)) out << cgIndent(12, QStringLiteral("$table->softDeletes();"));
    out << cgIndent(8, QStringLiteral("});")) << cgIndent(4, QStringLiteral("}")) << QString()
        << cgIndent(4, QStringLiteral("public function down(): void")) << cgIndent(4, QStringLiteral("{"))
        << cgIndent(8, QStringLiteral("Schema::dropIfExists(") + cgPhpName(m_table) + QStringLiteral(");")) << cgIndent(4, QStringLiteral("}"))
        << QStringLiteral("};");
    return cgLines(out);
}

QString CodeGenerator::fakeFor(const Col &c) const {
    const QString n = c.name.toLower();
    const auto has = [&n](const char *part) { return n.contains(QLatin1String(part)); };
    if (has("email")) return QStringLiteral("fake()->safeEmail()");
    if (n == QLatin1String("name") || n.endsWith(QLatin1String("_name")) || has("fullname")) return QStringLiteral("fake()->name()");
    if (has("phone")) return QStringLiteral("fake()->phoneNumber()");
    if (has("address")) return QStringLiteral("fake()->address()");
    if (has("city")) return QStringLiteral("fake()->city()");
    if (has("country")) return QStringLiteral("fake()->country()");
    if (has("password")) return QStringLiteral("bcrypt('") + phpQuoted(m_seedPassword) + QStringLiteral("')");
    if (has("title")) return QStringLiteral("fake()->sentence(3)");
    if (has("slug")) return QStringLiteral("fake()->slug()");
    if (has("url") || has("link")) return QStringLiteral("fake()->url()");
    if (has("description") || has("content") || has("body")) return QStringLiteral("fake()->paragraph()");
    switch (c.kind()) {
    case Kind::Bool: return QStringLiteral("fake()->boolean()");
    case Kind::Int:
    case Kind::BigInt: return QStringLiteral("fake()->randomNumber()");
    case Kind::Double:
    case Kind::Decimal: return QStringLiteral("fake()->randomFloat(%1, 0, 1000)").arg(c.scale.value_or(2));
    case Kind::DateTime:
    case Kind::Date: return QStringLiteral("fake()->dateTime()");
    case Kind::Json: return QStringLiteral("[]");
    case Kind::Uuid: return QStringLiteral("fake()->uuid()");
    case Kind::Text: return QStringLiteral("fake()->text()");
    default: return QStringLiteral("fake()->word()");
    }
}

QString CodeGenerator::genFactory() const {
    const QString cls = className();
    QStringList out{QStringLiteral("<?php"),
                    QString(),
                    QStringLiteral("namespace Database\\Factories;"),
                    QString(),
                    QStringLiteral("use App\\Models\\") + cls + QLatin1Char(';'),
                    QStringLiteral("use Illuminate\\Database\\Eloquent\\Factories\\Factory;"),
                    QString(),
                    QStringLiteral("class ") + cls + QStringLiteral("Factory extends Factory"),
                    QStringLiteral("{"),
                    cgIndent(4, QStringLiteral("protected $model = ") + cls + QStringLiteral("::class;")),
                    QString(),
                    cgIndent(4, QStringLiteral("public function definition(): array")),
                    cgIndent(4, QStringLiteral("{")),
                    cgIndent(8, QStringLiteral("return ["))};
    for (const Col &c : m_cols)
        if (!c.primaryKey && !cgIsTimestampOrDeleted(c)) out << cgIndent(12, cgPhpName(c.name) + QStringLiteral(" => ") + fakeFor(c) + QLatin1Char(','));
    out << cgIndent(8, QStringLiteral("];")) << cgIndent(4, QStringLiteral("}")) << QStringLiteral("}");
    return cgLines(out);
}

QString CodeGenerator::genEloquent() const {
    const bool soft = hasSoftDelete(m_cols);
    const Col *p = pk(m_cols);
    QStringList out{QStringLiteral("<?php"), QString(), QStringLiteral("namespace App\\Models;"), QString(),
                    QStringLiteral("use Illuminate\\Database\\Eloquent\\Model;"),
                    QStringLiteral("use Illuminate\\Database\\Eloquent\\Factories\\HasFactory;")};
    if (soft) out << QStringLiteral("use Illuminate\\Database\\Eloquent\\SoftDeletes;");
    out << QString() << QStringLiteral("class ") + className() + QStringLiteral(" extends Model") << QStringLiteral("{")
        << cgIndent(4, QStringLiteral("use HasFactory") + (soft ? QStringLiteral(", SoftDeletes") : QString()) + QLatin1Char(';')) << QString()
        << cgIndent(4, QStringLiteral("protected $table = ") + cgPhpName(m_table) + QLatin1Char(';'));
    if (p && p->name != QLatin1String("id")) out << cgIndent(4, QStringLiteral("protected $primaryKey = ") + cgPhpName(p->name) + QLatin1Char(';'));
    if (p && (p->kind() == Kind::String || p->kind() == Kind::Uuid))
        out << cgIndent(4, QStringLiteral("public $incrementing = false;")) << cgIndent(4, QStringLiteral("protected $keyType = 'string';"));
    else if (p && !p->autoIncrement)
        out << cgIndent(4, QStringLiteral("public $incrementing = false;"));
    if (!hasTimestamps(m_cols)) out << cgIndent(4, QStringLiteral("public $timestamps = false;"));
    out << QString() << cgIndent(4, QStringLiteral("protected $fillable = ["));
    for (const Col &c : m_cols)
        if (!c.primaryKey && !cgIsTimestampOrDeleted(c)) out << cgIndent(8, cgPhpName(c.name) + QLatin1Char(','));
    out << cgIndent(4, QStringLiteral("];")) << QString();
    QStringList casts;
    for (const Col &c : m_cols) {
        if (c.primaryKey || cgIsTimestampOrDeleted(c)) continue;
        QString cast;
        switch (c.kind()) {
        case Kind::Bool: cast = QStringLiteral("boolean"); break;
        case Kind::Int:
        case Kind::BigInt: cast = QStringLiteral("integer"); break;
        case Kind::Double: cast = QStringLiteral("float"); break;
        case Kind::Decimal: cast = QStringLiteral("decimal:%1").arg(c.scale.value_or(2)); break;
        case Kind::Json: cast = QStringLiteral("array"); break;
        case Kind::DateTime: cast = QStringLiteral("datetime"); break;
        case Kind::Date: cast = QStringLiteral("date"); break;
        default: continue;
        }
        casts << cgIndent(8, cgPhpName(c.name) + QStringLiteral(" => '") + cast + QStringLiteral("',"));
    }
    if (!casts.isEmpty()) out << cgIndent(4, QStringLiteral("protected $casts = [")) << casts << cgIndent(4, QStringLiteral("];"));
    out << QStringLiteral("}");
    return cgLines(out);
}

} // namespace Codegen

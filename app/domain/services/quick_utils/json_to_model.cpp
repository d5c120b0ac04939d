#include "domain/services/quick_utils/json_to_model.h"

#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"

namespace JsonModel {

const QStringList &languages() {
    static const QStringList names = {QStringLiteral("Dart"), QStringLiteral("TypeScript"), QStringLiteral("Go"),
                                      QStringLiteral("Kotlin"), QStringLiteral("Swift")};
    return names;
}

QString pascal(const QString &text) {
    static const QRegularExpression separators(QStringLiteral("[_\\-\\s]+"));
    QString out;
    for (const QString &part : text.split(separators, Qt::SkipEmptyParts)) out += part.left(1).toUpper() + part.mid(1);
    return out;
}

QString camel(const QString &text) {
    const QString p = pascal(text);
    return p.isEmpty() ? p : p.left(1).toLower() + p.mid(1);
}

QString singular(const QString &text) {
    if (text.size() <= 1) return text;
    return text.endsWith(QLatin1Char('s')) ? text.chopped(1) : text;
}

QString mapType(const TypeTag &tag, const QString &lang) {
    if (tag.kind == TypeTag::Kind::object) return tag.name;
    if (tag.kind == TypeTag::Kind::list) {
        const QString y = mapType(*tag.elem, lang);
        if (lang == QLatin1String("TypeScript")) return y + QStringLiteral("[]");
        if (lang == QLatin1String("Go")) return QStringLiteral("[]") + y;
        if (lang == QLatin1String("Swift")) return QStringLiteral("[") + y + QStringLiteral("]");
        return QStringLiteral("List<") + y + QStringLiteral(">");
    }
    static const char *const table[5][6] = {
        // tag       Dart       TypeScript Go             Kotlin     Swift
        {"String", "String", "string", "string", "String", "String"},
        {"int", "int", "number", "int", "Int", "Int"},
        {"double", "double", "number", "float64", "Double", "Double"},
        {"bool", "bool", "boolean", "bool", "Boolean", "Bool"},
        {"dynamic", "dynamic", "any", "interface{}", "Any?", "String?"},
    };
    const int column = int(languages().indexOf(lang)) + 1;
    for (const auto &row : table)
        if (tag.name == QLatin1String(row[0])) return QString::fromUtf8(row[column > 0 ? column : 1]);
    return tag.name;
}

namespace {

class ModelCollector {
public:
    QList<ModelClass> classes;

    void collect(const Json &value, const QString &name) {
        if (value.is_object()) {
            QList<Field> fields;
            for (const auto &[key, member] : value.items()) {
                const QString k = QString::fromStdString(key);
                TypeTag t = typeOf(member, pascal(k));
                enterField(fields, k, std::move(t));
            }
            for (ModelClass &c : classes)
                if (c.name == name) {
                    c.fields = fields;
                    return;
                }
            classes.append({name, fields});
        } else if (value.is_array() && !value.empty()) {
            collect(value.front(), name);
        }
    }

private:
    static void enterField(QList<Field> &fields, const QString &key, TypeTag type) {
        for (Field &f : fields)
            if (f.key == key) {
                f.type = std::move(type);
                return;
            }
        fields.append({key, std::move(type)});
    }

    TypeTag typeOf(const Json &v, const QString &name) {
        if (v.is_null()) return TypeTag::scalar("dynamic");
        if (v.is_boolean()) return TypeTag::scalar("bool");
        if (v.is_number_integer()) return TypeTag::scalar("int");
        if (v.is_number()) return TypeTag::scalar("double");
        if (v.is_string()) return TypeTag::scalar("String");
        if (v.is_object()) {
            collect(v, name);
            return {TypeTag::Kind::object, name, nullptr};
        }
        // an array
        if (v.empty()) return {TypeTag::Kind::list, {}, std::make_shared<TypeTag>(TypeTag::scalar("dynamic"))};
        return {TypeTag::Kind::list, {}, std::make_shared<TypeTag>(typeOf(v.front(), singular(name)))};
    }
};

QString dartFrom(const Field &f) {
    const QString s = QStringLiteral("j['") + f.key + QStringLiteral("']");
    const TypeTag &t = f.type;
    if (t.kind == TypeTag::Kind::object) return t.name + QStringLiteral(".fromJson(") + s + QStringLiteral(" as Map<String, dynamic>)");
    if (t.kind == TypeTag::Kind::list) {
        if (t.elem->kind == TypeTag::Kind::object)
            return QStringLiteral("(") + s + QStringLiteral(" as List).map((e) => ") + t.elem->name +
                   QStringLiteral(".fromJson(e as Map<String, dynamic>)).toList()");
        return QStringLiteral("(") + s + QStringLiteral(" as List).cast<") + mapType(*t.elem, QStringLiteral("Dart")) + QStringLiteral(">()");
    }
    if (t.name == QLatin1String("double")) return QStringLiteral("(") + s + QStringLiteral(" as num).toDouble()");
    return s + QStringLiteral(" as ") + mapType(t, QStringLiteral("Dart"));
}

QString dartTo(const Field &f) {
    const QString name = camel(f.key);
    if (f.type.kind == TypeTag::Kind::object) return name + QStringLiteral(".toJson()");
    if (f.type.kind == TypeTag::Kind::list && f.type.elem->kind == TypeTag::Kind::object)
        return name + QStringLiteral(".map((e) => e.toJson()).toList()");
    return name;
}

void emitClass(QString &out, const ModelClass &c, const QString &lang) {
    const QString &n = c.name;
    auto line = [&out](const QString &l) { out += l + QLatin1Char('\n'); };
    if (lang == QLatin1String("Dart")) {
        line(QStringLiteral("class ") + n + QStringLiteral(" {"));
        QStringList required;
        for (const Field &f : c.fields) {
            line(QStringLiteral("  final ") + mapType(f.type, lang) + QLatin1Char(' ') + camel(f.key) + QLatin1Char(';'));
            required << QStringLiteral("required this.") + camel(f.key);
        }
        line(QStringLiteral("  ") + n + QStringLiteral("({") + required.join(QStringLiteral(", ")) + QStringLiteral("});"));
        line(QStringLiteral("  factory ") + n + QStringLiteral(".fromJson(Map<String, dynamic> j) => ") + n + QLatin1Char('('));
        for (const Field &f : c.fields) line(QStringLiteral("    ") + camel(f.key) + QStringLiteral(": ") + dartFrom(f) + QLatin1Char(','));
        line(QStringLiteral("  );"));
        line(QStringLiteral("  Map<String, dynamic> toJson() => {"));
        for (const Field &f : c.fields) line(QStringLiteral("    '") + f.key + QStringLiteral("': ") + dartTo(f) + QLatin1Char(','));
        line(QStringLiteral("  };"));
        line(QStringLiteral("}"));
    } else if (lang == QLatin1String("TypeScript")) {
        line(QStringLiteral("export interface ") + n + QStringLiteral(" {"));
        for (const Field &f : c.fields) line(QStringLiteral("  ") + f.key + QStringLiteral(": ") + mapType(f.type, lang) + QLatin1Char(';'));
        line(QStringLiteral("}"));
    } else if (lang == QLatin1String("Go")) {
        line(QStringLiteral("type ") + n + QStringLiteral(" struct {"));
        for (const Field &f : c.fields)
            line(QStringLiteral("\t") + pascal(f.key) + QLatin1Char(' ') + mapType(f.type, lang) + QStringLiteral(" `json:\"") + f.key +
                 QStringLiteral("\"`"));
        line(QStringLiteral("}"));
    } else if (lang == QLatin1String("Kotlin")) {
        line(QStringLiteral("data class ") + n + QLatin1Char('('));
        for (qsizetype i = 0; i < c.fields.size(); ++i) {
            const Field &f = c.fields.at(i);
            line(QStringLiteral("    val ") + camel(f.key) + QStringLiteral(": ") + mapType(f.type, lang) +
                 (i + 1 < c.fields.size() ? QStringLiteral(",") : QString()));
        }
        line(QStringLiteral(")"));
    } else {
        line(QStringLiteral("struct ") + n + QStringLiteral(": Codable {"));
        for (const Field &f : c.fields) line(QStringLiteral("    let ") + camel(f.key) + QStringLiteral(": ") + mapType(f.type, lang));
        line(QStringLiteral("}"));
    }
}

// nlohmann's messages open with "[json.exception.parse_error.101] ".
QString parserMessage(const char *what) {
    QString m = QString::fromUtf8(what);
    if (m.startsWith(QLatin1Char('['))) {
        const qsizetype close = m.indexOf(QLatin1String("] "));
        if (close > 0) m = m.mid(close + 2);
    }
    return m;
}

struct TooDeep {};

} // namespace

QString emitModels(const QList<ModelClass> &classes, const QString &rootName, const QString &lang) {
    QString out;
    QList<const ModelClass *> order;
    for (const ModelClass &c : classes)
        if (c.name == rootName) order.append(&c);
    for (const ModelClass &c : classes)
        if (c.name != rootName) order.append(&c);
    for (const ModelClass *c : order) {
        emitClass(out, *c, lang);
        out += QLatin1Char('\n');
    }
    qsizetype end = out.size();
    while (end > 0 && out.at(end - 1).isSpace()) --end;
    out.truncate(end);
    return out;
}

Generated generate(const QString &text, const QString &rootNameField, const QString &language) {
    Generated g;
    Json root;
    try {
        const std::string bytes = text.toStdString();
        root = Json::parse(bytes, [](int depth, Json::parse_event_t, Json &) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
    } catch (const Json::exception &e) {
        g.error = tr_("qu_json_invalid") + QStringLiteral(": ") + parserMessage(e.what());
        return g;
    } catch (const TooDeep &) {
        g.error = tr_("qu_json_invalid") + QStringLiteral(": ") + tr_("qu_json_too_deep").arg(kMaxDepth);
        return g;
    }
    if (!root.is_object() && !root.is_array()) {
        g.error = tr_("qu_json_root_err");
        return g;
    }
    const QString trimmed = rootNameField.trimmed();
    const QString rootName = trimmed.isEmpty() ? QStringLiteral("RootModel") : pascal(trimmed);
    ModelCollector collector;
    collector.collect(root, rootName);
    if (collector.classes.isEmpty()) {
        g.error = tr_("qu_json_no_object");
        return g;
    }
    g.classes = collector.classes;
    g.output = emitModels(g.classes, rootName, language);
    return g;
}

QString headerText(const Generated &g, const QString &language) {
    return QString::number(g.classes.size()) + QStringLiteral(" class · ") + language;
}

} // namespace JsonModel

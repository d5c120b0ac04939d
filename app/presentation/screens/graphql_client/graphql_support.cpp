#include "presentation/screens/graphql_client/graphql_support.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <stdexcept>

#include "presentation/widgets/json_viewer/json_view_model.h"

namespace {

struct WrongKind : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A text member: absent or null gives none, any other kind fails the parse.
std::optional<QString> textOf(const Json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw WrongKind(key);
    return QString::fromStdString(it->get_ref<const std::string &>());
}

// The elements of a list-valued member (each an object); absent or null gives none.
const Json *listOf(const Json &j, const char *key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw WrongKind(key);
    for (const Json &e : *it)
        if (!e.is_object()) throw WrongKind(key);
    return &*it;
}

const Json *member(const Json *j, const char *key) {
    if (!j || !j->is_object()) return nullptr;
    const auto it = j->find(key);
    return it == j->end() ? nullptr : &*it;
}

QString nameOrEmpty(const Json *ref) {
    const Json *name = member(ref, "name");
    return name && name->is_string() ? QString::fromStdString(name->get_ref<const std::string &>()) : QString();
}

std::optional<QString> rootName(const Json &root, const char *key) {
    const Json *type = _asMap(member(&root, key));
    const Json *name = member(type, "name");
    if (!name || !name->is_string()) return std::nullopt;
    return QString::fromStdString(name->get_ref<const std::string &>());
}

} // namespace

GqlArg GqlArg::fromJson(const Json &j) {
    if (!j.is_object()) throw WrongKind("arg");
    GqlArg a;
    a.name = textOf(j, "name").value_or(QString());
    (void)textOf(j, "description");
    (void)textOf(j, "defaultValue");
    a.type = gqlRenderTypeRef(_asMap(member(&j, "type")));
    return a;
}

GqlField GqlField::fromJson(const Json &j) {
    if (!j.is_object()) throw WrongKind("field");
    GqlField f;
    f.name = textOf(j, "name").value_or(QString());
    f.description = textOf(j, "description");
    f.type = gqlRenderTypeRef(_asMap(member(&j, "type")));
    if (const Json *args = listOf(j, "args"))
        for (const Json &a : *args) f.args << GqlArg::fromJson(a);
    return f;
}

GqlField GqlField::fromInputValue(const Json &j) {
    if (!j.is_object()) throw WrongKind("inputField");
    GqlField f;
    f.name = textOf(j, "name").value_or(QString());
    f.description = textOf(j, "description");
    f.type = gqlRenderTypeRef(_asMap(member(&j, "type")));
    (void)listOf(j, "args");
    return f;
}

GqlType GqlType::fromJson(const Json &j) {
    if (!j.is_object()) throw WrongKind("type");
    GqlType t;
    t.name = textOf(j, "name").value_or(QString());
    t.kind = textOf(j, "kind").value_or(QString());
    t.description = textOf(j, "description");
    if (const Json *fields = listOf(j, "fields"))
        for (const Json &f : *fields) t.fields << GqlField::fromJson(f);
    if (const Json *inputs = listOf(j, "inputFields"))
        for (const Json &f : *inputs) t.inputFields << GqlField::fromInputValue(f);
    if (const Json *values = listOf(j, "enumValues"))
        for (const Json &v : *values) t.enumValues << textOf(v, "name").value_or(QString());
    return t;
}

std::optional<GqlSchema> GqlSchema::tryParse(const Json &value) {
    if (!value.is_object()) return std::nullopt;
    const Json *root = nullptr;
    if (const Json *data = _asMap(member(&value, "data")); data && _asMap(member(data, "__schema")))
        root = member(data, "__schema");
    else if (const Json *schema = _asMap(member(&value, "__schema")))
        root = schema;
    else if (const Json *types = member(&value, "types"); types && types->is_array())
        root = &value;
    if (!root) return std::nullopt;
    try {
        GqlSchema s;
        if (const Json *types = listOf(*root, "types"))
            for (const Json &t : *types) s.types << GqlType::fromJson(t);
        s.queryTypeName = rootName(*root, "queryType");
        s.mutationTypeName = rootName(*root, "mutationType");
        s.subscriptionTypeName = rootName(*root, "subscriptionType");
        return s;
    } catch (...) {
        return std::nullopt;
    }
}

QStringList GqlSchema::rootNames() const {
    QStringList out;
    for (const auto &n : {queryTypeName, mutationTypeName, subscriptionTypeName})
        if (n) out << *n;
    return out;
}

const Json *_asMap(const Json *value) { return value && value->is_object() ? value : nullptr; }

QString gqlRenderTypeRef(const Json *ref) {
    QString prefix, suffix;
    for (const Json *at = _asMap(ref); at; at = _asMap(member(at, "ofType"))) {
        const Json *kind = member(at, "kind");
        const bool nonNull = kind && kind->is_string() && kind->get_ref<const std::string &>() == "NON_NULL";
        const bool list = kind && kind->is_string() && kind->get_ref<const std::string &>() == "LIST";
        if (nonNull) {
            suffix.prepend(QLatin1Char('!'));
        } else if (list) {
            prefix += QLatin1Char('[');
            suffix.prepend(QLatin1Char(']'));
        } else {
            return prefix + nameOrEmpty(at) + suffix;
        }
    }
    return prefix + suffix;
}

std::optional<QString> gqlBaseTypeName(const Json *ref) {
    for (const Json *at = _asMap(ref); at; at = _asMap(member(at, "ofType"))) {
        const Json *name = member(at, "name");
        if (name && name->is_string()) return QString::fromStdString(name->get_ref<const std::string &>());
    }
    return std::nullopt;
}

namespace graphql {

const QString &introspectionQuery() {
    static const QString text = QStringLiteral(
        "query IntrospectionQuery {\n"
        "  __schema {\n"
        "    queryType { name }\n"
        "    mutationType { name }\n"
        "    subscriptionType { name }\n"
        "    types {\n"
        "      ...FullType\n"
        "    }\n"
        "  }\n"
        "}\n"
        "fragment FullType on __Type {\n"
        "  kind\n"
        "  name\n"
        "  description\n"
        "  fields(includeDeprecated: true) {\n"
        "    name\n"
        "    description\n"
        "    args { ...InputValue }\n"
        "    type { ...TypeRef }\n"
        "    isDeprecated\n"
        "    deprecationReason\n"
        "  }\n"
        "  inputFields { ...InputValue }\n"
        "  interfaces { ...TypeRef }\n"
        "  enumValues(includeDeprecated: true) {\n"
        "    name\n"
        "    description\n"
        "    isDeprecated\n"
        "    deprecationReason\n"
        "  }\n"
        "  possibleTypes { ...TypeRef }\n"
        "}\n"
        "fragment InputValue on __InputValue {\n"
        "  name\n"
        "  description\n"
        "  type { ...TypeRef }\n"
        "  defaultValue\n"
        "}\n"
        "fragment TypeRef on __Type {\n"
        "  kind\n"
        "  name\n"
        "  ofType {\n"
        "    kind name\n"
        "    ofType {\n"
        "      kind name\n"
        "      ofType {\n"
        "        kind name\n"
        "        ofType { kind name ofType { kind name } }\n"
        "      }\n"
        "    }\n"
        "  }\n"
        "}\n");
    return text;
}

std::optional<Json> tryDecode(const QString &text) {
    const std::string utf8 = text.toStdString();
    // Deeper documents would recurse past the stack when written again.
    if (jsonview::JsonViewModel::nestingDepth(utf8, jsonview::JsonViewModel::kMaxDepth) > jsonview::JsonViewModel::kMaxDepth)
        return std::nullopt;
    Json j = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

std::optional<QString> parseProblem(const QString &text) {
    try {
        const Json decoded = Json::parse(text.toStdString());
        (void)decoded;
        return std::nullopt;
    } catch (const Json::exception &e) {
        static const QRegularExpression kind(QStringLiteral("^\\[json\\.exception\\.[a-z_]+\\.\\d+\\] "));
        return QString::fromUtf8(e.what()).remove(kind);
    }
}

QString decodeBody(const QByteArray &bytes, const QString &contentType) {
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = charset.match(contentType);
    if (m.hasMatch()) {
        QStringDecoder named(m.captured(1).toLatin1().constData());
        if (named.isValid()) return named.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8.decode(bytes);
}

} // namespace graphql

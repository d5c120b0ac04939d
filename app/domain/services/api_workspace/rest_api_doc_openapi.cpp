// The OpenAPI 3.0.0 tree of a collection and its two writers: the JSON library's and our YAML.
#include <QRegularExpression>
#include <cctype>
#include <cstdio>

#include "domain/services/api_workspace/rest_api_doc_service.h"

namespace {
using KV = RestApiDocService::KV;

Json stringSchema() { return Json{{"type", "string"}}; }

std::string u8text(const QString &s) { return s.toStdString(); }

bool isIgnoredHeader(const QString &name) {
    const QString l = name.toLower();
    return l == QLatin1String("content-type") || l == QLatin1String("content-length") || l == QLatin1String("accept");
}

Json parameters(const RestApiDocService::UrlParts &parts, const QList<KV> &headers) {
    Json list = Json::array();
    for (const QString &name : parts.pathParams)
        list.push_back(Json{{"name", u8text(name)}, {"in", "path"}, {"required", true}, {"schema", stringSchema()}});
    for (const KV &q : parts.query) {
        Json p{{"name", u8text(q.key)}, {"in", "query"}, {"required", false}};
        if (!q.value.isEmpty()) p["example"] = u8text(q.value);
        p["schema"] = stringSchema();
        list.push_back(std::move(p));
    }
    for (const KV &h : headers) {
        if (isIgnoredHeader(h.key)) continue;
        Json p{{"name", u8text(h.key)}, {"in", "header"}, {"required", false}};
        if (!h.value.isEmpty()) p["example"] = u8text(h.value);
        if (!h.description.isEmpty()) p["description"] = u8text(h.description);
        p["schema"] = stringSchema();
        list.push_back(std::move(p));
    }
    return list;
}

// The "content" member of a request body, or null when the request has none.
Json requestContent(const QString &method, const RestApiDocService::ParsedBody &body) {
    if (body.isEmpty() || method == QLatin1String("get") || method == QLatin1String("head")) return nullptr;
    if (body.mode == QLatin1String("raw")) {
        const auto value = json::parse(body.raw);
        if (!value || value->is_null() || !body.contentType.contains(QLatin1String("json")))
            return Json{{u8text(body.contentType), Json{{"schema", stringSchema()}, {"example", u8text(body.raw)}}}};
        return Json{{"application/json", Json{{"schema", RestApiDocService::_schemaFor(*value)}, {"example", *value}}}};
    }
    if (body.mode == QLatin1String("formdata") || body.mode == QLatin1String("urlencoded")) {
        Json properties = Json::object(), example = Json::object();
        for (const KV &f : body.fields) {
            properties[u8text(f.key)] = stringSchema();
            example[u8text(f.key)] = u8text(f.value); // a later key keeps the first one's place
        }
        const char *type = body.mode == QLatin1String("formdata") ? "multipart/form-data" : "application/x-www-form-urlencoded";
        return Json{{type, Json{{"schema", Json{{"type", "object"}, {"properties", std::move(properties)}}}, {"example", std::move(example)}}}};
    }
    return nullptr;
}

Json responses(const ApiRequest &request, const QList<SavedResponse> &examples) {
    Json out = Json::object();
    for (const SavedResponse &ex : examples) {
        if (!ex.requestId || *ex.requestId != request.id) continue;
        Json response{{"description", ex.name.isEmpty() ? std::string("Response") : u8text(ex.name)}};
        const auto value = json::parse(ex.responseBody);
        if (value && !value->is_null())
            response["content"] = Json{{"application/json", Json{{"schema", RestApiDocService::_schemaFor(*value)}, {"example", *value}}}};
        else if (!ex.responseBody.trimmed().isEmpty())
            response["content"] = Json{{"text/plain", Json{{"schema", stringSchema()}, {"example", u8text(ex.responseBody)}}}};
        out[std::to_string(ex.statusCode)] = std::move(response); // a repeated status keeps its first place
    }
    if (out.empty()) out["200"] = Json{{"description", "Successful response"}};
    return out;
}

std::string indent(int level) { return std::string(size_t(level) * 2, ' '); }

// Code points of valid UTF-8, for the few checks that look past ASCII.
char32_t decodeAt(const std::string &s, size_t &i) {
    const auto b = static_cast<unsigned char>(s[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    ++i;
    while (extra-- > 0 && i < s.size()) c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return c;
}

char32_t lastCodePoint(const std::string &s) {
    size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    return decodeAt(s, start);
}

bool isTrimmedSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// Characters a YAML reader would not keep as they are, even inside double quotes: carriage
// returns and the other line breaks fold, control characters are refused.
bool needsEscape(char32_t c) {
    return (c < 0x20 && c != '\t' && c != '\n') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
           c == 0xFEFF || c == 0xFFFE || c == 0xFFFF;
}

bool hasCharToEscape(const std::string &s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80 && b >= 0x20 && b != 0x7F) {
            ++i;
            continue;
        }
        if (needsEscape(decodeAt(s, i))) return true;
    }
    return false;
}

std::string lower(const std::string &s) {
    std::string l = s;
    for (char &c : l) c = char(std::tolower(static_cast<unsigned char>(c)));
    return l;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isReservedWord(const std::string &text) {
    static const char *const words[] = {"true", "false", "null", "yes", "no", "~"};
    const std::string l = lower(text);
    for (const char *w : words)
        if (l == w) return true;
    return false;
}

// Plain words a YAML 1.1 reader still takes for something other than text: the booleans
// on/off/y/n, numbers written with "+" or a leading ".", ".inf" and ".nan", "=" and "<<".
bool readsAsNonText(const std::string &text) {
    static const char *const words[] = {"on", "off", "y", "n", ".inf", "+.inf", ".nan", "=", "<<"};
    const std::string l = lower(text);
    for (const char *w : words)
        if (l == w) return true;
    if (l.size() > 1 && l[0] == '+' && (isDigit(l[1]) || l[1] == '.')) return true;
    return l.size() > 1 && l[0] == '.' && (isDigit(l[1]) || l[1] == '_');
}

bool startsLikeNumber(const std::string &t) {
    return (!t.empty() && isDigit(t[0])) || (t.size() > 1 && t[0] == '-' && isDigit(t[1]));
}

bool scalarNeedsQuotes(const std::string &t) {
    static const std::string special = ":#-?[]{}&*!|>'\"%@`,";
    // A tab ends a plain scalar for some readers, so it is quoted too.
    if (t.find_first_of(special) != std::string::npos || t.find_first_of("\n\t") != std::string::npos) return true;
    size_t first = 0;
    if (isTrimmedSpace(decodeAt(t, first)) || isTrimmedSpace(lastCodePoint(t))) return true;
    return isReservedWord(t) || startsLikeNumber(t) || readsAsNonText(t) || hasCharToEscape(t);
}

// A double has a "." in YAML, so a 1.1 reader takes 1e+300 as a number too.
std::string numberText(const Json &v) {
    std::string s = v.dump();
    if (s == "null") return s; // not finite: the JSON writer's null
    if (v.is_number_float() && s.find('.') == std::string::npos) {
        const auto e = s.find_first_of("eE");
        s.insert(e == std::string::npos ? s.size() : e, ".0");
    }
    return s;
}

// One member at column level `level`; `lead` is the line's start (an indent, or an item's "- ").
void writeMember(std::string &out, const std::string &lead, const std::string &key, const Json &value, int level) {
    out += lead;
    const std::string written = RestApiDocService::_yamlKey(key);
    // A key written in line may be at most 1,024 characters long; past that a reader refuses it,
    // so it goes in the explicit form: "? key", then ": value" at the same column.
    if (written.size() > RestApiDocService::kYamlInlineKeyLimit) {
        out += "? " + written + '\n' + indent(level) + ':';
        if (value.is_object() && !value.empty()) {
            out += '\n';
            RestApiDocService::_writeYaml(out, value, level + 1);
        } else if (value.is_array() && !value.empty()) {
            out += '\n';
            RestApiDocService::_writeYamlList(out, value, level + 1);
        } else {
            out += ' ';
            out += value.is_array() ? "[]" : value.is_object() ? "{}" : RestApiDocService::_yamlScalar(value);
            out += '\n';
        }
        return;
    }
    out += written;
    if (value.is_object() && !value.empty()) {
        out += ":\n";
        RestApiDocService::_writeYaml(out, value, level + 1);
    } else if (value.is_array() && !value.empty()) {
        out += ":\n";
        RestApiDocService::_writeYamlList(out, value, level);
    } else if (value.is_array()) {
        out += ": []\n";
    } else if (value.is_object()) {
        out += ": {}\n";
    } else {
        out += ": ";
        out += RestApiDocService::_yamlScalar(value);
        out += '\n';
    }
}
} // namespace

Json RestApiDocService::_schemaFor(const Json &value) {
    if (value.is_object()) {
        Json properties = Json::object();
        for (const auto &[name, member] : value.items()) properties[name] = _schemaFor(member);
        return Json{{"type", "object"}, {"properties", std::move(properties)}};
    }
    if (value.is_array()) return Json{{"type", "array"}, {"items", value.empty() ? Json::object() : _schemaFor(value.front())}};
    if (value.is_boolean()) return Json{{"type", "boolean"}};
    if (value.is_number_integer()) return Json{{"type", "integer"}};
    if (value.is_number()) return Json{{"type", "number"}};
    if (value.is_null()) return Json{{"type", "string"}, {"nullable", true}};
    return stringSchema();
}

QString RestApiDocService::_operationId(const QString &method, const QString &pathTemplate, QSet<QString> &used) {
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9]+"));
    QString text = pathTemplate;
    text.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    text.replace(others, QStringLiteral("_"));
    while (text.startsWith(QLatin1Char('_'))) text.remove(0, 1);
    while (text.endsWith(QLatin1Char('_'))) text.chop(1);
    const QString base = method.toLower() + QLatin1Char('_') + (text.isEmpty() ? QStringLiteral("root") : text);
    QString id = base;
    for (int n = 2; used.contains(id); ++n) id = base + QLatin1Char('_') + QString::number(n);
    used.insert(id);
    return id;
}

Json RestApiDocService::_buildOpenApi(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                      const QList<ApiRequest> &requests) {
    Json info{{"title", u8text(collection.name)}};
    const QString description = collection.description.value_or(QString()).trimmed();
    if (!description.isEmpty()) info["description"] = u8text(description);
    info["version"] = "1.0.0";

    Json servers = Json::array();
    for (const QString &server : _collectServers(requests)) {
        Json s{{"url", u8text(server)}};
        const QStringList vars = _serverVars(server);
        if (!vars.isEmpty()) {
            Json variables = Json::object();
            for (const QString &v : vars) variables[u8text(v)] = Json{{"default", ""}};
            s["variables"] = std::move(variables);
        }
        servers.push_back(std::move(s));
    }
    if (servers.empty()) servers.push_back(Json{{"url", "/"}});

    Json paths = Json::object();
    QSet<QString> used;
    for (const ApiRequest &request : requests) {
        const UrlParts parts = _splitUrl(request.url);
        const QString path = parts.path.isEmpty() ? QStringLiteral("/") : parts.path;
        const QString method = request.method.toLower();

        Json op{{"summary", u8text(request.name)}, {"operationId", u8text(_operationId(method, path, used))}};
        Json params = parameters(parts, _parseHeaders(request.headers));
        if (!params.empty()) op["parameters"] = std::move(params);
        Json content = requestContent(method, _parseBody(request.body));
        if (!content.is_null()) op["requestBody"] = Json{{"content", std::move(content)}};
        op["responses"] = responses(request, examples);

        Json &item = paths[u8text(path)];
        if (item.is_null()) item = Json::object();
        item[u8text(method)] = std::move(op); // the same method again replaces it in place
    }

    return Json{{"openapi", "3.0.0"}, {"info", std::move(info)}, {"servers", std::move(servers)}, {"paths", std::move(paths)}};
}

QString RestApiDocService::openApiJson(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                       const QList<ApiRequest> &requests) {
    return json::dump(_buildOpenApi(collection, examples, requests), 2);
}

QString RestApiDocService::openApiYaml(const ApiCollection &collection, const QList<SavedResponse> &examples,
                                       const QList<ApiRequest> &requests) {
    std::string out;
    _writeYaml(out, _buildOpenApi(collection, examples, requests), 0);
    return QString::fromStdString(out);
}

void RestApiDocService::_writeYaml(std::string &out, const Json &value, int level) {
    if (value.is_object() && value.empty()) {
        out += indent(level) + "{}\n";
    } else if (value.is_object()) {
        const std::string lead = indent(level);
        for (const auto &[key, member] : value.items()) writeMember(out, lead, key, member, level);
    } else {
        out += indent(level) + _yamlScalar(value) + '\n';
    }
}

void RestApiDocService::_writeYamlList(std::string &out, const Json &list, int level) {
    const std::string dash = indent(level) + "- ", under = indent(level + 1);
    for (const Json &item : list) {
        if (item.is_object() && !item.empty()) {
            bool first = true;
            for (const auto &[key, member] : item.items()) {
                writeMember(out, first ? dash : under, key, member, level + 1);
                first = false;
            }
        } else if (item.is_array() && !item.empty()) {
            out += indent(level) + "-\n";
            _writeYamlList(out, item, level + 1);
        } else if (item.is_array()) {
            out += dash + "[]\n";
        } else if (item.is_object()) {
            out += dash + "{}\n";
        } else {
            out += dash + _yamlScalar(item) + '\n';
        }
    }
}

std::string RestApiDocService::_yamlScalar(const Json &value) {
    if (value.is_null()) return "null";
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number()) return numberText(value);
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    if (text.empty()) return "\"\"";
    return scalarNeedsQuotes(text) ? _yamlQuote(text) : text;
}

std::string RestApiDocService::_yamlKey(const std::string &key) {
    // Plain: ^[A-Za-z0-9_][A-Za-z0-9_./-]*$, unless a reader would take it for a number or a
    // boolean (status codes among them).
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    bool plain = !key.empty() && word(key[0]) && !isDigit(key[0]) && !isReservedWord(key) && !readsAsNonText(key);
    for (size_t i = 1; plain && i < key.size(); ++i) plain = word(key[i]) || key[i] == '.' || key[i] == '/' || key[i] == '-';
    return plain ? key : _yamlQuote(key);
}

std::string RestApiDocService::_yamlQuote(const std::string &text) {
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const char b = text[i];
        if (b == '\\') {
            out += "\\\\";
        } else if (b == '"') {
            out += "\\\"";
        } else if (b == '\n') {
            out += "\\n";
        } else if (b == '\r') {
            out += "\\r";
        } else {
            const size_t start = i;
            const char32_t c = decodeAt(text, i);
            if (needsEscape(c)) {
                char buf[12];
                std::snprintf(buf, sizeof buf, c < 0x100 ? "\\x%02X" : "\\u%04X", unsigned(c));
                out += buf;
            } else {
                out.append(text, start, i - start);
            }
            continue;
        }
        ++i;
    }
    out += '"';
    return out;
}

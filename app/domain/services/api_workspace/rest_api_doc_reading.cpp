// How the exports read a saved request: its URL, its stored header and body texts, its cURL text.
#include <QRegularExpression>

#include "core/utils/shell_quote.h"
#include "core/utils/utf8.h"
#include "domain/services/api_workspace/rest_api_doc_service.h"

namespace {
using KV = RestApiDocService::KV;
using ParsedBody = RestApiDocService::ParsedBody;

const QRegularExpression &schemeServerRe() {
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z][A-Za-z0-9_+.\\-]*://[^/]+"));
    return re;
}
const QRegularExpression &variableServerRe() {
    static const QRegularExpression re(QStringLiteral("^(\\{\\{[^}]+\\}\\}|\\{[^}]+\\})"));
    return re;
}
const QRegularExpression &doubleBraceRe() {
    static const QRegularExpression re(QStringLiteral("\\{\\{([^}]+)\\}\\}"));
    return re;
}
const QRegularExpression &colonNameRe() {
    static const QRegularExpression re(QStringLiteral(":([a-zA-Z_][A-Za-z0-9_]*)"));
    return re;
}
const QRegularExpression &singleBraceRe() {
    static const QRegularExpression re(QStringLiteral("\\{([^}]+)\\}"));
    return re;
}

// Replaces every match of `re` by what `f` makes of it, left to right.
template <typename F> QString replaceEach(const QString &text, const QRegularExpression &re, F f) {
    QString out;
    qsizetype last = 0;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += f(m);
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

void recordOnce(QStringList &names, const QString &name) {
    if (!names.contains(name)) names << name;
}

// A member's text as the readers print it: strings as they are, null as empty, other JSON as
// its compact text.
QString memberText(const Json &obj, const char *key) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return json::dump(*it);
}

bool isDisabled(const Json &row) {
    const auto it = row.find("disabled");
    return it != row.end() && it->is_boolean() && it->get<bool>();
}

bool hasNonNullKey(const Json &row) {
    const auto it = row.find("key");
    return it != row.end() && !it->is_null();
}

struct BodyTypeSurprise {};

// A member that must be text when present; null and absent give `def`.
QString textMember(const Json &obj, const char *key, const QString &def) {
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return def;
    if (!it->is_string()) throw BodyTypeSurprise{};
    return QString::fromStdString(it->get<std::string>());
}

ParsedBody rawBody(const QString &text, const QString &type) {
    ParsedBody b;
    b.mode = QStringLiteral("raw");
    b.raw = text;
    b.contentType = type;
    return b;
}

ParsedBody bodyObject(const Json &obj) {
    const QString mode = textMember(obj, "mode", QStringLiteral("none"));
    ParsedBody b;
    if (mode == QLatin1String("raw")) {
        b.mode = mode;
        b.raw = textMember(obj, "raw", {});
        QString language = QStringLiteral("json");
        const auto options = obj.find("options");
        if (options != obj.end() && !options->is_null()) {
            if (!options->is_object()) throw BodyTypeSurprise{};
            const auto raw = options->find("raw");
            if (raw != options->end() && !raw->is_null()) {
                if (!raw->is_object()) throw BodyTypeSurprise{};
                language = textMember(*raw, "language", language);
            }
        }
        b.contentType = RestApiDocService::_langToMime(language);
    } else if (mode == QLatin1String("formdata") || mode == QLatin1String("urlencoded")) {
        b.mode = mode;
        const auto list = obj.find(mode.toStdString());
        if (list != obj.end() && !list->is_null()) {
            if (!list->is_array()) throw BodyTypeSurprise{};
            for (const auto &row : *list) {
                if (!row.is_object() || !hasNonNullKey(row) || isDisabled(row)) continue;
                b.fields << KV{memberText(row, "key"), memberText(row, "value"), memberText(row, "description")};
            }
        }
    } else if (mode == QLatin1String("binary")) {
        b.mode = mode;
    }
    return b;
}

// A method of letters, digits, "-" and "_" stands bare; anything else would be read by the
// shell, so it is quoted like every other word.
QString curlMethod(const QString &method) {
    const QString upper = method.toUpper();
    static const QRegularExpression token(QStringLiteral("^[A-Z0-9_-]+\\z"));
    return token.match(upper).hasMatch() ? upper : singleQuoted(upper);
}

// curl reads "-d @name" and "-F name=@file" as files, "-F" values starting with "<" or a
// double quote, or holding ";", as directives, and trims a "-F" value's outer spaces; such a
// value takes the literal option so the command sends what it shows.
bool formValueIsDirective(const QString &value) {
    return value.startsWith(QLatin1Char('@')) || value.startsWith(QLatin1Char('<')) || value.startsWith(QLatin1Char('"')) ||
           value.contains(QLatin1Char(';')) || value != value.trimmed();
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}
} // namespace

RestApiDocService::UrlParts RestApiDocService::_splitUrl(const QString &url) {
    QString text = url.trimmed();
    const auto hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) text.truncate(hash);
    QString address = text, queryText;
    const auto question = text.indexOf(QLatin1Char('?'));
    if (question >= 0) {
        address = text.left(question);
        queryText = text.mid(question + 1);
    }

    UrlParts parts;
    auto m = schemeServerRe().match(address);
    if (!m.hasMatch()) m = variableServerRe().match(address);
    if (m.hasMatch()) parts.server = m.captured(0);

    QString path = address.mid(parts.server.size());
    if (path.isEmpty()) path = QStringLiteral("/");
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));

    path = replaceEach(path, doubleBraceRe(), [&](const QRegularExpressionMatch &v) -> QString {
        const QString name = v.captured(1).trimmed();
        recordOnce(parts.pathParams, name);
        return QLatin1Char('{') + name + QLatin1Char('}');
    });
    path = replaceEach(path, colonNameRe(), [&](const QRegularExpressionMatch &v) -> QString {
        recordOnce(parts.pathParams, v.captured(1));
        return QLatin1Char('{') + v.captured(1) + QLatin1Char('}');
    });
    auto it = singleBraceRe().globalMatch(path);
    while (it.hasNext()) recordOnce(parts.pathParams, it.next().captured(1).trimmed());
    parts.path = path;

    for (const QString &piece : queryText.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const auto eq = piece.indexOf(QLatin1Char('='));
        if (eq < 0)
            parts.query << KV{_safeDecode(piece), {}, {}};
        else
            parts.query << KV{_safeDecode(piece.left(eq)), _safeDecode(piece.mid(eq + 1)), {}};
    }
    return parts;
}

QString RestApiDocService::_safeDecode(const QString &component) {
    if (!component.contains(QLatin1Char('%')) && !component.contains(QLatin1Char('+'))) return component;
    QByteArray bytes;
    bytes.reserve(component.size());
    for (qsizetype i = 0; i < component.size(); ++i) {
        const QChar c = component.at(i);
        if (c.unicode() > 0x7F) return component;
        if (c == QLatin1Char('+')) {
            bytes += ' ';
        } else if (c == QLatin1Char('%')) {
            if (i + 2 >= component.size()) return component;
            const int hi = hexDigit(component.at(i + 1)), lo = hexDigit(component.at(i + 2));
            if (hi < 0 || lo < 0) return component;
            bytes += char(hi * 16 + lo);
            i += 2;
        } else {
            bytes += char(c.unicode());
        }
    }
    if (!utf8::isValid(bytes.constData(), size_t(bytes.size()))) return component;
    return QString::fromUtf8(bytes);
}

QList<RestApiDocService::KV> RestApiDocService::_parseHeaders(const QString &text) {
    QList<KV> rows;
    if (text.trimmed().isEmpty()) return rows;
    const auto parsed = json::parse(text);
    if (!parsed) return rows;
    if (parsed->is_array()) {
        for (const auto &row : *parsed) {
            if (!row.is_object() || !hasNonNullKey(row) || isDisabled(row)) continue;
            KV kv{memberText(row, "key"), memberText(row, "value"), memberText(row, "description")};
            if (!kv.key.isEmpty()) rows << kv;
        }
    } else if (parsed->is_object()) {
        for (const auto &[name, value] : parsed->items()) {
            if (name.empty()) continue;
            rows << KV{QString::fromStdString(name), value.is_string() ? QString::fromStdString(value.get<std::string>())
                                                     : value.is_null() ? QString() : json::dump(value), {}};
        }
    }
    return rows;
}

RestApiDocService::ParsedBody RestApiDocService::_parseBody(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return {};
    const auto parsed = json::parse(trimmed);
    if (!parsed) return rawBody(trimmed, QStringLiteral("text/plain"));
    try {
        if (parsed->is_object() && parsed->contains("mode")) return bodyObject(*parsed);
    } catch (const BodyTypeSurprise &) {
        return rawBody(trimmed, QStringLiteral("text/plain"));
    }
    if (parsed->is_object() && (parsed->empty() || parsed->contains("_postman_auth"))) return {};
    return rawBody(trimmed, QStringLiteral("application/json"));
}

QString RestApiDocService::_langToMime(const QString &language) {
    const QString l = language.toLower();
    if (l == QLatin1String("json")) return QStringLiteral("application/json");
    if (l == QLatin1String("xml")) return QStringLiteral("application/xml");
    if (l == QLatin1String("html")) return QStringLiteral("text/html");
    if (l == QLatin1String("javascript")) return QStringLiteral("application/javascript");
    return QStringLiteral("text/plain");
}

QString RestApiDocService::_curl(const ApiRequest &request) {
    static const QString next = QStringLiteral(" \\\n  ");
    // A URL starting with "-" would be read as an option.
    const QString urlWord = request.url.startsWith(QLatin1Char('-')) ? QStringLiteral("--url ") + singleQuoted(request.url)
                                                                      : singleQuoted(request.url);
    QString out = QStringLiteral("curl -X ") + curlMethod(request.method) + QLatin1Char(' ') + urlWord;
    for (const KV &h : _parseHeaders(request.headers))
        if (!h.key.isEmpty()) out += next + QStringLiteral("-H ") + singleQuoted(h.key + QStringLiteral(": ") + h.value);
    const ParsedBody body = _parseBody(request.body);
    if (body.isEmpty()) return out;
    if (body.mode == QLatin1String("raw")) {
        const QString option = body.raw.startsWith(QLatin1Char('@')) ? QStringLiteral("--data-raw ") : QStringLiteral("-d ");
        out += next + option + singleQuoted(body.raw);
    } else if (body.mode == QLatin1String("formdata") || body.mode == QLatin1String("urlencoded")) {
        for (const KV &f : body.fields) {
            const QString option = formValueIsDirective(f.value) ? QStringLiteral("--form-string ") : QStringLiteral("-F ");
            out += next + option + singleQuoted(f.key + QLatin1Char('=') + f.value);
        }
    }
    return out;
}

QStringList RestApiDocService::_collectServers(const QList<ApiRequest> &requests) {
    QStringList servers;
    for (const ApiRequest &r : requests) {
        const QString server = _splitUrl(r.url).server;
        if (server.isEmpty()) continue;
        recordOnce(servers, _normServer(server));
    }
    return servers;
}

QString RestApiDocService::_normServer(const QString &server) {
    return replaceEach(server, doubleBraceRe(), [](const QRegularExpressionMatch &m) -> QString {
        return QLatin1Char('{') + m.captured(1).trimmed() + QLatin1Char('}');
    });
}

QStringList RestApiDocService::_serverVars(const QString &server) {
    QStringList names;
    auto it = singleBraceRe().globalMatch(server);
    while (it.hasNext()) recordOnce(names, it.next().captured(1).trimmed());
    return names;
}

QString RestApiDocService::_pretty(const QString &text) {
    const auto parsed = json::parse(text);
    return parsed ? json::dump(*parsed, 2) : text;
}

QString RestApiDocService::_mdCell(const QString &text) {
    QString out = text;
    out.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    out.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    out.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    return out;
}

QString RestApiDocService::_esc(const QString &text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

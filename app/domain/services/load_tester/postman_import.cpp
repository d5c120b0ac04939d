#include "domain/services/load_tester/postman_import.h"

#include <QRegularExpression>
#include <QStringList>
#include <vector>

#include "domain/services/rest_client/postman_collection.h"

namespace loadtest {

namespace {

using PostmanCollection::valueText;

// The member's text form; std::nullopt when it is missing or null.
std::optional<QString> memberText(const Json &object, const char *key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return valueText(*it);
}

const Json *member(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

bool isTrue(const Json *value) { return value && value->is_boolean() && value->get<bool>(); }

QString joined(const Json &array, const QString &separator, QString (*element)(const Json &)) {
    QStringList parts;
    for (const Json &e : array) parts << element(e);
    return parts.join(separator);
}

QString pathElement(const Json &e) { return e.is_object() ? memberText(e, "value").value_or(QString()) : valueText(e); }

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.' || u == '-';
}

bool isQuote(QChar c) { return c == QLatin1Char('\'') || c == QLatin1Char('"'); }

} // namespace

QList<SetterCall> setterCalls(const QString &s) {
    QList<SetterCall> out;
    const qsizetype n = s.size();
    qsizetype at = s.indexOf(QLatin1String(".set("));
    if (at < 0) return out;
    // An expression runs over everything but ";" and ")", a ")" right after "(" (a call such as
    // json()) included; it ends at the last ")" before the first character it cannot hold.
    // Both tables make each attempt constant time, so a long script of broken calls stays linear.
    std::vector<qsizetype> nextStop(size_t(n) + 1, n), lastClose(size_t(n) + 1, -1);
    for (qsizetype i = n - 1; i >= 0; --i) {
        const bool stop = s[i] == QLatin1Char(';') || (s[i] == QLatin1Char(')') && (i == 0 || s[i - 1] != QLatin1Char('(')));
        nextStop[size_t(i)] = stop ? i : nextStop[size_t(i) + 1];
    }
    for (qsizetype i = 0; i < n; ++i) lastClose[size_t(i) + 1] = s[i] == QLatin1Char(')') ? i : lastClose[size_t(i)];

    const auto skipSpace = [&](qsizetype p) {
        while (p < n && s[p].isSpace()) ++p;
        return p;
    };
    while (at >= 0) {
        qsizetype p = skipSpace(at + 5);
        qsizetype end = -1, nameStart = -1, nameEnd = -1, exprStart = -1;
        if (p < n && isQuote(s[p])) {
            nameStart = ++p;
            while (p < n && isNameChar(s[p])) ++p;
            nameEnd = p;
            if (nameEnd > nameStart && p < n && isQuote(s[p])) {
                p = skipSpace(p + 1);
                if (p < n && s[p] == QLatin1Char(',')) {
                    exprStart = p = skipSpace(p + 1);
                    if (p < n && s[p] == QLatin1Char(')')) {
                        end = p;
                    } else if (p < n) {
                        const qsizetype stop = nextStop[size_t(p)];
                        if (stop < n && s[stop] == QLatin1Char(')'))
                            end = stop;
                        else if (lastClose[size_t(stop)] >= p)
                            end = lastClose[size_t(stop)];
                    }
                }
            }
        }
        if (end < 0) {
            at = s.indexOf(QLatin1String(".set("), at + 1);
            continue;
        }
        out.append({s.mid(nameStart, nameEnd - nameStart), s.mid(exprStart, end - exprStart)});
        at = s.indexOf(QLatin1String(".set("), end + 1);
    }
    return out;
}

QString extractionPath(const QString &expression) {
    const QString expr = expression.trimmed();
    QString path;
    const qsizetype json = expr.indexOf(QLatin1String(".json()"));
    if (json >= 0) {
        path = expr.mid(json + 7);
    } else {
        const auto identStart = [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == '$';
        };
        qsizetype i = 0;
        if (!expr.isEmpty() && identStart(expr[0])) {
            ++i;
            while (i < expr.size() && (identStart(expr[i]) || (expr[i].unicode() >= '0' && expr[i].unicode() <= '9'))) ++i;
        }
        path = expr.mid(i);
    }
    static const QRegularExpression bracket(QStringLiteral("\\[\\s*['\"]?([A-Za-z0-9_-]+)['\"]?\\s*\\]"));
    static const QRegularExpression dots(QStringLiteral("\\.{2,}"));
    path.replace(bracket, QStringLiteral(".\\1"));
    path.replace(QLatin1String("?."), QLatin1String("."));
    qsizetype lead = 0;
    while (lead < path.size() && path[lead] == QLatin1Char('.')) ++lead;
    path = path.mid(lead).replace(dots, QStringLiteral(".")).trimmed();
    for (const QChar c : path) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '.')) return {};
    }
    return path;
}

QString _pmUrl(const Json &url) {
    if (url.is_string()) return valueText(url);
    if (!url.is_object()) return {};
    if (const Json *raw = member(url, "raw"); raw && raw->is_string()) return valueText(*raw);
    QString host, path;
    if (const Json *h = member(url, "host"); h && h->is_array())
        host = joined(*h, QStringLiteral("."), valueText);
    else if (h)
        host = valueText(*h);
    if (const Json *p = member(url, "path"); p && p->is_array())
        path = joined(*p, QStringLiteral("/"), pathElement);
    else if (p)
        path = valueText(*p);
    return path.isEmpty() ? host : host + QLatin1Char('/') + path;
}

QString _pmHeaders(const Json &header) {
    if (!header.is_array()) return {};
    QStringList lines;
    for (const Json &h : header) {
        if (!h.is_object() || isTrue(member(h, "disabled"))) continue;
        const QString key = memberText(h, "key").value_or(QString());
        if (!key.isEmpty()) lines << key + QStringLiteral(": ") + memberText(h, "value").value_or(QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QString _pmBody(const Json &body) {
    const Json *mode = member(body, "mode");
    if (!mode || !mode->is_string()) return {};
    if (*mode == "raw") return memberText(body, "raw").value_or(QString());
    const Json *entries = member(body, "urlencoded");
    if (*mode != "urlencoded" || !entries || !entries->is_array()) return {};
    QStringList pairs;
    for (const Json &e : *entries) {
        if (!e.is_object() || isTrue(member(e, "disabled"))) continue;
        const QString key = memberText(e, "key").value_or(QString());
        if (!key.isEmpty()) pairs << key + QLatin1Char('=') + memberText(e, "value").value_or(QString());
    }
    return pairs.join(QLatin1Char('&'));
}

QString _pmExtract(const Json &events) {
    if (!events.is_array()) return {};
    QStringList rules;
    for (const Json &event : events) {
        const Json *listen = member(event, "listen");
        if (!listen || *listen != "test") continue;
        QString script;
        const Json *s = member(event, "script");
        if (const Json *exec = s && s->is_object() ? member(*s, "exec") : nullptr) script = exec->is_array() ? joined(*exec, QStringLiteral("\n"), valueText) : valueText(*exec);
        for (const SetterCall &call : setterCalls(script)) {
            const QString name = call.name.trimmed();
            const QString path = extractionPath(call.expression);
            if (!name.isEmpty() && !path.isEmpty()) rules << name + QStringLiteral(" = ") + path;
        }
    }
    return rules.join(QLatin1Char('\n'));
}

StepPtr _pmStep(const Json &item) {
    static const QStringList six = {QStringLiteral("GET"),   QStringLiteral("POST"),   QStringLiteral("PUT"),
                                    QStringLiteral("PATCH"), QStringLiteral("DELETE"), QStringLiteral("HEAD")};
    QString method = QStringLiteral("GET"), url, headers, body;
    const Json *request = member(item, "request");
    if (request && request->is_object()) {
        method = memberText(*request, "method").value_or(method).toUpper();
        static const Json kNull;
        const auto part = [&](const char *key) -> const Json & {
            const Json *m = member(*request, key);
            return m ? *m : kNull;
        };
        url = _pmUrl(part("url"));
        headers = _pmHeaders(part("header"));
        body = _pmBody(part("body"));
    } else if (request && request->is_string()) {
        url = valueText(*request);
    }
    if (!six.contains(method)) method = QStringLiteral("GET");
    auto step = std::make_shared<Step>(memberText(item, "name").value_or(method), method);
    step->url.setText(url);
    step->headers.setText(headers);
    step->body.setText(body);
    const Json *events = member(item, "event");
    step->extract.setText(events ? _pmExtract(*events) : QString());
    return step;
}

void _pmCollect(const Json &items, const QString &folderPath, QList<GroupPtr> &groups) {
    if (!items.is_array()) return;
    QList<const Json *> folders, requests;
    for (const Json &e : items) {
        if (!e.is_object()) continue;
        const Json *sub = member(e, "item");
        const Json *request = member(e, "request");
        if (sub && sub->is_array())
            folders << &e;
        else if (request && !request->is_null())
            requests << &e;
    }
    if (!requests.isEmpty()) {
        auto group = std::make_shared<Group>(folderPath.isEmpty() ? QStringLiteral("Requests") : folderPath);
        for (const Json *r : requests) group->steps << _pmStep(*r);
        groups << group;
    }
    for (const Json *f : folders)
        _pmCollect(*member(*f, "item"), PostmanCollection::subFolderPath(folderPath, memberText(*f, "name").value_or(QStringLiteral("Folder"))),
                   groups);
}

ProjectPtr _parsePostman(const QString &text) {
    // Copies and writes of the JSON library recurse: nesting deeper than any collection needs
    // is refused while reading.
    constexpr int kMaxDepth = 256;
    Json root;
    try {
        root = Json::parse(text.toStdString(), [](int depth, Json::parse_event_t, Json &) {
            if (depth > kMaxDepth) throw AppException(QStringLiteral("nested more than %1 levels deep").arg(kMaxDepth));
            return true;
        });
    } catch (const Json::exception &e) {
        // The reader's own description without its "[json.exception...] " tag.
        const QString what = QString::fromUtf8(e.what());
        const qsizetype tag = what.startsWith(QLatin1Char('[')) ? what.indexOf(QStringLiteral("] ")) : -1;
        throw AppException(tag >= 0 ? what.mid(tag + 2) : what);
    }
    if (!root.is_object()) throw AppException(QStringLiteral("Not a valid Postman collection (root is not an object)."));
    const Json *items = member(root, "item");
    if (!items || !items->is_array())
        throw AppException(QStringLiteral("No \"item\" field — make sure this is a Collection v2.1 export."));
    const Json *info = member(root, "info");
    const QString name = info && info->is_object() ? memberText(*info, "name").value_or(QStringLiteral("Imported")) : QStringLiteral("Imported");
    QStringList vars;
    if (const Json *variable = member(root, "variable"); variable && variable->is_array())
        for (const Json &v : *variable) {
            const QString key = memberText(v, "key").value_or(QString());
            if (v.is_object() && !key.isEmpty()) vars << key + QStringLiteral(" = ") + memberText(v, "value").value_or(QString());
        }
    auto app = std::make_shared<Project>(name, vars.join(QLatin1Char('\n')));
    _pmCollect(*items, QString(), app->groups);
    if (app->groups.isEmpty()) app->groups << std::make_shared<Group>(QStringLiteral("Requests"));
    return app;
}

} // namespace loadtest

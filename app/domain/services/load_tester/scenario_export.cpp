#include "domain/services/load_tester/scenario_export.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "core/utils/shell_quote.h"
#include "domain/services/load_tester/load_test_rules.h"
#include "domain/services/rest_client/postman_collection.h"

namespace loadtest {

namespace {

OrderedMap orderedMap(const QString &text, QChar separator) {
    OrderedMap map;
    for (const auto &pair : splitLines(text, separator)) {
        auto same = std::find_if(map.begin(), map.end(), [&](const auto &e) { return e.first == pair.first; });
        if (same != map.end())
            same->second = pair.second;
        else
            map.append(pair);
    }
    return map;
}

bool hasKey(const OrderedMap &map, const QString &key) {
    return std::any_of(map.begin(), map.end(), [&](const auto &e) { return e.first == key; });
}

// Digits of the base only, at least one.
std::optional<quint64> digitsValue(QStringView digits, int base) {
    if (digits.isEmpty()) return std::nullopt;
    quint64 value = 0;
    for (const QChar c : digits) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9') d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f') d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F') d = u - 'A' + 10;
        if (d < 0) return std::nullopt;
        if (value > (~quint64(0) - quint64(d)) / quint64(base)) return std::nullopt;
        value = value * quint64(base) + quint64(d);
    }
    return value;
}

std::optional<qint64> indexSegment(const QString &segment) {
    QStringView rest(segment);
    bool negative = false;
    if (rest.startsWith(QLatin1Char('+')) || rest.startsWith(QLatin1Char('-'))) {
        negative = rest.front() == QLatin1Char('-');
        rest = rest.mid(1);
    }
    const bool hex = rest.startsWith(QLatin1String("0x"));
    const auto magnitude = digitsValue(hex ? rest.mid(2) : rest, hex ? 16 : 10);
    if (!magnitude) return std::nullopt;
    constexpr quint64 kMaxPositive = quint64(std::numeric_limits<qint64>::max());
    if (!negative && *magnitude > kMaxPositive) return std::nullopt;
    if (negative && *magnitude > kMaxPositive + 1) return std::nullopt;
    return negative ? qint64(0 - *magnitude) : qint64(*magnitude);
}

// The path's segments, each as a member name or an index.
template <typename Member, typename Index> QString convertPath(const QString &path, QString out, Member member, Index index) {
    for (const QString &raw : path.split(QLatin1Char('.'))) {
        const QString segment = raw.trimmed();
        if (segment.isEmpty()) continue;
        if (const auto i = indexSegment(segment))
            out += index(QString::number(*i));
        else
            out += member(segment);
    }
    return out;
}

QString oneLine(QString label) {
    label.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    label.replace(QLatin1Char('\r'), QLatin1Char(' '));
    label.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return label;
}

bool plainMethod(const QString &method) {
    static const QStringList six = {QStringLiteral("GET"),   QStringLiteral("POST"),   QStringLiteral("PUT"),
                                    QStringLiteral("PATCH"), QStringLiteral("DELETE"), QStringLiteral("HEAD")};
    return six.contains(method);
}

QString backquoted(const QString &text) { return QLatin1Char('`') + _jsTemplate(text) + QLatin1Char('`'); }

void line(QString &out, const QString &text) {
    out += text;
    out += QLatin1Char('\n');
}

} // namespace

OrderedMap _parseColon(const QString &text) { return orderedMap(text, QLatin1Char(':')); }
OrderedMap _parseEquals(const QString &text) { return orderedMap(text, QLatin1Char('=')); }

QString appLabel(const Project &app) { return app.name.text().isEmpty() ? QStringLiteral("App") : app.name.text(); }
QString groupLabel(const Group &group) { return group.name.text().isEmpty() ? QStringLiteral("Group") : group.name.text(); }
QString stepLabel(const Step &step) { return step.name.text().isEmpty() ? step.method : step.name.text(); }
QString exportUrl(const Step &step) { return step.url.text().trimmed(); }
bool sendsBody(const Step &step) {
    return !step.body.text().trimmed().isEmpty() && step.method != QLatin1String("GET") && step.method != QLatin1String("HEAD");
}

QString _jpJs(const QString &path, bool optional) {
    const QString dot = optional ? QStringLiteral("?.") : QStringLiteral(".");
    const QString open = optional ? QStringLiteral("?.[") : QStringLiteral("[");
    return convertPath(path, QStringLiteral("j"), [&](const QString &name) { return dot + name; },
                       [&](const QString &i) { return open + i + QLatin1Char(']'); });
}

QString _jpJq(const QString &path) {
    const QString out = convertPath(path, QString(), [](const QString &name) { return QLatin1Char('.') + name; },
                                    [](const QString &i) { return QLatin1Char('[') + i + QLatin1Char(']'); });
    return out.isEmpty() ? QStringLiteral(".") : out;
}

QString _jsTemplate(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    escaped.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    return replacePlaceholders(escaped, [](const QString &name) { return QStringLiteral("${vars[\"") + name + QStringLiteral("\"]}"); });
}

QString _toHandlebars(const QString &text) {
    return replacePlaceholders(text, [](const QString &name) { return QStringLiteral("{{ ") + name + QStringLiteral(" }}"); });
}

QString _yamlStr(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString jsonString(const QString &text) {
    return QString::fromStdString(Json(text.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace));
}

QString _exportK6(const Project &app, int iterations, int vus) {
    QString out;
    line(out, QStringLiteral("import http from 'k6/http';"));
    line(out, QStringLiteral("import { check, group } from 'k6';"));
    line(out, QString());
    line(out, QStringLiteral("export const options = {"));
    line(out, QStringLiteral("  vus: %1,").arg(vus));
    line(out, QStringLiteral("  iterations: %1,").arg(iterations));
    line(out, QStringLiteral("};"));
    line(out, QString());
    line(out, QStringLiteral("export default function () {"));
    line(out, QStringLiteral("  const vars = {"));
    for (const auto &[name, value] : _parseEquals(app.vars.text()))
        line(out, QStringLiteral("    ") + jsonString(name) + QStringLiteral(": ") + jsonString(value) + QLatin1Char(','));
    line(out, QStringLiteral("  };"));
    for (const GroupPtr &group : app.groups) {
        if (group->steps.isEmpty()) continue;
        line(out, QString());
        line(out, QStringLiteral("  group(") + jsonString(groupLabel(*group)) + QStringLiteral(", () => {"));
        for (const StepPtr &step : group->steps) {
            line(out, QStringLiteral("    {"));
            line(out, QStringLiteral("      const url = ") + backquoted(exportUrl(*step)) + QLatin1Char(';'));
            const OrderedMap headers = _parseColon(step->headers.text());
            if (headers.isEmpty()) {
                line(out, QStringLiteral("      const params = {};"));
            } else {
                line(out, QStringLiteral("      const params = { headers: {"));
                for (const auto &[name, value] : headers)
                    line(out, QStringLiteral("        ") + jsonString(name) + QStringLiteral(": ") + backquoted(value) + QLatin1Char(','));
                line(out, QStringLiteral("      } };"));
            }
            const QString request = QStringLiteral("      const res = http.request('") + step->method + QStringLiteral("', url, ");
            if (sendsBody(*step)) {
                line(out, QStringLiteral("      const body = ") + backquoted(step->body.text()) + QLatin1Char(';'));
                line(out, request + QStringLiteral("body, params);"));
            } else {
                line(out, request + QStringLiteral("null, params);"));
            }
            line(out, QStringLiteral("      check(res, { ") + jsonString(stepLabel(*step) + QStringLiteral(" 2xx-3xx")) +
                          QStringLiteral(": (r) => r.status >= 200 && r.status < 400 });"));
            const OrderedMap rules = _parseEquals(step->extract.text());
            if (!rules.isEmpty()) {
                line(out, QStringLiteral("      try {"));
                line(out, QStringLiteral("        const j = res.json();"));
                for (const auto &[name, path] : rules)
                    line(out, QStringLiteral("        vars[") + jsonString(name) + QStringLiteral("] = ") + _jpJs(path) + QLatin1Char(';'));
                line(out, QStringLiteral("      } catch (e) {}"));
            }
            line(out, QStringLiteral("    }"));
        }
        line(out, QStringLiteral("  });"));
    }
    line(out, QStringLiteral("}"));
    return out;
}

qint64 artilleryDuration(int iterations, int vus) {
    const double seconds = std::ceil(double(iterations) / double(vus == 0 ? 1 : vus));
    return qint64(std::clamp(seconds, 1.0, 100000.0));
}

QString _exportArtillery(const Project &app, int iterations, int vus) {
    const OrderedMap vars = _parseEquals(app.vars.text());
    const QString baseKey = QStringLiteral("base_url");
    const bool hasBase = hasKey(vars, baseKey);
    QString base;
    for (const auto &[name, value] : vars)
        if (name == baseKey) base = value;

    QString out;
    line(out, QStringLiteral("config:"));
    line(out, QStringLiteral("  target: ") + _yamlStr(base));
    line(out, QStringLiteral("  phases:"));
    line(out, QStringLiteral("    - duration: %1").arg(artilleryDuration(iterations, vus)));
    line(out, QStringLiteral("      arrivalRate: %1   # ~%2 iterasi total").arg(vus).arg(iterations));
    if (std::any_of(vars.begin(), vars.end(), [&](const auto &e) { return e.first != baseKey; })) {
        line(out, QStringLiteral("  variables:"));
        for (const auto &[name, value] : vars) {
            if (name == baseKey) continue;
            line(out, QStringLiteral("    ") + name + QLatin1Char(':'));
            line(out, QStringLiteral("      - ") + _yamlStr(value));
        }
    }
    line(out, QStringLiteral("scenarios:"));
    line(out, QStringLiteral("  - name: ") + _yamlStr(appLabel(app)));
    line(out, QStringLiteral("    flow:"));
    for (const GroupPtr &group : app.groups)
        for (const StepPtr &step : group->steps) {
            line(out, QStringLiteral("      - ") + step->method.toLower() + QLatin1Char(':'));
            QString url = exportUrl(*step);
            if (hasBase) url.remove(QStringLiteral("{{base_url}}"));
            if (url.isEmpty()) url = QStringLiteral("/");
            line(out, QStringLiteral("          url: ") + _yamlStr(_toHandlebars(url)));
            const OrderedMap headers = _parseColon(step->headers.text());
            if (!headers.isEmpty()) {
                line(out, QStringLiteral("          headers:"));
                for (const auto &[name, value] : headers)
                    line(out, QStringLiteral("            ") + _yamlStr(name) + QStringLiteral(": ") + _yamlStr(_toHandlebars(value)));
            }
            if (sendsBody(*step)) {
                line(out, QStringLiteral("          body: |-"));
                for (const QString &piece : _toHandlebars(step->body.text()).split(QLatin1Char('\n')))
                    line(out, QStringLiteral("            ") + piece);
            }
            const OrderedMap rules = _parseEquals(step->extract.text());
            if (!rules.isEmpty()) {
                line(out, QStringLiteral("          capture:"));
                for (const auto &[name, path] : rules) {
                    line(out, QStringLiteral("            - json: ") + _yamlStr(QLatin1Char('$') + _jpJq(path)));
                    line(out, QStringLiteral("              as: ") + _yamlStr(name));
                }
            }
        }
    return out;
}

QString _bashName(const QString &name) {
    QString out;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        out += keep ? c : QLatin1Char('_');
    }
    if (out.isEmpty()) return QStringLiteral("v");
    if (out.front().unicode() >= '0' && out.front().unicode() <= '9') out.prepend(QLatin1Char('v'));
    return out;
}

QString _toBashVar(const QString &text) {
    return replacePlaceholders(text, [](const QString &name) { return QStringLiteral("${") + _bashName(name) + QLatin1Char('}'); });
}

QString _toBashDq(const QString &text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    escaped.replace(QLatin1Char('`'), QStringLiteral("\\`"));
    escaped.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    return _toBashVar(escaped);
}

QString _exportCurl(const Project &app) {
    QString out;
    line(out, QStringLiteral("#!/usr/bin/env bash"));
    line(out, QStringLiteral("# Generated by Load Tester — butuh: curl, jq"));
    line(out, QStringLiteral("set -e"));
    line(out, QString());
    for (const auto &[name, value] : _parseEquals(app.vars.text())) line(out, _bashName(name) + QLatin1Char('=') + singleQuoted(value));
    const auto dq = [](const QString &text) { return QLatin1Char('"') + _toBashDq(text) + QLatin1Char('"'); };
    for (const GroupPtr &group : app.groups) {
        if (group->steps.isEmpty()) continue;
        line(out, QString());
        line(out, QStringLiteral("# ── ") + oneLine(groupLabel(*group)) + QStringLiteral(" ──"));
        for (const StepPtr &step : group->steps) {
            line(out, QStringLiteral("# ") + oneLine(stepLabel(*step)));
            // The six plain methods stay bare, so every normal script reads as before; any other
            // text from a loaded app is quoted like every other field.
            const QString method = plainMethod(step->method) ? step->method : singleQuoted(step->method);
            QStringList parts{QStringLiteral("curl -s --max-time 30 -X ") + method + QLatin1Char(' ') + dq(exportUrl(*step))};
            for (const auto &[name, value] : _parseColon(step->headers.text()))
                parts << QStringLiteral("  -H \"") + _toBashDq(name) + QStringLiteral(": ") + _toBashDq(value) + QLatin1Char('"');
            if (sendsBody(*step)) parts << QStringLiteral("  --data-raw ") + dq(step->body.text());
            const QString command = parts.join(QStringLiteral(" \\\n"));
            const OrderedMap rules = _parseEquals(step->extract.text());
            if (rules.isEmpty()) {
                line(out, command);
                continue;
            }
            line(out, QStringLiteral("resp=$(") + command + QLatin1Char(')'));
            for (const auto &[name, path] : rules)
                line(out, _bashName(name) + QStringLiteral("=$(echo \"$resp\" | jq -r ") + singleQuoted(_jpJq(path)) + QLatin1Char(')'));
        }
    }
    return out;
}

QString _exportPostman(const Project &app) {
    Json items = Json::array();
    for (const GroupPtr &group : app.groups) {
        Json steps = Json::array();
        for (const StepPtr &step : group->steps) {
            Json header = Json::array();
            for (const auto &[name, value] : _parseColon(step->headers.text()))
                header.push_back(Json{{"key", name.toStdString()}, {"value", value.toStdString()}});
            Json request = Json::object();
            request["method"] = step->method.toStdString();
            request["header"] = std::move(header);
            request["url"] = exportUrl(*step).toStdString();
            if (sendsBody(*step))
                request["body"] = Json{{"mode", "raw"}, {"raw", step->body.text().toStdString()}, {"options", {{"raw", {{"language", "json"}}}}}};
            Json item = Json::object();
            item["name"] = stepLabel(*step).toStdString();
            item["request"] = std::move(request);
            const OrderedMap rules = _parseEquals(step->extract.text());
            if (!rules.isEmpty()) {
                Json exec = Json::array({"var j = pm.response.json();"});
                for (const auto &[name, path] : rules)
                    exec.push_back((QStringLiteral("pm.collectionVariables.set(") + jsonString(name) + QStringLiteral(", ") +
                                    _jpJs(path, false) + QStringLiteral(");"))
                                       .toStdString());
                Json script = Json::object();
                script["type"] = "text/javascript";
                script["exec"] = std::move(exec);
                Json event = Json::object();
                event["listen"] = "test";
                event["script"] = std::move(script);
                item["event"] = Json::array({std::move(event)});
            }
            steps.push_back(std::move(item));
        }
        Json folder = Json::object();
        folder["name"] = groupLabel(*group).toStdString();
        folder["item"] = std::move(steps);
        items.push_back(std::move(folder));
    }
    Json variables = Json::array();
    for (const auto &[name, value] : _parseEquals(app.vars.text()))
        variables.push_back(Json{{"key", name.toStdString()}, {"value", value.toStdString()}});
    Json info = Json::object();
    info["name"] = appLabel(app).toStdString();
    info["schema"] = PostmanCollection::kSchema;
    Json doc = Json::object();
    doc["info"] = std::move(info);
    doc["item"] = std::move(items);
    doc["variable"] = std::move(variables);
    return QString::fromStdString(doc.dump(2, ' ', false, Json::error_handler_t::replace));
}

QList<ExportFormat> exportFormats() {
    return {{QStringLiteral("k6"), QStringLiteral("loadtest.js")},
            {QStringLiteral("Artillery"), QStringLiteral("artillery.yml")},
            {QStringLiteral("cURL"), QStringLiteral("loadtest.sh")},
            {QStringLiteral("Postman"), QStringLiteral("collection.json")}};
}

QString exportText(const QString &label, const Project &app, int iterations, int vus) {
    if (label == QLatin1String("Artillery")) return _exportArtillery(app, iterations, vus);
    if (label == QLatin1String("cURL")) return _exportCurl(app);
    if (label == QLatin1String("Postman")) return _exportPostman(app);
    return _exportK6(app, iterations, vus);
}

} // namespace loadtest

#include "domain/services/rest_client/rest_stored_request.h"

#include <QStringList>
#include <stdexcept>

namespace RestStoredRequest {

namespace {

QString valueText(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return json::dump(value);
}

// A key that must be text when present; null or absent gives the fallback.
QString textOrFail(const Json &object, const char *key, const QString &fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (!it->is_string()) throw std::runtime_error("not a text");
    return QString::fromStdString(it->get<std::string>());
}

// Writes into `out` as it goes, so a parameter list that fails keeps the fields before it.
void readAuth(const Json &auth, Auth &out) {
    const auto typeIt = auth.find("type");
    const std::string type = typeIt != auth.end() && typeIt->is_string() ? typeIt->get<std::string>() : std::string();
    const auto param = [&](const char *key) { return postmanParam(auth, type, key); };
    if (type == "bearer") {
        out.authType = QStringLiteral("Bearer Token");
        out.authToken = param("token");
    } else if (type == "basic") {
        out.authType = QStringLiteral("Basic Auth");
        out.authUser = param("username");
        out.authPass = param("password");
    } else if (type == "apikey") {
        out.authType = QStringLiteral("API Key");
        const QString name = param("key");
        out.apiKeyName = name.isEmpty() ? QStringLiteral("X-API-Key") : name;
        out.apiKeyValue = param("value");
        const QString in = param("in");
        out.apiKeyAddTo = in.isEmpty() ? QStringLiteral("header") : in;
    } else if (type == "oauth2") {
        out.authType = QStringLiteral("OAuth 2.0");
        out.authOAuthToken = param("accessToken");
    } else if (type == "oauth1") {
        // Its header is applied by hand; only the kind is kept.
        out.authType = QStringLiteral("OAuth 1.0");
    } else if (type == "jwt") {
        out.authType = QStringLiteral("JWT Bearer");
        out.authToken = param("secret");
        const QString algorithm = param("algorithm");
        if (!algorithm.isEmpty()) out.authJwtAlgorithm = algorithm;
        const QString payload = param("payload");
        if (!payload.isEmpty()) out.authJwtPayload = payload;
    } else if (type == "digest") {
        out.authType = QStringLiteral("Digest Auth");
        out.authDigestUser = param("username");
        out.authDigestPass = param("password");
        out.authDigestRealm = param("realm");
    }
}

QList<Row> readRows(const Json &object, const char *key, bool files) {
    QList<Row> rows;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return rows;
    if (!it->is_array()) throw std::runtime_error("rows not a list");
    for (const Json &element : *it) {
        if (!element.is_object()) throw std::runtime_error("row not an object");
        const auto k = element.find("key");
        if (k == element.end() || k->is_null()) continue;
        Row row;
        row.key = valueText(*k);
        row.value = valueText(element.value("value", Json()));
        row.description = valueText(element.value("description", Json()));
        const auto disabled = element.find("disabled");
        row.enabled = !(disabled != element.end() && disabled->is_boolean() && disabled->get<bool>());
        if (files) {
            const auto type = element.find("type");
            if (type != element.end() && type->is_string() && QString::fromStdString(type->get<std::string>()).toLower() == "file") {
                row.isFile = true;
                const auto src = element.find("src");
                if (src != element.end() && src->is_string()) {
                    const QString path = QString::fromStdString(src->get<std::string>());
                    if (!path.isEmpty()) row.fileName = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
                }
            }
        }
        rows.append(row);
    }
    rows.append(Row());
    return rows;
}

QString languageSubType(const Json &object) {
    const auto options = object.find("options");
    if (options == object.end() || !options->is_object()) return QStringLiteral("JSON");
    const auto raw = options->find("raw");
    if (raw == options->end() || !raw->is_object()) return QStringLiteral("JSON");
    const auto language = raw->find("language");
    if (language == raw->end() || !language->is_string()) return QStringLiteral("JSON");
    const std::string l = language->get<std::string>();
    if (l == "xml") return QStringLiteral("XML");
    if (l == "html") return QStringLiteral("HTML");
    if (l == "text") return QStringLiteral("Text");
    return QStringLiteral("JSON");
}

Body rawText(const QString &stored, Auth auth) {
    Body body;
    body.auth = std::move(auth);
    body.rawBody = stored;
    body.bodyType = stored.isEmpty() ? QStringLiteral("none") : QStringLiteral("raw");
    return body;
}

} // namespace

QString postmanParam(const Json &auth, const std::string &type, const char *key) {
    const auto list = auth.find(type);
    if (list == auth.end() || list->is_null()) return {};
    if (list->is_object()) { // v2.0: name to value
        const auto value = list->find(key);
        return value == list->end() ? QString() : valueText(*value);
    }
    if (!list->is_array()) throw std::runtime_error("auth parameters not a list");
    for (const Json &element : *list) {
        if (!element.is_object()) continue;
        const auto k = element.find("key");
        if (k == element.end() || !k->is_string() || k->get<std::string>() != key) continue;
        return valueText(element.value("value", Json()));
    }
    return {};
}

Body readBody(const QString &stored) {
    const auto decoded = json::parse(stored);
    if (!decoded) return rawText(stored, {});
    if (decoded->is_null() || (decoded->is_object() && decoded->empty())) return {};
    if (!decoded->is_object()) return rawText(stored, {});
    const Json &object = *decoded;
    const auto authIt = object.find("_postman_auth");
    const bool hasAuth = authIt != object.end() && authIt->is_object();
    const bool hasMode = object.contains("mode");
    if (!hasMode && !hasAuth) return rawText(stored, {});

    Body body;
    // Filled field by field, so a failure keeps what was read before it.
    Auth &auth = body.auth;
    try {
        if (hasAuth) readAuth(*authIt, auth);
        if (!hasMode) return body;
        const QString mode = textOrFail(object, "mode", QStringLiteral("none"));
        if (mode == QLatin1String("raw")) {
            body.bodyType = QStringLiteral("raw");
            body.rawBody = textOrFail(object, "raw", QString());
            body.rawSubType = languageSubType(object);
        } else if (mode == QLatin1String("formdata")) {
            body.formRows = readRows(object, "formdata", true);
            body.bodyType = QStringLiteral("formData");
        } else if (mode == QLatin1String("urlencoded")) {
            body.formRows = readRows(object, "urlencoded", false);
            body.bodyType = QStringLiteral("urlencoded");
        } else if (mode == QLatin1String("binary")) {
            body.bodyType = QStringLiteral("binary");
        }
        return body;
    } catch (const std::exception &) {
        return rawText(stored, auth);
    }
}

namespace {

Json param(const char *key, const QString &value) {
    return Json{{"key", key}, {"value", value.toStdString()}, {"type", "string"}};
}

std::optional<Json> authObject(const Auth &a) {
    const auto make = [](const char *type, Json params) { return Json{{"type", type}, {type, std::move(params)}}; };
    if (a.authType == QLatin1String("Bearer Token")) return make("bearer", Json::array({param("token", a.authToken)}));
    if (a.authType == QLatin1String("Basic Auth"))
        return make("basic", Json::array({param("username", a.authUser), param("password", a.authPass)}));
    if (a.authType == QLatin1String("API Key"))
        return make("apikey", Json::array({param("key", a.apiKeyName), param("value", a.apiKeyValue), param("in", a.apiKeyAddTo)}));
    if (a.authType == QLatin1String("OAuth 2.0")) return make("oauth2", Json::array({param("accessToken", a.authOAuthToken)}));
    if (a.authType == QLatin1String("OAuth 1.0")) return make("oauth1", Json::array());
    if (a.authType == QLatin1String("JWT Bearer")) {
        Json params = Json::array({param("secret", a.authToken)});
        if (a.authJwtAlgorithm) params.push_back(param("algorithm", *a.authJwtAlgorithm));
        if (a.authJwtPayload) params.push_back(param("payload", *a.authJwtPayload));
        return make("jwt", std::move(params));
    }
    if (a.authType == QLatin1String("Digest Auth"))
        return make("digest", Json::array({param("username", a.authDigestUser), param("password", a.authDigestPass),
                                           param("realm", a.authDigestRealm)}));
    return std::nullopt;
}

Json rowsJson(const QList<Row> &rows, bool files) {
    Json out = Json::array();
    for (const Row &row : rows) {
        // The table's trailing empty row is not stored; reading adds it again.
        if (row.key.isEmpty() && row.value.isEmpty() && row.description.isEmpty() && !row.isFile) continue;
        Json element{{"key", row.key.toStdString()}};
        if (files && row.isFile) {
            element["type"] = "file";
            element["src"] = row.fileName.value_or(QString()).toStdString();
        } else {
            element["value"] = row.value.toStdString();
            if (files) element["type"] = "text";
        }
        element["description"] = row.description.toStdString();
        element["disabled"] = !row.enabled;
        out.push_back(std::move(element));
    }
    return out;
}

std::string languageOf(const QString &subType) {
    if (subType == QLatin1String("XML")) return "xml";
    if (subType == QLatin1String("HTML")) return "html";
    if (subType == QLatin1String("Text")) return "text";
    return "json";
}

} // namespace

QString writeBody(const QString &bodyType, const QString &rawSubType, const QString &rawText, const QList<Row> &formRows,
                  const Auth &auth) {
    const auto authJson = authObject(auth);
    const QString trimmed = rawText.trimmed();
    if (bodyType == QLatin1String("raw") && !authJson) {
        // Plain text unless it would read back as something else (an empty text, or a text
        // that itself looks like a body object).
        const Body again = readBody(trimmed);
        if (again.bodyType == QLatin1String("raw") && again.rawBody == trimmed && again.auth.authType == QLatin1String("No Auth"))
            return trimmed;
    }
    Json object = Json::object();
    if (bodyType == QLatin1String("raw")) {
        object["mode"] = "raw";
        object["raw"] = trimmed.toStdString();
        object["options"] = Json{{"raw", Json{{"language", languageOf(rawSubType)}}}};
    } else if (bodyType == QLatin1String("formData")) {
        object["mode"] = "formdata";
        object["formdata"] = rowsJson(formRows, true);
    } else if (bodyType == QLatin1String("urlencoded")) {
        object["mode"] = "urlencoded";
        object["urlencoded"] = rowsJson(formRows, false);
    } else if (bodyType == QLatin1String("binary")) {
        object["mode"] = "binary";
    } else {
        object["mode"] = "none";
    }
    if (authJson) object["_postman_auth"] = *authJson;
    return json::dump(object);
}

QString openedMethod(const QString &method) {
    static const QStringList seven = {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS"};
    return seven.contains(method) ? method : QStringLiteral("GET");
}

} // namespace RestStoredRequest

#include "domain/models/api_collection.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

namespace {
using json::strict::optionalText;
using json::strict::requiredText;

void requireObject(const Json &j, const char *what) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: %1 is not a map").arg(QLatin1String(what)));
}

QString apiText(const Json &j, const char *key, const QString &def) { return optionalText(j, key).value_or(def); }

// An absent, null or unparsable time gives none; a value that is not text is a type error.
std::optional<ApiTime> optionalTime(const Json &j, const char *key) {
    const auto text = optionalText(j, key);
    return text ? ApiTime::parse(*text) : std::nullopt;
}

Json textOrNull(const std::optional<QString> &v) { return v ? Json(*v) : Json(nullptr); }
} // namespace

QString collectionSortModeName(CollectionSortMode mode) {
    return mode == CollectionSortMode::byName ? QStringLiteral("byName") : QStringLiteral("manual");
}

CollectionSortMode collectionSortModeFromName(const QString &name) {
    return name == QLatin1String("byName") ? CollectionSortMode::byName : CollectionSortMode::manual;
}

Json ApiCollection::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["description"] = textOrNull(description);
    j["sortOrder"] = sortOrder;
    j["updatedAt"] = updatedAt.toIso();
    return j;
}

ApiCollection ApiCollection::fromJson(const Json &j) {
    requireObject(j, "a collection");
    ApiCollection c;
    c.id = requiredText(j, "id");
    c.name = requiredText(j, "name");
    c.description = optionalText(j, "description");
    c.sortOrder = json::strict::optionalInt(j, "sortOrder").value_or(0);
    c.updatedAt = optionalTime(j, "updatedAt").value_or(ApiTime::epoch());
    return c;
}

Json ApiFolder::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["collectionId"] = collectionId;
    if (parentFolderId) j["parentFolderId"] = *parentFolderId;
    return j;
}

ApiFolder ApiFolder::fromJson(const Json &j) {
    requireObject(j, "a folder");
    ApiFolder f;
    f.id = requiredText(j, "id");
    f.name = requiredText(j, "name");
    f.collectionId = requiredText(j, "collectionId");
    f.parentFolderId = optionalText(j, "parentFolderId");
    return f;
}

const QString ApiRequest::kDefaultHeaders = QStringLiteral("{\n  \"Content-Type\": \"application/json\"\n}");

Json ApiRequest::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["method"] = method;
    j["url"] = url;
    j["headers"] = headers;
    j["body"] = body;
    j["collectionId"] = collectionId;
    j["folderId"] = textOrNull(folderId);
    j["updatedAt"] = updatedAt ? Json(updatedAt->toIso()) : Json(nullptr);
    return j;
}

ApiRequest ApiRequest::fromJson(const Json &j) {
    requireObject(j, "a request");
    ApiRequest r;
    r.id = requiredText(j, "id");
    r.name = requiredText(j, "name");
    r.method = apiText(j, "method", QStringLiteral("GET"));
    r.url = apiText(j, "url", QString());
    r.headers = apiText(j, "headers", kDefaultHeaders);
    r.body = apiText(j, "body", QString());
    r.collectionId = requiredText(j, "collectionId");
    r.folderId = optionalText(j, "folderId");
    r.updatedAt = optionalTime(j, "updatedAt");
    return r;
}

quint32 ApiRequest::methodColor(const QString &method) {
    const QString m = method.toUpper();
    if (m == QLatin1String("GET")) return 0xFF10B981;
    if (m == QLatin1String("POST")) return 0xFF3B82F6;
    if (m == QLatin1String("PUT")) return 0xFFD97706;
    if (m == QLatin1String("PATCH")) return 0xFF8B5CF6;
    if (m == QLatin1String("DELETE")) return 0xFFEF4444;
    return 0xFF6B7280;
}

Json EnvVariable::toJson() const {
    Json j = Json::object();
    j["key"] = key;
    j["value"] = value;
    j["enabled"] = enabled;
    j["description"] = textOrNull(description);
    return j;
}

EnvVariable EnvVariable::fromJson(const Json &j) {
    requireObject(j, "a variable");
    EnvVariable v;
    v.key = apiText(j, "key", QString());
    v.value = apiText(j, "value", QString());
    v.enabled = json::strict::boolOr(j, "enabled", true);
    v.description = optionalText(j, "description");
    return v;
}

VariableMap ApiEnvironment::activeMap() const {
    VariableMap out;
    for (const EnvVariable &v : variables) {
        if (!v.enabled || v.key.isEmpty()) continue;
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == v.key; });
        if (it != out.end())
            it->second = v.value;
        else
            out.append({v.key, v.value});
    }
    return out;
}

Json ApiEnvironment::toJson() const {
    Json vars = Json::array();
    for (const EnvVariable &v : variables) vars.push_back(v.toJson());
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["variables"] = std::move(vars);
    return j;
}

ApiEnvironment ApiEnvironment::fromJson(const Json &j) {
    requireObject(j, "an environment");
    ApiEnvironment e;
    e.id = requiredText(j, "id");
    e.name = requiredText(j, "name");
    if (const Json *vars = json::strict::find(j, "variables")) {
        if (!vars->is_array()) json::strict::typeError("variables", "a list");
        for (const Json &v : *vars) e.variables.append(EnvVariable::fromJson(v));
    }
    return e;
}

#include "domain/models/saved_response.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

namespace {
using json::strict::requiredText;

ApiTime requiredStamp(const Json &j, const char *key) {
    const auto stamp = ApiTime::parse(requiredText(j, key));
    if (!stamp) json::strict::typeError(key, "an ISO-8601 time");
    return *stamp;
}
} // namespace

Json SavedResponse::toJson() const {
    Json h = Json::object();
    for (const auto &[name, value] : headers) h[name.toStdString()] = value;
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["method"] = method;
    j["url"] = url;
    j["statusCode"] = statusCode;
    j["responseBody"] = responseBody;
    j["headers"] = std::move(h);
    j["responseTimeMs"] = responseTimeMs;
    j["savedAt"] = savedAt.toIso();
    if (requestId) j["requestId"] = *requestId;
    if (collectionId) j["collectionId"] = *collectionId;
    return j;
}

SavedResponse SavedResponse::fromJson(const Json &j) {
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a saved response is not a map"));
    SavedResponse r;
    r.id = requiredText(j, "id");
    r.name = requiredText(j, "name");
    r.method = requiredText(j, "method");
    r.url = requiredText(j, "url");
    r.statusCode = json::strict::requiredInt(j, "statusCode");
    r.responseBody = requiredText(j, "responseBody");
    const Json *h = json::strict::find(j, "headers");
    if (!h || !h->is_object()) json::strict::typeError("headers", "a map");
    for (const auto &[name, value] : h->items())
        r.headers.append({QString::fromStdString(name),
                          value.is_string() ? QString::fromStdString(value.get<std::string>()) : json::dump(value)});
    r.responseTimeMs = json::strict::requiredInt(j, "responseTimeMs");
    r.savedAt = requiredStamp(j, "savedAt");
    r.requestId = json::strict::optionalText(j, "requestId");
    r.collectionId = json::strict::optionalText(j, "collectionId");
    return r;
}

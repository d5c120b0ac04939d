#include "domain/models/request_history_entry.h"

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

Json RequestHistoryEntry::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["method"] = method;
    j["url"] = url;
    j["headers"] = headers;
    j["body"] = body;
    j["statusCode"] = statusCode;
    j["responseBody"] = responseBody;
    j["responseTimeMs"] = responseTimeMs;
    j["timestamp"] = timestamp.toIso();
    return j;
}

RequestHistoryEntry RequestHistoryEntry::fromJson(const Json &j) {
    using namespace json::strict;
    if (!j.is_object()) throw AppException(QStringLiteral("type error: a history entry is not a map"));
    RequestHistoryEntry e;
    e.id = requiredText(j, "id");
    e.method = requiredText(j, "method");
    e.url = requiredText(j, "url");
    e.headers = optionalText(j, "headers").value_or(QString());
    e.body = optionalText(j, "body").value_or(QString());
    e.statusCode = requiredInt(j, "statusCode");
    e.responseBody = optionalText(j, "responseBody").value_or(QString());
    e.responseTimeMs = optionalInt(j, "responseTimeMs").value_or(0);
    const auto stamp = ApiTime::parse(requiredText(j, "timestamp"));
    if (!stamp) typeError("timestamp", "an ISO-8601 time");
    e.timestamp = *stamp;
    return e;
}

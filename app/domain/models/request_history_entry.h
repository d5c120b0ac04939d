#pragma once
// One request the REST client sent, with its response. Stored by RequestHistoryStorage in one
// JSON array text; keys in field order. id, method, url, statusCode and timestamp are
// required (timestamp must be ISO-8601); headers, body and responseBody default to "",
// responseTimeMs to 0. A wrong JSON type makes the entry unreadable (AppException).
#include <QString>

#include "core/utils/json.h"
#include "domain/models/api_time.h"

struct RequestHistoryEntry {
    QString id; // the time in milliseconds since the epoch, as decimal text
    QString method;
    QString url;
    QString headers; // the request's header text
    QString body;    // the request's body text
    int statusCode = 0;
    QString responseBody;
    int responseTimeMs = 0;
    ApiTime timestamp;

    Json toJson() const;
    static RequestHistoryEntry fromJson(const Json &j);
};

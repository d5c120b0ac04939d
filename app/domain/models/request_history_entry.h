#pragma once
// One request the REST client sent, with its response. Stored by RequestHistoryStorage in one
// JSON array text; keys in field order. id, method, url, statusCode and timestamp are
// required (timestamp must be ISO-8601); headers, body and responseBody default to "",
// responseTimeMs to 0. A wrong JSON type makes the entry unreadable (AppException).
// A response body is kept up to kMaxResponseBytes of UTF-8; a longer one is cut there and the
// entry also carries "responseSize" (the whole body's bytes) and "responseTruncated": true,
// written only then, so a reader that knows just the other keys still reads every entry.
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
    qint64 responseSize = 0; // the whole body's UTF-8 bytes, when truncated
    bool responseTruncated = false;

    static constexpr qint64 kMaxResponseBytes = 256 * 1024;
    // Cuts responseBody to kMaxResponseBytes at a character boundary; true when it cut.
    // `fullBytes` is the whole body's size when the caller knows it (-1: counted here).
    bool boundResponse(qint64 fullBytes = -1);

    Json toJson() const;
    static RequestHistoryEntry fromJson(const Json &j);
};

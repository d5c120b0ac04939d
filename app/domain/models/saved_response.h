#pragma once
// A response the user kept as an example, usually under a saved request. Stored by
// SavedResponseStorage as one compact JSON object text per entry; keys in field order, every
// key required except requestId and collectionId, which are written only when set. Header
// values that are not text read as their JSON text (5 → "5"). A wrong JSON type or a savedAt
// that is not ISO-8601 makes the record unreadable (AppException).
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/api_time.h"

struct SavedResponse {
    QString id; // the REST client makes it from the time in milliseconds
    QString name;
    QString method;
    QString url;
    int statusCode = 0;
    QString responseBody;
    QList<QPair<QString, QString>> headers; // in stored order
    int responseTimeMs = 0;
    ApiTime savedAt;
    std::optional<QString> requestId;
    std::optional<QString> collectionId;

    Json toJson() const;
    static SavedResponse fromJson(const Json &j);
};

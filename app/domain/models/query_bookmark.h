#pragma once
// SQL text the user saved under a title.
#include <QString>

#include "core/utils/json.h"

class QueryBookmark {
public:
    QueryBookmark(QString id, QString title, QString sql, QString createdAt);

    QString id;
    QString title;
    QString sql;
    QString createdAt; // ISO-8601 text of the local creation time, kept as text

    Json toJson() const;
    // Throws AppException unless all four keys hold texts.
    static QueryBookmark fromJson(const Json &j);
};

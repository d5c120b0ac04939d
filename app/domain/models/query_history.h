#pragma once
// One executed SQL statement as the SQL editor remembers it.
#include <QDateTime>
#include <QString>
#include <optional>

#include "core/utils/json.h"

class QueryHistory {
public:
    QueryHistory(QString id, QString query, QString schema, bool success, std::optional<QString> errorMsg, int rowsAffected,
                 int durationMs, QDateTime executedAt);

    QString id;
    QString query;
    QString schema;
    bool success = false;
    std::optional<QString> errorMsg; // "cancelled" for a run the user cancelled
    int rowsAffected = 0;
    int durationMs = 0;
    QDateTime executedAt; // local time

    Json toJson() const;
    // Throws AppException when "id" is not a text, "executedAt" is not an ISO-8601 text, or a
    // value has the wrong type.
    static QueryHistory fromJson(const Json &j);
    QString toJsonString() const;
    static QueryHistory fromJsonString(const QString &text);

    // Orders entries that share a millisecond.
    qint64 executedAtMicros() const;

private:
    QDateTime m_microsOf; // microseconds below the millisecond, valid while executedAt is unchanged
    int m_micros = 0;
};

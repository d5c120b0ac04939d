#pragma once
// A saved layout of the local terminal: a named record of tabs, each tab held as its decoded JSON
// object (name, working folder, split tree). Its JSON is a contract with the backup file's
// "local_terminal_layouts" section: keys in the written order, times as local ISO-8601 text with
// milliseconds and, when not zero, microseconds; any ISO-8601 time (zones included) is read.
//
// fromJson throws AppException for an element that is not an object, lacks a required key of
// the right type, holds a time that does not parse or an "openCount" that is not an integer.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

namespace lterm {

struct SavedLayout {
    QString id;
    QString name;
    qint64 createdAt = 0; // microseconds since the epoch
    qint64 updatedAt = 0;
    QList<Json> tabs;
    std::optional<qint64> lastOpenedAt;
    int openCount = 0;

    int paneCount() const;
    // lastOpenedAt when it is later than updatedAt, else updatedAt.
    qint64 sortKey() const;

    Json toJson() const;
    static SavedLayout fromJson(const Json &j);
};

// 0 for a value that is not an object; 1 for a leaf; else the sum over "first" and "second".
int countLeaves(const Json &node);
// Latest sortKey first; equal keys by the larger openCount. Stable otherwise.
void sortLayouts(QList<SavedLayout> &layouts);

qint64 nowMicros();
QString formatLayoutTime(qint64 micros);
std::optional<qint64> parseLayoutTime(const QString &text);
// "just now" under a minute (also for a time in the future), then "N m lalu", "N j lalu" up to
// 23 hours and "N h lalu" from 24 hours.
QString formatAgo(qint64 micros, qint64 nowMicros);

} // namespace lterm

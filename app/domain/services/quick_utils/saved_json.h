#pragma once
// The JSON formatter's saved snippets: the record, its stored form under
// "json_formatter_saved_v1" and the small rules the list dialog shows.
//
// Stored form (a contract with the backup file, which carries the text unchanged): a compact
// JSON array, one object per record with exactly the string members "id", "name", "content",
// "createdAt", "updatedAt" in this order. Times are local ISO-8601 without a zone:
// "2025-03-04T09:05:07.123", or with three more digits when the microseconds are not zero
// ("2025-03-04T09:05:07.123456"). Reading also takes a blank for the "T", a zone designator
// (converted to local time) and fewer fractional digits; anything else makes fromJson throw.
//
// Times are microseconds since the epoch (QDateTime keeps milliseconds only).
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "core/utils/json.h"

namespace QuickUtils {

inline constexpr const char *kSavedJsonKey = "json_formatter_saved_v1";

struct SavedJson {
    QString id; // creation time in microseconds since the epoch, decimal
    QString name;
    QString content;
    qint64 createdAtUs = 0;
    qint64 updatedAtUs = 0;

    static SavedJson fromJson(const Json &j); // throws AppException on any fault
    Json toJson() const;
    SavedJson copyWith(const QString &newName, qint64 updatedUs) const;
    bool operator==(const SavedJson &) const = default;
};

// Microseconds since the epoch now, from the system clock.
qint64 nowMicros();

// The stored time text of a moment, in local time.
QString savedJsonTimeText(qint64 micros);
// Reads a stored time text; nullopt when it is not an accepted ISO-8601 date-time.
std::optional<qint64> parseSavedJsonTime(const QString &text);

// Newest update first; equal times keep their order.
void sortNewestFirst(QList<SavedJson> &list);

// The content's first 80 characters, with "…" when it is longer.
QString snippetPreview(const QString &content);

// "Snippet " with the local date and time to the minute ("Snippet 2025-03-04 09:05").
QString proposedSnippetName(qint64 nowUs);

// The relative time of the list: how many whole units have passed, or the date when a week
// or more has. Kind Date carries the local date as day/month/year without leading zeros.
struct RelativeTime {
    enum class Kind { JustNow, Minutes, Hours, Days, Date };
    Kind kind = Kind::JustNow;
    qint64 count = 0;
    QString date;
    bool operator==(const RelativeTime &) const = default;
};
RelativeTime relativeTime(qint64 thenUs, qint64 nowUs);

} // namespace QuickUtils

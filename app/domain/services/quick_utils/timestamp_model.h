#pragma once
// The timestamp converter's rules, widget-free: the ten fixed-offset zones, the Unix field's
// and the date field's readers, the eight formats and the relative time. Every zone is a fixed
// offset, so dates come from day arithmetic of our own rather than a time-zone library.
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace Timestamp {

struct Zone {
    const char *label;
    int offsetMinutes;
};
inline constexpr std::array<Zone, 10> kZones{{
    {"WIB (UTC+7)", 7 * 60},
    {"WITA (UTC+8)", 8 * 60},
    {"WIT (UTC+9)", 9 * 60},
    {"UTC (UTC+0)", 0},
    {"EST (UTC-5)", -5 * 60},
    {"PST (UTC-8)", -8 * 60},
    {"JST (UTC+9)", 9 * 60},
    {"IST (UTC+5:30)", 5 * 60 + 30},
    {"CET (UTC+1)", 60},
    {"AEST (UTC+10)", 10 * 60},
}};

// Instants are milliseconds since the epoch, within ±8,640,000,000,000,000.
inline constexpr qint64 kMaxInstantMs = 8'640'000'000'000'000LL;

// A whole number padded on the left with "0" to `width` (a "-" goes before the zeros).
QString pad(qint64 n, int width = 2);

// The Unix field's text, trimmed: an optional sign and decimal digits, or "0x" and hex digits,
// within 64 bits. Anything else is no number.
std::optional<qint64> readUnixNumber(const QString &text);
// The field's instant: the number itself in milliseconds, else × 1,000; no number when the
// product overflows or the instant lies outside the limit.
std::optional<qint64> instantOf(const QString &unixText, bool millis);

// The date field: parts split at white space, "-", ":" and "T"; year, month, day and optional
// hour, minute, second, carrying over their ranges; minus the zone's offset. No value for
// fewer than three parts, a part that is no integer, or a date outside the limit.
std::optional<qint64> readDate(const QString &text, int offsetMinutes);

// What the Unix field gets for an instant: floor seconds or milliseconds.
QString unixText(qint64 instantMs, bool millis);

struct Civil {
    qint64 year;
    int month, day, hour, minute, second, millisecond;
    int weekday; // 0 = Monday
};
// The UTC date and time of a count of milliseconds (the wall clock when the offset is added).
Civil civilOf(qint64 ms);
// yyyy (at least four digits, "-" before a negative year).
QString yearText(qint64 year);
// "yyyy-MM-dd HH:mm:ss" of the zone's wall clock.
QString dateFieldText(qint64 instantMs, int offsetMinutes);

struct Format {
    QString label;
    QString value;
};
// The eight formats of an instant in the zone `zoneIndex`, with `nowMs` for the relative one.
QList<Format> allFormats(qint64 instantMs, int zoneIndex, qint64 nowMs);
// The distance from now in words: the count rounded half away from zero, "in" or "ago".
QString relative(qint64 instantMs, qint64 nowMs);

} // namespace Timestamp

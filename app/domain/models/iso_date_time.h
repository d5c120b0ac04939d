#pragma once
// ISO-8601 times as saved records write them: "yyyy-MM-ddTHH:mm:ss.mmm", three more digits
// when the microseconds are not zero, and "Z" only for UTC times. QDateTime keeps
// milliseconds, so the microseconds beyond them travel beside it.
#include <QDateTime>
#include <QString>
#include <optional>

namespace isoTime {

struct Parsed {
    QDateTime time; // local time, or UTC when the text named a zone (offsets are applied)
    int micros = 0; // 0..999, the microseconds beyond time's millisecond
};

// Accepts the common ISO-8601 shapes: date alone, "T" or space before the time, minutes and
// seconds optional, any number of fraction digits (the first six count), "Z" or an offset.
// std::nullopt for anything else or an impossible date.
std::optional<Parsed> parse(const QString &text);

QString format(const QDateTime &time, int micros = 0);

// Microseconds since the epoch; orders times that share a millisecond.
qint64 microsSinceEpoch(const QDateTime &time, int micros);

} // namespace isoTime

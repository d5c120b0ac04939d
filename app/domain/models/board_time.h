#pragma once
// A time as the board records keep it: a QDateTime (milliseconds) and the microseconds beyond
// its millisecond, so "…:05.123456" is written back unchanged. Text form: isoTime::format
// (local time without a zone, "Z" for UTC).
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

struct BoardTime {
    QDateTime time;
    int micros = 0; // 0..999

    // The current local time, to the microsecond.
    static BoardTime now();
    // A date, or a date-time with or without a zone; std::nullopt for anything else.
    static std::optional<BoardTime> parse(const QString &text);
    QString toIso() const;
    qint64 microsSinceEpoch() const;

    bool operator==(const BoardTime &o) const { return time == o.time && micros == o.micros; }
};

// The boards' source of the current time; tests give a fixed one.
using BoardClock = std::function<BoardTime()>;

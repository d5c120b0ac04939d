#include "domain/models/board_time.h"

#include <chrono>

#include "domain/models/iso_date_time.h"

BoardTime BoardTime::now() {
    const qint64 us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return {QDateTime::fromMSecsSinceEpoch(us / 1000).toLocalTime(), int(us % 1000)};
}

std::optional<BoardTime> BoardTime::parse(const QString &text) {
    const auto parsed = isoTime::parse(text);
    if (!parsed) return std::nullopt;
    return BoardTime{parsed->time, parsed->micros};
}

QString BoardTime::toIso() const { return isoTime::format(time, micros); }

qint64 BoardTime::microsSinceEpoch() const { return isoTime::microsSinceEpoch(time, micros); }

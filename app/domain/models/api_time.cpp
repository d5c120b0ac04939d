#include "domain/models/api_time.h"

#include <chrono>

#include "domain/models/iso_date_time.h"

ApiTime ApiTime::now() {
    const qint64 us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return {QDateTime::fromMSecsSinceEpoch(us / 1000, Qt::LocalTime), int(us % 1000)};
}

ApiTime ApiTime::epoch() { return {QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime), 0}; }

std::optional<ApiTime> ApiTime::parse(const QString &text) {
    const auto parsed = isoTime::parse(text);
    if (!parsed) return std::nullopt;
    return ApiTime{parsed->time, parsed->micros};
}

QString ApiTime::toIso() const { return isoTime::format(time, micros); }

#pragma once
// A time as the API workspace records store it: a QDateTime (milliseconds) with the
// microseconds beyond its millisecond, so a stored "…:05.123456" is written back unchanged.
// Text form: isoTime::format ("yyyy-MM-ddTHH:mm:ss.mmm", three more digits when the
// microseconds are not zero, "Z" only for UTC).
#include <QDateTime>
#include <QString>
#include <optional>

struct ApiTime {
    QDateTime time; // local time unless the text named a zone
    int micros = 0; // 0..999

    // The local current time, to the microsecond.
    static ApiTime now();
    // 1970-01-01 00:00:00 UTC, held as local time.
    static ApiTime epoch();
    // std::nullopt for a text that is not ISO-8601.
    static std::optional<ApiTime> parse(const QString &text);

    QString toIso() const;
    qint64 msecsSinceEpoch() const { return time.toMSecsSinceEpoch(); }

    bool operator==(const ApiTime &o) const { return time == o.time && micros == o.micros; }
    bool operator!=(const ApiTime &o) const { return !(*this == o); }
};

#pragma once
// The time stamps of notes pages: a local wall-clock time to the microsecond. QDateTime keeps
// milliseconds only, so a stamp read with microseconds would lose them on the next save.
// Text form: "yyyy-MM-ddTHH:mm:ss.mmm", three more digits only when the microseconds are not
// zero, never a zone. Reading also takes a zone designator ("Z", "+07:00") and turns such a
// time into local time.
#include <QString>
#include <chrono>
#include <compare>
#include <optional>

class NoteTime {
public:
    using Value = std::chrono::local_time<std::chrono::microseconds>;

    NoteTime() = default;
    explicit NoteTime(Value v) : m_value(v) {}

    static NoteTime now();
    // From an instant (microseconds since 1970 UTC), seen in the local zone.
    static NoteTime fromUtcMicros(qint64 micros);
    // std::nullopt for a text that is not an ISO-8601 date-time or names an impossible date.
    static std::optional<NoteTime> parse(const QString &text);

    QString toIso() const;
    // The instant this local time stands for (cloud sync counts in milliseconds).
    qint64 msecsSinceEpoch() const;
    Value value() const { return m_value; }

    auto operator<=>(const NoteTime &) const = default;

private:
    Value m_value{};
};

#pragma once
// One completed pomodoro period as "pomodoro_history" stores it (the backup reads and writes
// that entry directly): {"id", "timestamp", "durationSeconds", "type"} in this order; the
// timestamp is local ISO-8601 without a zone, with milliseconds and, when not zero, three
// more digits of microseconds.
#include <QDateTime>
#include <QString>

#include "core/utils/json.h"

struct PomodoroSession {
    QString id;              // random UUID version 4
    QDateTime timestamp;     // local time of completion
    int micros = 0;          // the microseconds beyond timestamp's millisecond
    int durationSeconds = 0; // the length the period was set to
    QString type;            // "work", "shortBreak" or "longBreak"

    Json toJson() const;
    // Every key required with its type; throws AppException otherwise.
    static PomodoroSession fromJson(const Json &j);
    bool operator==(const PomodoroSession &) const = default;
};

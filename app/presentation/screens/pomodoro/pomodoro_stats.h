#pragma once
// The pomodoro screen's statistics without a widget: the period filter (strictly later than
// today's local midnight, or than the week's start on Monday), the work and break totals and
// the history rows' texts (Indonesian day and month names).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "presentation/providers/pomodoro_provider.h"

namespace PomodoroStats {

// Both the stored values and the drop-down's labels.
inline const QString kToday = QStringLiteral("Hari Ini");
inline const QString kWeek = QStringLiteral("Minggu Ini");
inline const QString kAll = QStringLiteral("Semua Waktu");
inline const QStringList kPeriods = {kToday, kWeek, kAll};

// The periods `period` keeps at `now`, in the history's order.
QList<PomodoroSession> filter(const QList<PomodoroSession> &sessions, const QString &period, const QDateTime &now);

struct Totals {
    int work = 0;
    int rest = 0; // every type other than "work"
};
Totals totals(const QList<PomodoroSession> &sessions);
// "1j 30m", "25m", "2j 0m", "0m": hours only from one hour on; seconds dropped.
QString formatTotal(int seconds);
// "Senin, 5 Mei 2025".
QString dayText(const QDate &date);
// "09:05", 24-hour clock.
QString clockText(const QTime &time);

} // namespace PomodoroStats

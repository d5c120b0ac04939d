#include "presentation/screens/pomodoro/pomodoro_stats.h"

namespace PomodoroStats {

QList<PomodoroSession> filter(const QList<PomodoroSession> &sessions, const QString &period, const QDateTime &now) {
    if (period != kToday && period != kWeek) return sessions;
    const QDateTime local = now.toLocalTime();
    QDateTime from(local.date(), QTime(0, 0));
    // The week starts on Monday (weekday 1): whole days of 24 hours back.
    if (period == kWeek) from = from.addSecs(-qint64(local.date().dayOfWeek() - 1) * 24 * 3600);
    QList<PomodoroSession> kept;
    for (const PomodoroSession &s : sessions)
        if (s.timestamp > from) kept << s;
    return kept;
}

Totals totals(const QList<PomodoroSession> &sessions) {
    Totals t;
    for (const PomodoroSession &s : sessions) (s.type == QLatin1String("work") ? t.work : t.rest) += s.durationSeconds;
    return t;
}

QString formatTotal(int seconds) {
    const int hours = seconds / 3600;
    const int minutes = (seconds % 3600) / 60;
    return (hours > 0 ? QString::number(hours) + QStringLiteral("j ") : QString()) + QString::number(minutes) + QLatin1Char('m');
}

QString dayText(const QDate &date) {
    static const char *const days[] = {"Senin", "Selasa", "Rabu", "Kamis", "Jumat", "Sabtu", "Minggu"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "Mei", "Jun", "Jul", "Ags", "Sep", "Okt", "Nov", "Des"};
    return QStringLiteral("%1, %2 %3 %4")
        .arg(QLatin1String(days[date.dayOfWeek() - 1]))
        .arg(date.day())
        .arg(QLatin1String(months[date.month() - 1]))
        .arg(date.year());
}

QString clockText(const QTime &time) {
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace PomodoroStats

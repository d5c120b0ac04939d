#include "domain/models/iso_date_time.h"

#include <QRegularExpression>

namespace isoTime {

std::optional<Parsed> parse(const QString &text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid()) return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const int allMicros = fraction.toInt();
    const QTime time(hour, minute, second, allMicros / 1000);
    if (!time.isValid()) return std::nullopt;

    Parsed out;
    out.micros = allMicros % 1000;
    const QString zone = m.captured(8).trimmed();
    if (zone.isEmpty()) {
        out.time = QDateTime(date, time, Qt::LocalTime);
    } else {
        out.time = QDateTime(date, time, Qt::UTC);
        if (!m.captured(9).isEmpty()) {
            const int offsetMinutes = m.captured(10).toInt() * 60 + m.captured(11).toInt();
            const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
            out.time = out.time.addSecs(-sign * offsetMinutes * 60);
        }
    }
    if (!out.time.isValid()) return std::nullopt;
    return out;
}

QString format(const QDateTime &time, int micros) {
    const bool utc = time.timeSpec() == Qt::UTC;
    const QDateTime shown = utc ? time : time.toLocalTime();
    QString s = shown.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
    if (micros != 0) s += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    if (utc) s += QLatin1Char('Z');
    return s;
}

qint64 microsSinceEpoch(const QDateTime &time, int micros) { return time.toMSecsSinceEpoch() * 1000 + micros; }

} // namespace isoTime

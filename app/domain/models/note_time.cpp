#include "domain/models/note_time.h"

#include <QRegularExpression>
#include <cstdlib>
#include <ctime>

namespace {
using namespace std::chrono;

struct LocalFields {
    local_days day;
    microseconds sinceMidnight;
};

// The local wall-clock time of a UTC instant, through the C library's zone rules.
NoteTime::Value localOf(qint64 utcMicros) {
    const qint64 secs = utcMicros >= 0 ? utcMicros / 1000000 : -((-utcMicros + 999999) / 1000000);
    const qint64 rest = utcMicros - secs * 1000000;
    const std::time_t t = std::time_t(secs);
    std::tm tm{};
    localtime_r(&t, &tm);
    const year_month_day ymd{year(tm.tm_year + 1900), month(unsigned(tm.tm_mon + 1)), day(unsigned(tm.tm_mday))};
    return local_days(ymd) + hours(tm.tm_hour) + minutes(tm.tm_min) + seconds(tm.tm_sec) + microseconds(rest);
}
} // namespace

NoteTime NoteTime::now() { return fromUtcMicros(duration_cast<microseconds>(system_clock::now().time_since_epoch()).count()); }

NoteTime NoteTime::fromUtcMicros(qint64 micros) { return NoteTime(localOf(micros)); }

std::optional<NoteTime> NoteTime::parse(const QString &text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^([+-]?\d{4,5})-(\d{2})-(\d{2})(?:[T ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d+))?)?)?)?\s*(Z|z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const int y = m.captured(1).toInt();
    if (y < -30000 || y > 30000) return std::nullopt;
    const year_month_day ymd{year(y), month(m.captured(2).toUInt()), day(m.captured(3).toUInt())};
    if (!ymd.ok()) return std::nullopt;
    const int h = m.captured(4).toInt(), mi = m.captured(5).toInt(), s = m.captured(6).toInt();
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    const auto wall = local_days(ymd) + hours(h) + minutes(mi) + seconds(s) + microseconds(fraction.toLongLong());
    const QString zone = m.captured(8);
    if (zone.isEmpty()) return NoteTime(wall);
    qint64 offsetMinutes = 0;
    if (zone != QLatin1String("Z") && zone != QLatin1String("z")) {
        const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
        offsetMinutes = digits.left(2).toInt() * 60 + (digits.size() > 2 ? digits.mid(2).toInt() : 0);
        if (zone.startsWith(QLatin1Char('-'))) offsetMinutes = -offsetMinutes;
    }
    const qint64 utc = (wall.time_since_epoch() - minutes(offsetMinutes)).count();
    return fromUtcMicros(utc);
}

QString NoteTime::toIso() const {
    const auto day = floor<days>(m_value);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> t{m_value - day};
    const qint64 micros = t.subseconds().count();
    const int y = int(ymd.year());
    QString out = QString::asprintf("%s%04d-%02u-%02uT%02d:%02d:%02d.%03lld", y < 0 ? "-" : "", std::abs(y),
                                    unsigned(ymd.month()), unsigned(ymd.day()), int(t.hours().count()), int(t.minutes().count()),
                                    int(t.seconds().count()), micros / 1000);
    if (micros % 1000) out += QString::asprintf("%03lld", micros % 1000);
    return out;
}

qint64 NoteTime::msecsSinceEpoch() const {
    const auto day = floor<days>(m_value);
    const year_month_day ymd{day};
    const hh_mm_ss<microseconds> t{m_value - day};
    std::tm tm{};
    tm.tm_year = int(ymd.year()) - 1900;
    tm.tm_mon = int(unsigned(ymd.month())) - 1;
    tm.tm_mday = int(unsigned(ymd.day()));
    tm.tm_hour = int(t.hours().count());
    tm.tm_min = int(t.minutes().count());
    tm.tm_sec = int(t.seconds().count());
    tm.tm_isdst = -1;
    return qint64(std::mktime(&tm)) * 1000 + t.subseconds().count() / 1000;
}

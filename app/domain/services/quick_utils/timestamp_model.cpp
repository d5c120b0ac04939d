#include "domain/services/quick_utils/timestamp_model.h"

#include <QRegularExpression>

#include "core/l10n/app_strings.h"

namespace Timestamp {

namespace {

constexpr qint64 kMsPerDay = 86'400'000;

const char *const kTsWeekdays[] = {"Senin", "Selasa", "Rabu", "Kamis", "Jumat", "Sabtu", "Minggu"};
const char *const kTsMonths[] = {"Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
                                 "Juli",    "Agustus",  "September", "Oktober", "November", "Desember"};

qint64 tsFloorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm); month 1..12.
qint64 tsDaysFromCivil(qint64 y, qint64 m, qint64 d) {
    y -= m <= 2;
    const qint64 era = tsFloorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void tsCivilFromDays(qint64 z, qint64 &y, int &m, int &d) {
    z += 719468;
    const qint64 era = tsFloorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

// A part of the date field as Dart's int.parse reads it: optional sign and decimal digits
// (or 0x hex), bounded so that the arithmetic below cannot overflow.
std::optional<qint64> tsDatePart(const QString &part) {
    const std::optional<qint64> n = readUnixNumber(part);
    if (!n || part.trimmed() != part) return std::nullopt;
    // Far beyond any date within the limit, yet safe to multiply by a day in milliseconds.
    constexpr qint64 kBound = 1'000'000'000'000LL;
    if (*n > kBound || *n < -kBound) return std::nullopt;
    return n;
}

} // namespace

QString pad(qint64 n, int width) {
    if (n < 0) return QStringLiteral("-") + QString::number(-n).rightJustified(width, QLatin1Char('0'));
    return QString::number(n).rightJustified(width, QLatin1Char('0'));
}

std::optional<qint64> readUnixNumber(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('+') || t[0] == QLatin1Char('-')) {
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    int base = 10;
    if (t.size() - i > 2 && t[i] == QLatin1Char('0') && (t[i + 1] == QLatin1Char('x') || t[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    if (i >= t.size()) return std::nullopt;
    // Accumulate as a negative number so that the 64-bit minimum is reachable.
    qint64 acc = 0;
    const qint64 limit = std::numeric_limits<qint64>::min();
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        if (digit < 0 || digit >= base) return std::nullopt;
        if (acc < (limit + digit) / base) return std::nullopt;
        acc = acc * base - digit;
    }
    if (negative) return acc;
    if (acc == limit) return std::nullopt;
    return -acc;
}

std::optional<qint64> instantOf(const QString &unixText, bool millis) {
    const std::optional<qint64> n = readUnixNumber(unixText);
    if (!n) return std::nullopt;
    qint64 ms = *n;
    if (!millis && __builtin_mul_overflow(*n, qint64(1000), &ms)) return std::nullopt;
    if (ms > kMaxInstantMs || ms < -kMaxInstantMs) return std::nullopt;
    return ms;
}

std::optional<qint64> readDate(const QString &text, int offsetMinutes) {
    static const QRegularExpression separators(QStringLiteral("[\\s\\-:T]"));
    const QStringList parts = text.trimmed().split(separators);
    if (parts.size() < 3) return std::nullopt;
    qint64 f[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 6 && i < parts.size(); ++i) {
        const std::optional<qint64> v = tsDatePart(parts[i]);
        if (!v) return std::nullopt;
        f[i] = *v;
    }
    // Month overflow carries into the year; the rest is a plain sum of milliseconds.
    const qint64 monthIndex = f[1] - 1;
    const qint64 year = f[0] + tsFloorDiv(monthIndex, 12);
    const qint64 month = monthIndex - tsFloorDiv(monthIndex, 12) * 12 + 1;
    if (year > 1'000'000 || year < -1'000'000) return std::nullopt;
    const qint64 days = tsDaysFromCivil(year, month, 1) + (f[2] - 1);
    if (days > 200'000'000 || days < -200'000'000) return std::nullopt;
    const long double ms = (long double)days * kMsPerDay + (long double)f[3] * 3'600'000 + (long double)f[4] * 60'000 +
                           (long double)f[5] * 1000 - (long double)offsetMinutes * 60'000;
    if (ms > (long double)kMaxInstantMs || ms < -(long double)kMaxInstantMs) return std::nullopt;
    return days * kMsPerDay + f[3] * 3'600'000 + f[4] * 60'000 + f[5] * 1000 - qint64(offsetMinutes) * 60'000;
}

QString unixText(qint64 instantMs, bool millis) {
    return QString::number(millis ? instantMs : tsFloorDiv(instantMs, 1000));
}

Civil civilOf(qint64 ms) {
    const qint64 days = tsFloorDiv(ms, kMsPerDay);
    const qint64 rest = ms - days * kMsPerDay;
    Civil c{};
    tsCivilFromDays(days, c.year, c.month, c.day);
    c.hour = int(rest / 3'600'000);
    c.minute = int(rest / 60'000 % 60);
    c.second = int(rest / 1000 % 60);
    c.millisecond = int(rest % 1000);
    // 1970-01-01 was a Thursday (index 3).
    c.weekday = int((days % 7 + 7 + 3) % 7);
    return c;
}

QString yearText(qint64 year) { return pad(year, 4); }

namespace {
QString tsIsoWall(const Civil &c) {
    return yearText(c.year) + QLatin1Char('-') + pad(c.month) + QLatin1Char('-') + pad(c.day) + QLatin1Char('T') +
           pad(c.hour) + QLatin1Char(':') + pad(c.minute) + QLatin1Char(':') + pad(c.second);
}
} // namespace

QString dateFieldText(qint64 instantMs, int offsetMinutes) {
    const Civil c = civilOf(instantMs + qint64(offsetMinutes) * 60'000);
    return yearText(c.year) + QLatin1Char('-') + pad(c.month) + QLatin1Char('-') + pad(c.day) + QLatin1Char(' ') +
           pad(c.hour) + QLatin1Char(':') + pad(c.minute) + QLatin1Char(':') + pad(c.second);
}

QList<Format> allFormats(qint64 instantMs, int zoneIndex, qint64 nowMs) {
    const Zone &zone = kZones[size_t(qBound(0, zoneIndex, int(kZones.size()) - 1))];
    const Civil wall = civilOf(instantMs + qint64(zone.offsetMinutes) * 60'000);
    const Civil utc = civilOf(instantMs);
    const int off = std::abs(zone.offsetMinutes);
    const QString offset = QString(zone.offsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) + pad(off / 60) +
                           QLatin1Char(':') + pad(off % 60);
    return {
        {QStringLiteral("Unix (seconds)"), QString::number(instantMs / 1000)},
        {QStringLiteral("Unix (ms)"), QString::number(instantMs)},
        {QStringLiteral("ISO 8601"), tsIsoWall(wall) + offset},
        {QStringLiteral("UTC"), tsIsoWall(utc) + QLatin1Char('Z')},
        {tr_("qu_ts_local_date"), QString::fromLatin1(kTsWeekdays[wall.weekday]) + QStringLiteral(", ") +
                                      QString::number(wall.day) + QLatin1Char(' ') +
                                      QString::fromLatin1(kTsMonths[wall.month - 1]) + QLatin1Char(' ') +
                                      QString::number(wall.year)},
        {tr_("qu_ts_short_format"),
         pad(wall.day) + QLatin1Char('/') + pad(wall.month) + QLatin1Char('/') + QString::number(wall.year)},
        {tr_("qu_ts_local_time"), pad(wall.hour) + QLatin1Char(':') + pad(wall.minute) + QLatin1Char(':') +
                                      pad(wall.second) + QLatin1Char(' ') + QString::fromLatin1(zone.label)},
        {QStringLiteral("Relative"), relative(instantMs, nowMs)},
    };
}

QString relative(qint64 instantMs, qint64 nowMs) {
    // Both lie within the limit, so the difference fits.
    const qint64 d = nowMs - instantMs;
    const qint64 m = d < 0 ? -d : d;
    qint64 unitMs = 1000;
    const char *unit = "qu_rel_seconds";
    if (m >= kMsPerDay) {
        unitMs = kMsPerDay;
        unit = "qu_rel_days";
    } else if (m >= 3'600'000) {
        unitMs = 3'600'000;
        unit = "qu_rel_hours";
    } else if (m >= 60'000) {
        unitMs = 60'000;
        unit = "qu_rel_minutes";
    }
    // Halves away from zero on a magnitude: add half a unit and truncate.
    const qint64 count = (m + unitMs / 2) / unitMs;
    const QString n = QString::number(count);
    if (d >= 0) return n + QLatin1Char(' ') + tr_(unit) + QLatin1Char(' ') + tr_("qu_rel_ago");
    return tr_("qu_rel_in") + QLatin1Char(' ') + n + QLatin1Char(' ') + tr_(unit);
}

} // namespace Timestamp

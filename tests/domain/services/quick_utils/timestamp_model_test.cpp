#include <gtest/gtest.h>

#include <QRandomGenerator>

#include "core/l10n/app_strings.h"
#include "domain/services/quick_utils/timestamp_model.h"
#include "support/python_oracle.h"
#include "support/qt_printers.h"

namespace timestamp_model_test {

using namespace Timestamp;

// Python's datetime with fixed offsets builds the same eight texts (the Indonesian names put in
// by index) for random instants in every zone.
TEST(TimestampFormats, AgreeWithPythonDatetime) {
    AppStrings::setLanguage(QStringLiteral("en"));
    QRandomGenerator rng(20240101);
    const qint64 now = 1'700'000'000'000;
    QByteArray input;
    QList<QPair<qint64, int>> cases;
    for (int i = 0; i < 300; ++i) {
        // Years 1 to 9998, so Python's datetime holds them in every zone.
        const qint64 ms = qint64(rng.bounded(Q_INT64_C(315'000'000'000'000))) - Q_INT64_C(62'000'000'000'000);
        const int zone = i % int(kZones.size());
        cases.append({ms, zone});
        input += QByteArray::number(ms) + ' ' + QByteArray::number(kZones[size_t(zone)].offsetMinutes) + '\n';
    }
    const auto out = testpy::runPython(QStringLiteral(
                                           "import sys, datetime as dt\n"
                                           "W=['Senin','Selasa','Rabu','Kamis','Jumat','Sabtu','Minggu']\n"
                                           "M=['Januari','Februari','Maret','April','Mei','Juni','Juli','Agustus','September','Oktober','November','Desember']\n"
                                           "for line in sys.stdin.read().split('\\n'):\n"
                                           "    if not line: continue\n"
                                           "    ms, off = map(int, line.split())\n"
                                           "    tz = dt.timezone(dt.timedelta(minutes=off))\n"
                                           "    t = dt.datetime(1970,1,1,tzinfo=dt.timezone.utc) + dt.timedelta(milliseconds=ms)\n"
                                           "    w = t.astimezone(tz); u = t.astimezone(dt.timezone.utc)\n"
                                           "    o = '%s%02d:%02d' % ('-' if off < 0 else '+', abs(off)//60, abs(off)%60)\n"
                                           "    print('|'.join([w.strftime('%Y-%m-%dT%H:%M:%S').rjust(19,'0') + o, u.strftime('%Y-%m-%dT%H:%M:%S').rjust(19,'0') + 'Z',\n"
                                           "        '%s, %d %s %d' % (W[w.weekday()], w.day, M[w.month-1], w.year), '%02d/%02d/%d' % (w.day, w.month, w.year),\n"
                                           "        '%02d:%02d:%02d' % (w.hour, w.minute, w.second), w.strftime('%Y-%m-%d %H:%M:%S').rjust(19,'0')]))\n"),
                                       input);
    if (!out) GTEST_SKIP() << "python3 is not installed";
    const QList<QByteArray> lines = out->split('\n');
    ASSERT_GE(lines.size(), cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        const QStringList want = QString::fromUtf8(lines[i]).split(QLatin1Char('|'));
        const auto [ms, zone] = cases[i];
        const QList<Format> f = allFormats(ms, zone, now);
        ASSERT_EQ(f.size(), 8);
        EXPECT_EQ(f[0].value, QString::number(ms / 1000));
        EXPECT_EQ(f[1].value, QString::number(ms));
        EXPECT_EQ(f[2].value, want[0]) << ms;
        EXPECT_EQ(f[3].value, want[1]);
        EXPECT_EQ(f[4].value, want[2]);
        EXPECT_EQ(f[5].value, want[3]);
        EXPECT_EQ(f[6].value, want[4] + QLatin1Char(' ') + QLatin1String(kZones[size_t(zone)].label));
        EXPECT_EQ(dateFieldText(ms, kZones[size_t(zone)].offsetMinutes), want[5]);
        // The date field's text reads back to the same whole second.
        EXPECT_EQ(readDate(want[5], kZones[size_t(zone)].offsetMinutes), ms - (((ms % 1000) + 1000) % 1000));
    }
}

TEST(TimestampReaders, DateTable) {
    const int wib = kZones[0].offsetMinutes;
    struct Case {
        const char *text;
        std::optional<qint64> wantUtcMs; // for UTC (zone 3)
    };
    const qint64 jan1 = 1'704'067'200'000; // 2024-01-01T00:00:00Z
    const QList<Case> cases = {
        {"2024-01-01", jan1},
        {"2024-01-01 00:00:00", jan1},
        {"  2024-01-01T01:02:03  ", jan1 + 3'723'000},
        {"2024-01-01 01", jan1 + 3'600'000},
        {"2024-01-01T", std::nullopt},          // an empty part
        {"2024--01-01", std::nullopt},          // two separators in a row
        {"2024-01-01 12:30:45.5", std::nullopt}, // fractions
        {"2024-01", std::nullopt},
        {"2024-x-01", std::nullopt},
        {"2023-13-01", jan1},                   // month 13 is January of the next year
        {"2023-12-32", jan1},                   // day 32 carries into the next month
        {"2023-12-31 24:00:00", jan1},          // hour 24 is the next midnight
        {"2024-01-01 00:00:00 junk trailing", jan1}, // parts after the sixth are ignored
        {"0x7E8-1-1", jan1},
        {"10000-01-01", 253'402'300'800'000},
        {"-1-01-01", std::nullopt},             // "-" separates, so no negative year can be typed
        {"999999999-01-01", std::nullopt},      // beyond the limit
    };
    for (const Case &c : cases) EXPECT_EQ(readDate(QString::fromLatin1(c.text), 0), c.wantUtcMs) << c.text;
    // The zone's offset is taken off: midnight in WIB is 17:00 the day before in UTC.
    EXPECT_EQ(readDate(QStringLiteral("2024-01-01"), wib), jan1 - 7 * 3'600'000);
}

TEST(TimestampReaders, UnixFieldAndLimits) {
    struct Case {
        const char *text;
        bool millis;
        std::optional<qint64> want;
    };
    const QList<Case> cases = {
        {"1700000000", false, 1'700'000'000'000},
        {" 1700000000 ", false, 1'700'000'000'000},
        {"+5", false, 5000},
        {"-1500", true, -1500},
        {"0x10", false, 16'000},
        {"0X1f", true, 31},
        {"0x", false, std::nullopt},
        {"12a", false, std::nullopt},
        {"", false, std::nullopt},
        {"1.5", false, std::nullopt},
        {"9223372036854775807", false, std::nullopt}, // × 1,000 overflows
        {"9223372036854775807", true, std::nullopt},  // beyond ±8.64e15 ms
        {"9223372036854775808", true, std::nullopt},  // beyond 64 bits
        {"-9223372036854775808", true, std::nullopt},
        {"8640000000000000", true, 8'640'000'000'000'000},
        {"8640000000000001", true, std::nullopt},
        {"-8640000000000", false, -8'640'000'000'000'000},
    };
    for (const Case &c : cases) EXPECT_EQ(instantOf(QString::fromLatin1(c.text), c.millis), c.want) << c.text;
    EXPECT_EQ(readUnixNumber(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // Seconds read as milliseconds land in January 1970.
    EXPECT_EQ(dateFieldText(*instantOf(QStringLiteral("1700000000"), true), 0), "1970-01-20 16:13:20");
    // Whole seconds are floored; the first format truncates toward zero.
    EXPECT_EQ(unixText(-1500, false), "-2");
    EXPECT_EQ(allFormats(-1500, 3, 0)[0].value, "-1");
    // Years outside 0..9999 are written in full.
    EXPECT_EQ(dateFieldText(253'402'300'800'000, 0), "10000-01-01 00:00:00");
    EXPECT_EQ(dateFieldText(-62'198'755'200'000, 0), "-0001-01-01 00:00:00");
    EXPECT_EQ(allFormats(kMaxInstantMs, 3, 0)[3].value, "275760-09-13T00:00:00Z");
}

TEST(TimestampFormats, ZoneEndingsAndRelative) {
    AppStrings::setLanguage(QStringLiteral("en"));
    EXPECT_TRUE(allFormats(0, 7, 0)[2].value.endsWith("+05:30"));
    EXPECT_TRUE(allFormats(0, 4, 0)[2].value.endsWith("-05:00"));
    EXPECT_TRUE(allFormats(0, 3, 0)[2].value.endsWith("+00:00"));
    struct Case {
        qint64 distance; // now minus the instant
        const char *want;
    };
    const QList<Case> cases = {
        {0, "0 seconds ago"},
        {499, "0 seconds ago"},
        {500, "1 seconds ago"},
        {59'500, "60 seconds ago"},
        {60'000, "1 minutes ago"},
        {90'000, "2 minutes ago"},         // a half rounds away from zero
        {3'600'000, "1 hours ago"},
        {86'399'999, "24 hours ago"},
        {86'400'000, "1 days ago"},
        {-59'500, "in 60 seconds"},
        {-90'000, "in 2 minutes"},
        {-3 * 86'400'000LL, "in 3 days"},
        {2 * kMaxInstantMs, "200000000 days ago"},
    };
    const qint64 now = kMaxInstantMs;
    for (const Case &c : cases) EXPECT_EQ(relative(now - c.distance, now), c.want) << c.distance;
    AppStrings::setLanguage(QStringLiteral("id"));
    EXPECT_EQ(relative(0, 60'000), "1 menit yang lalu");
    EXPECT_EQ(relative(60'000, 0), "dalam 1 menit");
    EXPECT_EQ(allFormats(0, 0, 0)[4].label, "Tanggal Lokal (ID)");
    AppStrings::setLanguage(QStringLiteral("en"));
    EXPECT_EQ(allFormats(0, 0, 0)[4].value, "Kamis, 1 Januari 1970");
    EXPECT_EQ(allFormats(0, 5, 0)[5].value, "31/12/1969");
    EXPECT_EQ(allFormats(0, 7, 0)[6].value, "05:30:00 IST (UTC+5:30)");
}

} // namespace timestamp_model_test

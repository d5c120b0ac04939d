#include "domain/services/usage/usage_stats.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "platform/preferences.h"
#include "support/test_env.h"

namespace usage_stats_test {

namespace {

class UsageStatsTest : public testenv::PreferencesTest {
protected:
    QDateTime now = QDateTime(QDate(2026, 3, 7), QTime(10, 0));
    UsageStats stats{[this] { return now; }};

    std::optional<QString> stored() { return Preferences::instance().getString("usage_stats_v1"); }
    void store(const QString &text) { Preferences::instance().setString("usage_stats_v1", text); }
    UsageStats loadedFrom(const QString &text) {
        store(text);
        UsageStats s([this] { return now; });
        s.load();
        return s;
    }
};

TEST_F(UsageStatsTest, CountsOpensAndMinutesPerDayAndStoresThem) {
    stats.recordOpen(0);
    stats.recordOpen(-4);
    stats.recordActive(0);
    EXPECT_EQ(stored(), std::nullopt) << "the home screen is never counted";

    stats.recordOpen(3);
    stats.recordOpen(3);
    stats.recordActive(3);
    stats.recordActive(8);
    EXPECT_EQ(stats.entry("2026-03-07", 3), (UsageCounts{2, 60}));
    ASSERT_TRUE(stored());
    EXPECT_EQ(*stored(), R"({"2026-03-07":{"3":[2,60],"8":[0,60]}})");

    UsageStats reread([this] { return now; });
    reread.load();
    EXPECT_EQ(reread.entry("2026-03-07", 3), (UsageCounts{2, 60}));
    EXPECT_EQ(reread.entry("2026-03-07", 8), (UsageCounts{0, 60}));
}

TEST_F(UsageStatsTest, KeepsOnlyTheNewest45Days) {
    const QDate first(2026, 1, 1);
    for (int i = 0; i < 46; ++i) {
        now = QDateTime(first.addDays(i), QTime(12, 0));
        stats.recordOpen(2);
    }
    const QStringList days = stats.dayKeys();
    ASSERT_EQ(days.size(), 45);
    EXPECT_EQ(days.first(), "2026-01-02");
    EXPECT_EQ(days.last(), "2026-02-15");

    // A stored map is not cut on load, only at the next change.
    Json many = Json::object();
    for (int i = 0; i < 50; ++i) many[UsageStats::dateKey(first.addDays(i)).toStdString()] = {{"4", {1, 60}}};
    UsageStats loaded = loadedFrom(QString::fromStdString(many.dump()));
    EXPECT_EQ(loaded.dayKeys().size(), 50);
    now = QDateTime(first.addDays(50), QTime(9, 0));
    loaded.recordOpen(4);
    EXPECT_EQ(loaded.dayKeys().size(), 45);
    EXPECT_EQ(loaded.dayKeys().first(), "2026-01-07");
}

TEST_F(UsageStatsTest, LoadReadsWhatItCanAndStopsAtTheFirstBadPart) {
    struct Case {
        const char *name;
        QString text;
        QStringList days;
        std::optional<UsageCounts> counts; // of index 3 on 2026-03-01
    };
    const Case cases[] = {
        {"one number", R"({"2026-03-01":{"3":[5]}})", {"2026-03-01"}, UsageCounts{5, 0}},
        {"empty pair", R"({"2026-03-01":{"3":[]}})", {"2026-03-01"}, UsageCounts{0, 0}},
        {"fractions cut", R"({"2026-03-01":{"3":[2.9,61.7]}})", {"2026-03-01"}, UsageCounts{2, 61}},
        {"not json", "{not json", {}, std::nullopt},
        {"empty text", "", {}, std::nullopt},
        {"bad name later", R"({"2026-03-01":{"3":[1,60]},"2026-03-02":{"x":[1,1]}})", {"2026-03-01"}, UsageCounts{1, 60}},
        {"text value later", R"({"2026-03-01":{"3":[1,60]},"2026-03-02":{"3":"many"}})", {"2026-03-01"}, UsageCounts{1, 60}},
    };
    for (const Case &c : cases) {
        UsageStats s = loadedFrom(c.text);
        EXPECT_EQ(s.dayKeys(), c.days) << c.name;
        EXPECT_EQ(s.entry("2026-03-01", 3), c.counts) << c.name;
    }

    // After a failed read the next change replaces the stored text.
    UsageStats broken = loadedFrom("{not json");
    broken.recordOpen(5);
    EXPECT_EQ(stored(), std::optional<QString>(R"({"2026-03-07":{"5":[1,0]}})"));
}

TEST_F(UsageStatsTest, AChangeBeforeTheLoadKeepsTheStoredHistory) {
    store(R"({"2026-03-01":{"2":[1,60]},"2026-03-07":{"3":[4,1260]}})");
    stats.recordOpen(3);
    stats.load();
    EXPECT_EQ(stats.dayKeys(), QStringList({"2026-03-01", "2026-03-07"}));
    EXPECT_EQ(stats.entry("2026-03-07", 3), (UsageCounts{5, 1260}));
    EXPECT_EQ(stored(), std::optional<QString>(R"({"2026-03-01":{"2":[1,60]},"2026-03-07":{"3":[5,1260]}})"));

    store(R"({"2026-03-07":{"3":[9,9]}})");
    stats.load(); // once per run
    EXPECT_EQ(stats.entry("2026-03-07", 3), (UsageCounts{5, 1260}));
}

TEST_F(UsageStatsTest, SummaryOrdersByTimeThenOpensOverThePeriod) {
    stats.recordOpen(5);
    stats.recordActive(5);
    stats.recordActive(5);
    for (int i = 0; i < 3; ++i) stats.recordOpen(8);
    now = now.addDays(-1);
    stats.recordActive(8);
    stats.recordActive(8);
    now = now.addDays(-5);
    stats.recordActive(2);
    now = now.addDays(6);

    const QList<UsageRow> week = stats.summary("week");
    EXPECT_EQ(week, (QList<UsageRow>{{8, 3, 120}, {5, 1, 120}, {2, 0, 60}}));
    EXPECT_EQ(stats.totalOpens("week"), 4);
    EXPECT_EQ(stats.totalSeconds("week"), 300);
    EXPECT_EQ(stats.summary("day"), (QList<UsageRow>{{5, 1, 120}, {8, 3, 0}}));
}

TEST_F(UsageStatsTest, PeriodsCoverOneSevenOrThirtyDays) {
    const std::pair<const char *, int> periods[] = {{"day", 1}, {"week", 7}, {"month", 30}, {"anything", 30}, {"", 30}};
    for (const auto &[period, days] : periods) {
        const QStringList keys = stats.datesFor(period);
        ASSERT_EQ(keys.size(), days) << period;
        EXPECT_EQ(keys.first(), "2026-03-07") << period;
        EXPECT_EQ(keys.last(), UsageStats::dateKey(QDate(2026, 3, 7).addDays(1 - days))) << period;
    }
}

// Days of 23 or 25 hours: stepping back by 24 hours would skip or repeat a date.
TEST_F(UsageStatsTest, PeriodsStepCalendarDaysAcrossDaylightSavingChanges) {
    struct Case {
        const char *zone;
        QDate date;
        QTime time;
        QStringList firstDays;
    };
    const Case cases[] = {
        {"Europe/Berlin", {2026, 3, 30}, {0, 30}, {"2026-03-30", "2026-03-29", "2026-03-28"}},
        {"Europe/Berlin", {2026, 3, 29}, {23, 30}, {"2026-03-29", "2026-03-28", "2026-03-27"}},
        {"Europe/Berlin", {2026, 10, 25}, {23, 30}, {"2026-10-25", "2026-10-24", "2026-10-23"}},
        {"Europe/Berlin", {2026, 10, 26}, {0, 15}, {"2026-10-26", "2026-10-25", "2026-10-24"}},
        {"America/New_York", {2026, 3, 9}, {0, 30}, {"2026-03-09", "2026-03-08", "2026-03-07"}},
        {"America/New_York", {2026, 11, 1}, {23, 30}, {"2026-11-01", "2026-10-31", "2026-10-30"}},
    };
    for (const Case &c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone << " (time zone data missing)";
        now = QDateTime(c.date, c.time, zone);
        const QStringList week = stats.datesFor("week");
        ASSERT_EQ(week.size(), 7);
        EXPECT_EQ(week.mid(0, 3), c.firstDays) << c.zone << " " << c.date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(QSet<QString>(week.begin(), week.end()).size(), 7) << "a date repeated";
        EXPECT_EQ(week.last(), UsageStats::dateKey(c.date.addDays(-6)));
    }

    // One opening on the 25-hour day is counted once in the week that ends that evening.
    now = QDateTime(QDate(2026, 10, 25), QTime(23, 30), QTimeZone("Europe/Berlin"));
    stats.recordOpen(7);
    EXPECT_EQ(stats.totalOpens("week"), 1);
    // And the day after the 23-hour day still sees it.
    now = QDateTime(QDate(2026, 3, 29), QTime(12, 0), QTimeZone("Europe/Berlin"));
    stats.recordOpen(9);
    now = QDateTime(QDate(2026, 3, 30), QTime(0, 30), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(stats.summary("week"), (QList<UsageRow>{{9, 1, 0}}));
}

} // namespace

} // namespace usage_stats_test

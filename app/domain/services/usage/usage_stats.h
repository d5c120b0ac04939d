#pragma once
// How often each tool (by navigation index) was opened and how long it was on screen, per
// local calendar day, for the 45 newest days; kept under "usage_stats_v1".
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct UsageCounts {
    qint64 opens = 0;
    qint64 seconds = 0;
    bool operator==(const UsageCounts &) const = default;
};

struct UsageRow {
    int index = 0;
    qint64 opens = 0;
    qint64 seconds = 0;
    bool operator==(const UsageRow &) const = default;
};

class UsageStats {
public:
    static constexpr int kMaxDays = 45;
    static constexpr int kActiveTickSeconds = 60;

    static UsageStats &instance();

    // `clock` gives the current local time; tests hand in their own.
    explicit UsageStats(std::function<QDateTime()> clock = {});

    // Reads the stored days once per run (at the latest before the first change); a failed
    // read is not retried.
    QFuture<void> load();
    void recordOpen(int index);
    void recordActive(int index);

    // Rows over "day" (today), "week" (7 days) or any other text (30 days), the longest
    // active first, then the most opened.
    QList<UsageRow> summary(const QString &period) const;
    qint64 totalOpens(const QString &period) const;
    qint64 totalSeconds(const QString &period) const;

    // Date keys of the period, today first: calendar days, so a day of 23 or 25 hours
    // (daylight-saving change) is neither skipped nor counted twice.
    QStringList datesFor(const QString &period) const;
    static QString dateKey(const QDate &date);

    QStringList dayKeys() const { return m_days.keys(); }
    std::optional<UsageCounts> entry(const QString &dateKey, int index) const;

private:
    using Day = QMap<int, UsageCounts>;
    void bump(int index, qint64 opens, qint64 seconds);
    void prune();
    void save() const;

    std::function<QDateTime()> m_clock;
    QMap<QString, Day> m_days; // date keys sort in date order
    bool m_loaded = false;
};

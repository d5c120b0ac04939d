#include "domain/services/usage/usage_stats.h"

#include <algorithm>

#include "core/utils/async.h"
#include "core/utils/json.h"
#include "platform/preferences.h"

namespace {
const QString kStatsKey = QStringLiteral("usage_stats_v1");

qint64 wholeNumber(const Json &v) {
    if (v.is_number_integer()) return v.get<qint64>();
    if (v.is_number_float()) return qint64(v.get<double>()); // fractions are cut off
    throw std::runtime_error("not a number");
}
} // namespace

UsageStats &UsageStats::instance() {
    static UsageStats stats;
    return stats;
}

UsageStats::UsageStats(std::function<QDateTime()> clock) : m_clock(std::move(clock)) {
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTime(); };
}

QString UsageStats::dateKey(const QDate &date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

QFuture<void> UsageStats::load() {
    if (m_loaded) return async::ready();
    m_loaded = true;
    const QString text = Preferences::instance().getString(kStatsKey).value_or(QString());
    if (text.isEmpty()) return async::ready();
    try {
        const Json root = Json::parse(text.toStdString());
        if (!root.is_object()) return async::ready();
        for (const auto &[dateKey, members] : root.items()) {
            if (!members.is_object()) break;
            Day day;
            for (const auto &[name, pair] : members.items()) {
                bool ok = false;
                const int index = QString::fromStdString(name).toInt(&ok, 10);
                if (!ok || !pair.is_array()) throw std::runtime_error("bad member");
                UsageCounts counts;
                if (pair.size() > 0) counts.opens = wholeNumber(pair[0]);
                if (pair.size() > 1) counts.seconds = wholeNumber(pair[1]);
                day.insert(index, counts);
            }
            m_days.insert(QString::fromStdString(dateKey), day);
        }
    } catch (const std::exception &) {
        // What was read before the bad part stays; the next change rewrites the whole map.
    }
    return async::ready();
}

void UsageStats::recordOpen(int index) { bump(index, 1, 0); }

void UsageStats::recordActive(int index) { bump(index, 0, kActiveTickSeconds); }

void UsageStats::bump(int index, qint64 opens, qint64 seconds) {
    if (index <= 0) return;
    // Every change saves the whole map: read the stored days first, or a change made before
    // the load would replace the stored history with this one day.
    if (!m_loaded) load();
    UsageCounts &c = m_days[dateKey(m_clock().date())][index];
    c.opens += opens;
    c.seconds += seconds;
    prune();
    save();
}

void UsageStats::prune() {
    while (m_days.size() > kMaxDays) m_days.erase(m_days.begin());
}

void UsageStats::save() const {
    Json root = Json::object();
    for (auto d = m_days.cbegin(); d != m_days.cend(); ++d) {
        Json day = Json::object();
        for (auto i = d.value().cbegin(); i != d.value().cend(); ++i)
            day[std::to_string(i.key())] = Json::array({i.value().opens, i.value().seconds});
        root[d.key().toStdString()] = std::move(day);
    }
    Preferences::instance().setString(kStatsKey, QString::fromStdString(root.dump()));
}

QStringList UsageStats::datesFor(const QString &period) const {
    const int n = period == QLatin1String("day") ? 1 : period == QLatin1String("week") ? 7 : 30;
    const QDate today = m_clock().date();
    QStringList keys;
    keys.reserve(n);
    for (int i = 0; i < n; ++i) keys << dateKey(today.addDays(-i));
    return keys;
}

QList<UsageRow> UsageStats::summary(const QString &period) const {
    QMap<int, UsageCounts> totals;
    for (const QString &key : datesFor(period)) {
        auto d = m_days.constFind(key);
        if (d == m_days.constEnd()) continue;
        for (auto i = d->cbegin(); i != d->cend(); ++i) {
            totals[i.key()].opens += i.value().opens;
            totals[i.key()].seconds += i.value().seconds;
        }
    }
    QList<UsageRow> rows;
    for (auto i = totals.cbegin(); i != totals.cend(); ++i) rows.append({i.key(), i.value().opens, i.value().seconds});
    std::stable_sort(rows.begin(), rows.end(), [](const UsageRow &a, const UsageRow &b) {
        if (a.seconds != b.seconds) return a.seconds > b.seconds;
        return a.opens > b.opens;
    });
    return rows;
}

qint64 UsageStats::totalOpens(const QString &period) const {
    qint64 n = 0;
    for (const UsageRow &r : summary(period)) n += r.opens;
    return n;
}

qint64 UsageStats::totalSeconds(const QString &period) const {
    qint64 n = 0;
    for (const UsageRow &r : summary(period)) n += r.seconds;
    return n;
}

std::optional<UsageCounts> UsageStats::entry(const QString &dateKey, int index) const {
    auto d = m_days.constFind(dateKey);
    if (d == m_days.constEnd()) return std::nullopt;
    auto i = d->constFind(index);
    if (i == d->constEnd()) return std::nullopt;
    return *i;
}

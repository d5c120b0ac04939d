#include "presentation/screens/markdown/markdown_recent_docs.h"

#include <QStringList>

#include "platform/preferences.h"

namespace mdview {
namespace {

const QString kMdRecentSeparator = QStringLiteral("|||");

std::function<QDateTime()> &mdRecentClock() {
    static std::function<QDateTime()> clock;
    return clock;
}

QStringList mdRecentStored() { return Preferences::instance().getStringList(RecentDocsManager::kKey).value_or(QStringList()); }

// Entries whose second part is `path`; entries with fewer than two parts never match.
void mdRecentDrop(QStringList &list, const QString &path) {
    list.removeIf([&](const QString &entry) {
        const QStringList parts = entry.split(kMdRecentSeparator);
        return parts.size() >= 2 && parts[1] == path;
    });
}

} // namespace

QList<RecentDoc> RecentDocsManager::parse(const QStringList &stored) {
    QList<RecentDoc> out;
    for (const QString &entry : stored) {
        const QStringList parts = entry.split(kMdRecentSeparator);
        if (parts.size() < 3) continue;
        out.append({parts[0], parts[1], parts[2]});
    }
    return out;
}

QList<RecentDoc> RecentDocsManager::getRecent() { return parse(mdRecentStored()); }

void RecentDocsManager::addRecent(const QString &title, const QString &path) {
    QStringList list = mdRecentStored();
    const QDateTime now = mdRecentClock() ? mdRecentClock()() : QDateTime::currentDateTime();
    const QString entry = title + kMdRecentSeparator + path + kMdRecentSeparator + now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    mdRecentDrop(list, path);
    list.prepend(entry);
    while (list.size() > kMax) list.removeLast();
    Preferences::instance().setStringList(kKey, list);
}

void RecentDocsManager::removeRecent(const QString &path) {
    QStringList list = mdRecentStored();
    mdRecentDrop(list, path);
    Preferences::instance().setStringList(kKey, list);
}

void RecentDocsManager::setClockForTesting(std::function<QDateTime()> clock) { mdRecentClock() = std::move(clock); }

} // namespace mdview

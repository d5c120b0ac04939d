#pragma once
// The Markdown editor's recent documents under the preference "md_recent_docs": a list of
// "title|||path|||date" texts, newest first, unique by path, at most 15. The date (local, ISO
// 8601 without a zone) is kept and shown nowhere.
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace mdview {

struct RecentDoc {
    QString title;
    QString path;
    QString date;
    bool operator==(const RecentDoc &) const = default;
};

struct RecentDocsManager {
    static inline const QString kKey = QStringLiteral("md_recent_docs");
    static constexpr int kMax = 15;
    // Entries with fewer than three parts are dropped; parts past the third are ignored.
    static QList<RecentDoc> parse(const QStringList &stored);
    static QList<RecentDoc> getRecent();
    static void addRecent(const QString &title, const QString &path);
    static void removeRecent(const QString &path);
    // Tests fix the clock.
    static void setClockForTesting(std::function<QDateTime()> clock);
};

} // namespace mdview

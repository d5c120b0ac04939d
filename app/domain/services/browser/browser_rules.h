#pragma once
// The browser's rules that need no page: what an address-bar input loads, the history list
// and the bookmark star. The screen keeps the lists; these only compute.
#include <QList>
#include <QString>
#include <QStringList>

struct BrowserBookmark {
    QString title;
    QString url;
    bool operator==(const BrowserBookmark &) const = default;
};

namespace BrowserRules {

inline constexpr int kHistoryLimit = 200;

// The two addresses the input falls back on: the home page and the search endpoint
// ("/search" with the key "q" on the same engine).
struct Addresses {
    QString home;
    QString search; // e.g. "https://www.google.com/search"
};

// Blank → home; "http://" or "https://" as typed; a dotted text without a blank → "https://"
// in front; anything else → a search with the text percent-encoded (a blank is %20).
QString normalizeUrl(const QString &input, const Addresses &addresses);

// A new URL goes to the front; one already present stays where it is; above the limit the
// oldest is dropped.
void recordHistory(QStringList &history, const QString &url);

bool isBookmarked(const QList<BrowserBookmark> &bookmarks, const QString &url);
// Removes every bookmark of `url` when there is one, else puts {title, url} in front.
void toggleBookmark(QList<BrowserBookmark> &bookmarks, const QString &title, const QString &url);
void removeBookmarks(QList<BrowserBookmark> &bookmarks, const QString &url);

// The tab that is active after tab `closed` is removed from `countBefore` tabs (more than one):
// the one before it, clamped into the shorter list.
int activeAfterClose(int closed, int countBefore);

// The eight bookmarks a new browser starts with.
QList<BrowserBookmark> defaultBookmarks();

} // namespace BrowserRules

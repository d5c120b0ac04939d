#include "domain/services/browser/browser_rules.h"

#include <QUrl>
#include <algorithm>

namespace BrowserRules {

QString normalizeUrl(const QString &input, const Addresses &addresses) {
    const QString text = input.trimmed();
    if (text.isEmpty()) return addresses.home;
    if (text.startsWith(QLatin1String("http://")) || text.startsWith(QLatin1String("https://"))) return text;
    if (!text.contains(u' ') && text.contains(u'.')) return QStringLiteral("https://") + text;
    // As a URI component: everything but the unreserved marks is encoded, a blank as %20.
    const QByteArray query = QUrl::toPercentEncoding(text, "!'()*-._~");
    return addresses.search + QStringLiteral("?q=") + QString::fromLatin1(query);
}

void recordHistory(QStringList &history, const QString &url) {
    if (history.contains(url)) return;
    history.prepend(url);
    while (history.size() > kHistoryLimit) history.removeLast();
}

bool isBookmarked(const QList<BrowserBookmark> &bookmarks, const QString &url) {
    return std::any_of(bookmarks.cbegin(), bookmarks.cend(), [&](const BrowserBookmark &b) { return b.url == url; });
}

void removeBookmarks(QList<BrowserBookmark> &bookmarks, const QString &url) {
    bookmarks.removeIf([&](const BrowserBookmark &b) { return b.url == url; });
}

void toggleBookmark(QList<BrowserBookmark> &bookmarks, const QString &title, const QString &url) {
    if (isBookmarked(bookmarks, url)) return removeBookmarks(bookmarks, url);
    bookmarks.prepend({title, url});
}

int activeAfterClose(int closed, int countBefore) {
    const int remaining = countBefore - 1;
    if (remaining <= 0) return 0;
    return std::clamp(closed - 1, 0, remaining - 1);
}

QList<BrowserBookmark> defaultBookmarks() {
    return {
        {QStringLiteral("Google"), QStringLiteral("https://www.google.com")},
        {QStringLiteral("GitHub"), QStringLiteral("https://github.com")},
        {QStringLiteral("Stack Overflow"), QStringLiteral("https://stackoverflow.com")},
        {QStringLiteral("MDN Docs"), QStringLiteral("https://developer.mozilla.org")},
        {QStringLiteral("DevDocs"), QStringLiteral("https://devdocs.io")},
        {QStringLiteral("npm"), QStringLiteral("https://www.npmjs.com")},
        {QStringLiteral("pub.dev"), QStringLiteral("https://pub.dev")},
        {QStringLiteral("Docker Hub"), QStringLiteral("https://hub.docker.com")},
    };
}

} // namespace BrowserRules

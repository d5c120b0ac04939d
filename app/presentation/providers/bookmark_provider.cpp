#include "presentation/providers/bookmark_provider.h"

#include <QUuid>

#include "core/utils/restore_scope.h"
#include "domain/models/iso_date_time.h"

BookmarkProvider::BookmarkProvider()
    : m_store(
          {.key = QStringLiteral("saved_bookmarks"), .storeName = QStringLiteral("BookmarkProvider"), .keepGoodElements = true},
          [](const QueryBookmark &b) { return b.toJson(); }, &QueryBookmark::fromJson) {
    load();
}

BookmarkProvider::~BookmarkProvider() = default;

QFuture<void> BookmarkProvider::load() {
    if (m_loadStarted) return m_gate.whenOpen();
    m_loadStarted = true;
    m_store.load().then(this, [this](const StoredListLoad<QueryBookmark> &loaded) {
        m_bookmarks = loaded.items;
        m_loaded = true;
        // Nothing stored: the list stays empty and nobody is told.
        if (loaded.state != StoredListState::Absent) notifyListeners();
        m_gate.open();
    });
    return m_gate.whenOpen();
}

QFuture<void> BookmarkProvider::notifyThenSave() {
    notifyListeners();
    return m_store.save(m_bookmarks);
}

QFuture<void> BookmarkProvider::add(const QString &title, const QString &sql) {
    return m_gate.run<void>(this, [this, title, sql] {
        m_bookmarks.prepend(QueryBookmark(QUuid::createUuid().toString(QUuid::WithoutBraces), title, sql,
                                          isoTime::format(QDateTime::currentDateTime())));
        return notifyThenSave();
    });
}

QFuture<void> BookmarkProvider::remove(const QString &id) {
    const bool byUser = !RestoreScope::instance().active();
    return m_gate.run<void>(this, [this, id, byUser] {
        const bool removed = m_bookmarks.removeIf([&](const auto &b) { return b.id == id; }) > 0;
        if (removed && byUser && !RestoreScope::instance().active()) Q_EMIT removedByUser({id});
        return notifyThenSave();
    });
}

QFuture<void> BookmarkProvider::restoreAll(QList<QueryBookmark> bookmarks) {
    return m_gate.run<void>(this, [this, bookmarks] {
        m_bookmarks = bookmarks;
        return notifyThenSave();
    });
}

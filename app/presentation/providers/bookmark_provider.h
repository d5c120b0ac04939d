#pragma once
// SQL texts the user saved under a title, newest first, without a limit ("saved_bookmarks",
// one JSON array text).
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/utils/store.h"
#include "domain/models/query_bookmark.h"
#include "domain/services/security/stored_list.h"

class BookmarkProvider : public Store {
    Q_OBJECT
public:
    BookmarkProvider();
    ~BookmarkProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once loaded.
    QFuture<void> load();
    bool isLoaded() const { return m_loaded; }

    QList<QueryBookmark> bookmarks() const { return m_bookmarks; }

    // Each notifies first, then saves; the future finishes when the save has been written.
    QFuture<void> add(const QString &title, const QString &sql);
    QFuture<void> remove(const QString &id);
    QFuture<void> restoreAll(QList<QueryBookmark> bookmarks);

Q_SIGNALS:
    // The ids a removal of the user's took out (sync sends them as deletions). Not sent for
    // loads, trims, restores and replaces, nor while a backup restore runs (RestoreScope).
    void removedByUser(const QStringList &ids);

private:
    QFuture<void> notifyThenSave();

    QList<QueryBookmark> m_bookmarks;
    bool m_loaded = false;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<QueryBookmark> m_store;
};

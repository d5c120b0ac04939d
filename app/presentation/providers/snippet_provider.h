#pragma once
// The user's SQL and SSH snippets ("saved_snippets", one JSON text per snippet), newest change
// first. An empty library is filled with the sixteen built-ins at every load.
//
// Readers: the snippet screens, the home shell's count, the SQL editor's snippet panel, and the
// backup file and cloud sync, which read snippets() and write back through restoreAll().
// Every change runs in the order: the list in memory, the whole list written, then changed().
// A failed write fails the operation's future after the change in memory and skips the
// notification. Changes asked for before the load has finished wait for it, so neither the
// stored library is overwritten by an early change nor an early change by the load. A stored
// element that cannot be read is skipped (and the whole stored value kept under
// "saved_snippets_unreadable_backup"); the load never fails.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/utils/store.h"
#include "domain/models/snippet.h"
#include "domain/services/security/stored_list.h"

class SnippetProvider : public Store {
    Q_OBJECT
public:
    SnippetProvider();
    ~SnippetProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once the load
    // has notified.
    QFuture<void> load();
    bool isLoaded() const { return m_loaded; }

    QList<Snippet> snippets() const { return m_snippets; }

    // A new snippet (new id, both times now, no built-in key) in front.
    QFuture<void> add(const QString &title, const QString &code, const QString &description, SnippetCategory category,
                      SnippetType snippetType, const QStringList &tags);
    // Stamps updatedAt and puts the snippet in place of the first one with its id, then sorts.
    // An id the library does not hold changes, writes and tells nothing.
    QFuture<void> update(Snippet snippet);
    // Removes every snippet with the id; writes and notifies also when none matched.
    QFuture<void> remove(const QString &id);
    // The list as it comes (no merge, duplicates kept), sorted newest first.
    QFuture<void> restoreAll(QList<Snippet> snippets);

    // Store order; every snippet whose title, description, code or a tag contains the query
    // (lower-cased, blanks kept). A query of blanks only gives snippets().
    QList<Snippet> search(const QString &query) const;
    // Whether search() keeps the snippet for a query that is not blank.
    static bool matches(const Snippet &snippet, const QString &query);

    // The sixteen built-ins, sharing the time `now`, each with a new id.
    static QList<Snippet> buildDefaults(const QDateTime &now);

Q_SIGNALS:
    // The ids a removal of the user's took out (sync sends them as deletions). Not sent for
    // loads, trims, restores and replaces, nor while a backup restore runs (RestoreScope).
    void removedByUser(const QStringList &ids);

private:
    void loaded(const StoredListLoad<Snippet> &result);
    QFuture<void> saveThenNotify();
    static void sortNewestFirst(QList<Snippet> &list);

    QList<Snippet> m_snippets;
    bool m_loaded = false;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<Snippet> m_store;
};

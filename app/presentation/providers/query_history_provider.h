#pragma once
// The log of executed SQL, newest first, at most 200 entries ("query_history", one JSON text
// per entry). Running the same text twice in a row logs it once.
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QStringList>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/query_history.h"
#include "domain/services/security/stored_list.h"

class QueryHistoryProvider : public Store {
    Q_OBJECT
public:
    static constexpr int kLimit = 200;

    QueryHistoryProvider();
    ~QueryHistoryProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once loaded.
    QFuture<void> load();
    bool isLoaded() const { return m_loaded; }

    QList<QueryHistory> history() const { return m_history; }

    QFuture<void> add(const QString &query, const QString &schema, bool success, int durationMs,
                      std::optional<QString> errorMsg = std::nullopt, int rowsAffected = 0);
    // Cloud sync: the list replaces the history (sorted newest first, cut to the limit).
    QFuture<void> replaceAll(QList<QueryHistory> entries);
    // Backup restore: entries with ids not yet present are added, then sorted and cut.
    QFuture<void> restoreAll(const QList<QueryHistory> &entries);
    QFuture<void> clearAll();

Q_SIGNALS:
    // The ids a removal of the user's took out (sync sends them as deletions). Not sent for
    // loads, trims, restores and replaces, nor while a backup restore runs (RestoreScope).
    void removedByUser(const QStringList &ids);

private:
    QFuture<void> saveThenNotify();
    void sortAndCut();

    QList<QueryHistory> m_history;
    bool m_loaded = false;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<QueryHistory> m_store;
};

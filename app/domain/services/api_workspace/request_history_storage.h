#pragma once
// The request history under "wrenfold_request_history": one JSON array text of
// RequestHistoryEntry maps, newest first, at most 50 after each add, each response body bounded
// (RequestHistoryEntry::boundResponse) so the entry stays small whatever the answer was.
//
// Nothing is held between calls: every operation reads the entry afresh. When anything of the
// stored text does not read (not JSON, not an array, one entry unreadable) the history loads
// as empty and the next add() stores only the new entry; the unreadable text is first kept
// under "wrenfold_request_history_unreadable_backup". Changes run one after another in the
// order they were asked for, so two responses arriving together are both recorded.
#include <QFuture>
#include <QList>

#include "domain/models/request_history_entry.h"

class RequestHistoryStorage {
public:
    static constexpr int kLimit = 50;

    // Entries stored with a longer body than the bound are cut and written back, once.
    static QFuture<QList<RequestHistoryEntry>> load();
    // Bounds the body, inserts at the front and keeps the first 50.
    static QFuture<void> add(RequestHistoryEntry entry);
    // Removes the entry.
    static QFuture<void> clear();
};

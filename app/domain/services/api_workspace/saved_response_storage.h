#pragma once
// The saved example responses under "rest_saved_responses": a preference string list, one
// compact JSON object text per SavedResponse, newest first, at most 50 after each add.
//
// Nothing is held between calls: every operation reads the entry afresh. A text that does not
// read as a SavedResponse is skipped by load() and so disappears at the next add() or
// remove() (the whole stored value is first kept under "rest_saved_responses_unreadable_backup").
// Changes run one after another in the order they were asked for, so two saves started
// together both land. Errors of the preference store reach the caller.
#include <QFuture>
#include <QList>
#include <QString>

#include "domain/models/saved_response.h"

class SavedResponseStorage {
public:
    static constexpr int kLimit = 50;

    static QFuture<QList<SavedResponse>> load();
    // Replaces what is stored by the list, in its order.
    static QFuture<void> save(QList<SavedResponse> responses);
    // Inserts at the front and keeps the first 50.
    static QFuture<void> add(SavedResponse response);
    // Removes every entry with the id (rewrites the list also when nothing matched).
    static QFuture<void> remove(QString id);
};

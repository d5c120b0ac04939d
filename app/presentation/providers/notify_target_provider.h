#pragma once
// The notification targets, in the order they were added, saved under "notify_targets_v1" as a
// list of texts: each target's JSON text protected by SecureStore by itself.
//
// Loading (started by the constructor) reveals and decodes every element; the first one that
// fails leaves the list empty for this run, and the stored texts are kept under key +
// "_unreadable_backup" before any save can replace them (StoredList). A list that loaded with a
// plain element is saved back at once, protected. Listeners are told at the end of every load.
//
// add, update and remove change the list at once, save it and then notify, also when the
// save fails (the returned future carries that failure). update with an unknown id does nothing.
#include <QFuture>
#include <QList>
#include <QString>

#include "core/utils/store.h"
#include "domain/models/notify_target.h"
#include "domain/services/security/stored_list.h"

class NotifyTargetProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kKey = "notify_targets_v1";

    NotifyTargetProvider();
    ~NotifyTargetProvider() override;

    // A fresh future that finishes once the stored list is in memory.
    QFuture<void> load();
    bool isLoaded() const { return m_gate.isOpen(); }

    QList<NotifyTarget> targets() const { return m_targets; }
    QFuture<void> add(NotifyTarget target);
    QFuture<void> update(NotifyTarget target);
    QFuture<void> remove(const QString &id);
    // Enabled targets that want success events (true) or failure events (false), in order.
    QList<NotifyTarget> firingFor(bool success) const;

private:
    QFuture<void> _save();
    QFuture<void> savedThenNotified();

    QList<NotifyTarget> m_targets;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<NotifyTarget> m_store;
};

#pragma once
// The storage accounts, one JSON array under "s3_profiles_v1", always protected whole by
// SecureStore (the list holds secret access keys); only this store reads and writes it.
//
// Loading (started by the constructor) goes through StoredList: a stored list that cannot be
// revealed or decoded loads nothing, is copied under "s3_profiles_v1_unreadable_backup" before
// any save, and is logged once; a list found in plain text is saved again protected. Listeners
// are notified once when loading ends, in every case.
//
// add, update and remove finish after the write. Where SecureStore cannot protect, nothing is
// written and the change fails with os_profiles_not_protected (the change stays in memory for
// the run and listeners are notified). Changes asked for before loading ends wait for it.
#include <QFuture>
#include <QList>
#include <QString>

#include "core/utils/store.h"
#include "domain/models/s3_profile.h"
#include "domain/services/security/stored_list.h"

class S3ProfileProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "s3_profiles_v1";

    S3ProfileProvider();
    ~S3ProfileProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once loaded.
    QFuture<void> load();
    bool isLoaded() const { return m_gate.isOpen(); }

    // A copy, in stored order.
    QList<S3Profile> profiles() const { return m_profiles; }

    QFuture<void> add(S3Profile profile);
    // Replaces the profile with the same id; nothing at all (no save, no notification) when
    // no profile has it.
    QFuture<void> update(S3Profile profile);
    // Removes every profile with that id; saves and notifies also when none had it.
    QFuture<void> remove(const QString &id);

    // Finishes when no save is waiting or being written.
    QFuture<void> whenSaved() { return m_store.whenIdle(); }

private:
    QFuture<void> _save();

    QList<S3Profile> m_profiles;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<S3Profile> m_store;
};

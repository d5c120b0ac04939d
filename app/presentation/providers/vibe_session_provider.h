#pragma once
// The saved vibe sessions ("vibe_session_profiles", one JSON array text the backup file carries
// as it is). The store owns the profile objects; screens and live sessions hold them through
// shared pointers, so an edit saved in the form is what the running session reads next.
//
// Every change writes the whole list and then notifies; a write that fails fails the
// operation's future and tells nobody (the list in memory keeps the change). A stored text that
// does not read makes load() fail whole: the list stays as it was, nobody is told, and the text
// is kept under the stored list's backup key before any later save can overwrite it.
#include <QFuture>
#include <QList>
#include <memory>

#include "core/utils/store.h"
#include "domain/models/vibe_session_profile.h"
#include "domain/services/security/stored_list.h"

class VibeSessionProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kKey = "vibe_session_profiles";

    VibeSessionProvider(); // starts load()
    ~VibeSessionProvider() override;

    // Reads the entry again and replaces the list whole (also after a backup restore wrote or
    // cleared it; an absent entry gives none); notifies.
    QFuture<void> load();
    bool isLoaded() const { return m_loaded; }

    // Last use first (none counts as 0), then sortOrder, then the alias lower-cased.
    QList<VibeProfileRef> profiles() const;
    // The stored object of that id, or null.
    VibeProfileRef find(const QString &id) const;

    QFuture<void> add(VibeProfileRef profile);
    // Puts the object in place of the first stored one with its id; nothing for an unknown id.
    QFuture<void> update(VibeProfileRef profile);
    // Saves and notifies also when no profile had the id.
    QFuture<void> remove(const QString &id);
    // One more use, now; nothing for an unknown id.
    QFuture<void> markUsed(const QString &id);

private:
    QFuture<void> saveThenNotify();

    QList<VibeProfileRef> m_profiles;
    bool m_loaded = false;
    LoadGate m_gate;
    StoredList<VibeSessionProfile> m_store;
};

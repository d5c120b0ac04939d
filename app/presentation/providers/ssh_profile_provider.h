#pragma once
// The saved SSH hosts, the tree of groups that files them, and the order the host list is
// shown in. Saved under "ssh_only_profiles" (the whole list protected, never written in the
// clear), "ssh_groups" and "ssh_sort_mode".
//
// Changes asked for before loading has finished are applied once it has. A change notifies
// after its write; when the write fails the change stays in memory, nobody is notified and the
// returned future carries the error. Without a key the host list is not written (never in the
// clear): changes live in memory for the run, listeners are notified and the future fails.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/group_tree.h"
#include "domain/models/ssh_group.h"
#include "domain/models/ssh_profile.h"
#include "domain/services/security/stored_list.h"

class SshProfileProvider : public Store {
    Q_OBJECT
public:
    SshProfileProvider();
    ~SshProfileProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once loaded.
    QFuture<void> load();
    bool isLoaded() const { return m_loaded; }

    // Reading.
    QList<SshProfile> profiles() const; // sorted by sortMode
    const QList<SshGroup> &sshGroups() const { return m_groups; }
    SshSortMode sortMode() const { return m_sortMode; }
    QList<SshGroup> rootGroups() const;
    QList<SshGroup> childGroups(const QString &groupId) const;
    QList<SshProfile> profilesInGroup(const QString &groupId) const;
    QStringList allDescendantGroupIds(const QString &groupId) const;
    int totalProfilesInGroupTree(const QString &groupId) const;
    QString groupBreadcrumb(const std::optional<QString> &groupId) const;
    QList<FlattenedGroup> flattenedGroups() const;
    bool canDeleteGroup(const QString &groupId) const;
    QString deleteBlockReason(const QString &groupId) const;

    // Changing.
    QFuture<void> add(SshProfile profile);
    QFuture<void> update(SshProfile profile);
    QFuture<void> remove(const QString &id);
    QFuture<void> setSortMode(SshSortMode mode);
    // Positions in the ungrouped hosts ordered by sortOrder; newIndex is the drop position
    // counted before the removal (0..count). An index outside fails and changes nothing.
    QFuture<void> reorderUngroupedProfiles(int oldIndex, int newIndex);
    QFuture<void> moveProfileToGroup(const QString &profileId, const std::optional<QString> &groupId);
    QFuture<void> addGroup(SshGroup group);
    QFuture<void> updateGroup(SshGroup group);
    QFuture<bool> removeGroup(const QString &groupId);

    // Finishes when every write asked for so far has been done (tests, shutdown).
    QFuture<void> whenSaved();

private:
    QFuture<void> saveProfilesThenNotify();
    QFuture<void> saveGroupsThenNotify();
    void normaliseSortOrder();
    int indexOf(const QString &id) const;

    QList<SshProfile> m_profiles;
    QList<SshGroup> m_groups;
    SshSortMode m_sortMode = SshSortMode::manual;
    bool m_loaded = false;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<SshProfile> m_profileStore;
    StoredList<SshGroup> m_groupStore;
};

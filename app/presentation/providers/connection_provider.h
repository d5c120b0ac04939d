#pragma once
// The user's saved connections, the groups that file them into a tree, and the order in
// which the connections list shows them. Saved under "saved_profiles" (credential fields
// encrypted, the whole list protected), "db_connection_groups" and "db_sort_mode".
//
// Changes asked for before loading has finished are applied once it has, so an early change
// can never be overwritten by the stored list or overwrite it.
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/connection_profile.h"
#include "domain/models/group_tree.h"
#include "domain/models/ssh_group.h"
#include "domain/services/security/stored_list.h"

enum class ProfileSortMode { manual, byName, byUsage };
QString profileSortModeName(ProfileSortMode mode);
// manual for a text that names no mode.
ProfileSortMode profileSortModeFromName(const QString &name);

class ConnectionProvider : public Store {
    Q_OBJECT
public:
    ConnectionProvider();
    ~ConnectionProvider() override;

    // Started by the constructor; each call gives a fresh future that finishes once loaded.
    QFuture<void> load();

    // Reading.
    QList<ConnectionProfile> profiles() const; // in the order of sortMode
    const QList<SshGroup> &connectionGroups() const { return m_groups; }
    ProfileSortMode sortMode() const { return m_sortMode; }
    bool isLoaded() const { return m_loaded; }
    QList<SshGroup> rootGroups() const;
    QList<SshGroup> childGroups(const QString &groupId) const;
    QList<FlattenedGroup> flattenedGroups() const;
    QString groupBreadcrumb(const std::optional<QString> &groupId) const;
    QList<ConnectionProfile> profilesInGroup(const QString &groupId) const;
    int totalProfilesInGroupTree(const QString &groupId) const;
    bool canDeleteGroup(const QString &groupId) const;
    QString deleteBlockReason(const QString &groupId) const;

    // Changing. Each notifies once after the change. The returned future is the save's: the
    // first four notify before it has finished, the others after.
    QFuture<void> addProfile(ConnectionProfile profile);
    QFuture<void> updateProfile(ConnectionProfile profile);
    QFuture<void> removeProfile(const QString &id);
    QFuture<void> moveProfileToGroup(const QString &profileId, const std::optional<QString> &groupId);
    QFuture<void> restoreAll(QList<ConnectionProfile> profiles);
    QFuture<void> reorderUngroupedProfiles(int oldIndex, int newIndex);
    QFuture<void> setSshGroupForDbProfile(const QString &profileId, const std::optional<QString> &sshGroupId);
    QFuture<void> setSortMode(ProfileSortMode mode);
    QFuture<void> addGroup(SshGroup group);
    QFuture<void> updateGroup(SshGroup group);
    QFuture<bool> removeGroup(const QString &groupId);

    // Finishes when every save asked for so far has been written (tests, shutdown).
    QFuture<void> whenSaved();

Q_SIGNALS:
    // The ids a removal of the user's took out (sync sends them as deletions). Not sent for
    // loads, trims, restores and replaces, nor while a backup restore runs (RestoreScope).
    void removedByUser(const QStringList &ids);

private:
    QFuture<void> saveProfiles();
    QFuture<void> saveGroups();
    void normaliseSortOrder();
    int indexOf(const QString &id) const;

    QList<ConnectionProfile> m_profiles;
    QList<SshGroup> m_groups;
    ProfileSortMode m_sortMode = ProfileSortMode::manual;
    bool m_loaded = false;
    bool m_loadStarted = false;
    LoadGate m_gate;
    StoredList<ConnectionProfile> m_profileStore;
    StoredList<SshGroup> m_groupStore;
};

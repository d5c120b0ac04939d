#pragma once
// What the file manager's connection picker lists, without a widget: the saved servers it can
// open (merged from the connection store and the SSH host store, duplicates dropped), their
// groups, the search and the grouped rows.
//
// Duplicates: two entries are one when they reach the same endpoint with the same engine:
// the profile's own host and port for "SSH Only", "SFTP" and "FTP", sshHost (else host) and
// sshPort otherwise; the first one wins, so a saved connection hides an SSH host of the same
// address. An FTP and an SFTP server on one host and user stay two entries.
// Entries filed under a group that is not listed, and groups whose parent is not listed, are
// shown with the ungrouped entries and at the top level, so no saved server goes missing.
#include <QList>
#include <QSet>
#include <QString>

#include "domain/models/connection_profile.h"
#include "domain/models/ssh_group.h"
#include "domain/models/ssh_profile.h"

namespace SftpPicker {

// An SSH host as the picker's entry ("SSH Only", useSsh on, the key fields by useKey).
ConnectionProfile fromSshHost(const SshProfile &host);
QString duplicateKey(const ConnectionProfile &p);
// The connections the manager can open (SSH-reached, "SFTP" or "FTP"), then the SSH hosts.
QList<ConnectionProfile> mergedProfiles(const QList<ConnectionProfile> &connections, const QList<SshProfile> &hosts);
// SSH groups, then connection groups; a repeated id is dropped.
QList<SshGroup> mergedGroups(const QList<SshGroup> &sshGroups, const QList<SshGroup> &connectionGroups);
bool matches(const ConnectionProfile &p, const QString &search);
// "SSH Server (total)", or "SSH Server (shown/total)" while a search hides some.
QString sectionTitle(int shown, int total);
QString cardTitle(const ConnectionProfile &p);
QString cardSubtitle(const ConnectionProfile &p);

struct Row {
    enum class Kind { group, entry, ungroupedSeparator };
    Kind kind = Kind::entry;
    int indent = 0; // logical pixels, 12 a level
    SshGroup group; // group rows
    int count = 0;  // group rows: entries in the group's own bucket
    bool collapsed = false;
    ConnectionProfile profile = ConnectionProfile({}, {}, {}, {}, 0, {}, {}); // entry rows
};

// The rows of the entries that passed the search, filed into the groups.
QList<Row> groupedRows(const QList<ConnectionProfile> &shown, const QList<SshGroup> &groups, const QSet<QString> &collapsed,
                       bool searching);

// The picker's own state across redraws.
struct State {
    QString search;
    QSet<QString> collapsedGroups;
    bool groupsInitialised = false;
    // At the first redraw that has groups, every group starts collapsed; later ones expanded.
    void initialCollapse(const QList<SshGroup> &groups);
    void toggle(const QString &groupId);
};

} // namespace SftpPicker

#pragma once
// The SSH quick-access list as plain data: the entries built from both stores, the search,
// the buckets, the group tree with its header counts, the rows the body draws, the drop rule
// and the hub list. Rebuilt on every redraw; nothing here touches a widget.
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/ssh_group.h"
#include "domain/models/ssh_profile.h"
#include "presentation/widgets/saved_profile_list_model.h"

namespace SshList {

// One row of the list: a saved SSH host ("ssh_" + id) or a database connection reached over
// SSH ("db_" + id).
struct Entry {
    QString key;
    QString title;
    QString host;
    int port = 22;
    bool isSsh = true;
    std::optional<QString> groupId;
    std::optional<QString> dbProfileId;
    bool managed = false;
    std::optional<QString> orgName;
    std::optional<QString> accessLevel;
    // A database connection without an SSH tunnel, that is an "SSH Only" one.
    bool sshOnly = false;

    std::optional<SshProfile> ssh;
    std::optional<ConnectionProfile> db;

    bool isGrouped() const { return groupId && !groupId->isEmpty(); }
    // The key without its first "ssh_" (or "db_").
    QString profileId() const;
    ConnectionProfile toProfile() const;
    // The title, else the host.
    QString label() const;
};

Entry fromSsh(const SshProfile &p);
Entry fromDb(const ConnectionProfile &p);
// SSH hosts in the given order, then the connections that are "SSH Only" or use SSH.
QList<Entry> build(const QList<SshProfile> &hosts, const QList<ConnectionProfile> &connections);
// Title or host, lower-cased, contains the lower-cased search (not trimmed); empty passes all.
bool matches(const Entry &e, const QString &search);

// The rows as the shared saved-profile list lays them out: headers, cards (record is the
// position in Model::entries), the hint under an empty group, the dividers and the gaps.
using Row = SavedProfileListModel::Row;

struct Input {
    QList<Entry> entries; // the full list, in list order
    QList<SshGroup> groups;
    QString search;
    QSet<QString> collapsed;
    bool manualSort = true;
};

struct Model {
    QList<Entry> entries; // what Row::record points into
    QList<Row> rows;
    int passing = 0; // entries passing the search
    int reorderCount = 0;
};

Model layout(const Input &input);

// "1 server", "0 servers", "2 servers".
QString serverCount(int n);
// Whether a dragged entry may drop on the group: not when it is already in it.
bool acceptsDrop(const Entry &dragged, const QString &groupId);
// The profiles of the selected keys, in list order; keys without an entry are skipped.
QList<ConnectionProfile> hubProfiles(const QList<Entry> &entries, const QSet<QString> &selected);
// The entry of a key, or null.
const Entry *find(const QList<Entry> &entries, const QString &key);
// The groups to collapse on the first redraw that finds groups (once per screen life).
QSet<QString> initialCollapse(const QList<SshGroup> &groups);
// The text of the drop message: "\"title\" → group".
QString dropMessage(const Entry &e, const QString &groupName);

} // namespace SshList

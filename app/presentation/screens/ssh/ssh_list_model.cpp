#include "core/l10n/app_strings.h"
#include "presentation/screens/ssh/ssh_list_model.h"

namespace SshList {

QString Entry::profileId() const {
    if (key.startsWith(QStringLiteral("ssh_"))) return key.mid(4);
    if (key.startsWith(QStringLiteral("db_"))) return key.mid(3);
    return key;
}

ConnectionProfile Entry::toProfile() const {
    if (ssh) return ssh->toConnectionProfile();
    return db ? *db : ConnectionProfile({}, {}, {}, {}, 0, {}, {});
}

QString Entry::label() const { return title.isEmpty() ? host : title; }

Entry fromSsh(const SshProfile &p) {
    Entry e;
    e.key = QStringLiteral("ssh_") + p.id;
    e.title = p.alias.isEmpty() ? p.host : p.alias;
    e.host = p.host;
    e.port = p.port;
    e.isSsh = true;
    e.groupId = p.groupId;
    e.managed = p.orgId && !p.orgId->isEmpty();
    e.orgName = p.orgName;
    e.accessLevel = p.accessLevel;
    e.ssh = p;
    return e;
}

Entry fromDb(const ConnectionProfile &p) {
    Entry e;
    e.key = QStringLiteral("db_") + p.id;
    e.title = p.alias.isEmpty() ? p.host : p.alias;
    const bool own = p.isSshOnly() || !p.sshHost || p.sshHost->isEmpty();
    e.host = own ? p.host : *p.sshHost;
    e.port = p.isSshOnly() ? p.port : p.sshPort;
    e.isSsh = false;
    e.groupId = p.sshGroupId;
    e.dbProfileId = p.id;
    e.managed = p.orgId && !p.orgId->isEmpty();
    e.orgName = p.orgName;
    e.accessLevel = p.accessLevel;
    e.sshOnly = !p.useSsh;
    e.db = p;
    return e;
}

QList<Entry> build(const QList<SshProfile> &hosts, const QList<ConnectionProfile> &connections) {
    QList<Entry> out;
    out.reserve(hosts.size() + connections.size());
    for (const auto &h : hosts) out << fromSsh(h);
    for (const auto &c : connections)
        if (c.isSshOnly() || c.useSsh) out << fromDb(c);
    return out;
}

bool matches(const Entry &e, const QString &search) { return SavedProfileListModel::matches({e.title, e.host}, search); }

Model layout(const Input &input) {
    Model m;
    m.entries = input.entries;
    SavedProfileListModel::Input in;
    for (const auto &e : m.entries) {
        SavedProfileListModel::Item item;
        item.id = e.key;
        item.groupId = e.groupId;
        item.shown = matches(e, input.search);
        // Database connections reached over SSH have a section of their own below the hosts.
        item.section = e.isSsh ? 0 : 1;
        m.passing += item.shown;
        in.items << item;
    }
    if (m.passing == 0) return m;
    SavedProfileListModel::Section hosts;
    hosts.title = QStringLiteral("UNGROUPED");
    hosts.icon = QStringLiteral("inbox");
    hosts.manualOrder = true;
    hosts.gapAfter = 8;
    SavedProfileListModel::Section connections;
    connections.title = QStringLiteral("FROM DB CONNECTIONS");
    connections.icon = QStringLiteral("storage");
    in.sections = {hosts, connections};
    in.groups = input.groups;
    in.collapsed = input.collapsed;
    in.searching = !input.search.isEmpty();
    in.manualSort = input.manualSort;
    in.treeGap = 4;
    SavedProfileListModel::Layout laidOut = SavedProfileListModel::layout(in);
    m.rows = std::move(laidOut.rows);
    m.reorderCount = int(laidOut.reorderIds.size());
    return m;
}

QString serverCount(int n) { return trCount_(n, "sftp_server_word"); }

bool acceptsDrop(const Entry &dragged, const QString &groupId) { return !(dragged.groupId && *dragged.groupId == groupId); }

QList<ConnectionProfile> hubProfiles(const QList<Entry> &entries, const QSet<QString> &selected) {
    QList<ConnectionProfile> out;
    for (const auto &e : entries)
        if (selected.contains(e.key)) out << e.toProfile();
    return out;
}

const Entry *find(const QList<Entry> &entries, const QString &key) {
    for (const auto &e : entries)
        if (e.key == key) return &e;
    return nullptr;
}

QSet<QString> initialCollapse(const QList<SshGroup> &groups) {
    QSet<QString> ids;
    for (const auto &g : groups) ids.insert(g.id);
    return ids;
}

QString dropMessage(const Entry &e, const QString &groupName) {
    return QStringLiteral("\"") + e.label() + QStringLiteral("\" → ") + groupName;
}

} // namespace SshList

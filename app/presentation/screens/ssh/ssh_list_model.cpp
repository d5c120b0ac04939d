#include "presentation/screens/ssh/ssh_list_model.h"

#include <QHash>

#include "domain/models/group_tree.h"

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

bool matches(const Entry &e, const QString &search) {
    if (search.isEmpty()) return true;
    const QString q = search.toLower();
    return e.title.toLower().contains(q) || e.host.toLower().contains(q);
}

namespace {

struct Builder {
    const Input &in;
    Model &m;
    QHash<QString, QList<int>> buckets;
    QHash<QString, QList<SshGroup>> children;
    QHash<QString, int> direct; // entries of the full list filed directly in a group

    int subtree(const SshGroup &g, QSet<QString> &seen) {
        if (seen.contains(g.id)) return 0;
        seen.insert(g.id);
        int n = direct.value(g.id);
        for (const auto &c : children.value(g.id)) n += subtree(c, seen);
        return n;
    }

    void drawGroup(const SshGroup &g, int level, QSet<QString> &visited) {
        if (visited.contains(g.id)) return; // a loop of parents in stored data
        visited.insert(g.id);
        const QList<int> bucket = buckets.value(g.id);
        const QList<SshGroup> subs = children.value(g.id);
        if (bucket.isEmpty() && subs.isEmpty() && !in.search.isEmpty()) return;
        Row h;
        h.kind = Row::Kind::header;
        h.level = level;
        h.group = g;
        QSet<QString> seen;
        h.count = subtree(g, seen);
        h.collapsed = in.collapsed.contains(g.id);
        m.rows << h;
        if (h.collapsed) return;
        for (int i : bucket) {
            Row r;
            r.kind = Row::Kind::card;
            r.level = level + 1;
            r.entry = i;
            m.rows << r;
        }
        for (const auto &s : subs) drawGroup(s, level + 1, visited);
        if (bucket.isEmpty() && subs.isEmpty()) {
            Row hint;
            hint.kind = Row::Kind::emptyHint;
            hint.level = level + 1;
            m.rows << hint;
        }
    }
};

Row gapRow(int height) {
    Row r;
    r.kind = Row::Kind::gap;
    r.height = height;
    return r;
}

Row dividerRow(const QString &label, const QString &icon) {
    Row r;
    r.kind = Row::Kind::divider;
    r.label = label;
    r.icon = icon;
    return r;
}

} // namespace

Model layout(const Input &input) {
    Model m;
    m.entries = input.entries;
    Builder b{input, m, {}, {}, {}};
    QSet<QString> known;
    for (const auto &g : input.groups) {
        known.insert(g.id);
        if (!GroupTree::isTopLevel(g)) b.children[*g.parentId] << g;
    }
    for (const auto &e : m.entries)
        if (e.isGrouped() && known.contains(*e.groupId)) b.direct[*e.groupId] += 1;

    QList<int> ungrouped, orphans, dbBucket;
    for (int i = 0; i < m.entries.size(); ++i) {
        const Entry &e = m.entries[i];
        if (!matches(e, input.search)) continue;
        ++m.passing;
        if (e.isGrouped() && known.contains(*e.groupId)) b.buckets[*e.groupId] << i;
        // An entry filed in a group that no longer exists shows with the unfiled ones.
        else if (e.isSsh && e.isGrouped()) orphans << i;
        else if (e.isSsh) ungrouped << i;
        else dbBucket << i;
    }
    if (m.passing == 0) return m;

    QSet<QString> visited;
    for (const auto &g : GroupTree::roots(input.groups)) {
        const int before = int(m.rows.size());
        b.drawGroup(g, 0, visited);
        if (m.rows.size() > before) m.rows << gapRow(4);
    }
    if (!ungrouped.isEmpty() || !orphans.isEmpty()) {
        m.rows << dividerRow(QStringLiteral("UNGROUPED"), QStringLiteral("inbox"));
        const bool reorder = input.manualSort && input.search.isEmpty();
        int pos = 0;
        for (int i : ungrouped) {
            Row r;
            r.kind = Row::Kind::card;
            r.entry = i;
            if (reorder) r.reorderIndex = pos++;
            m.rows << r;
        }
        m.reorderCount = pos;
        for (int i : orphans) {
            Row r;
            r.kind = Row::Kind::card;
            r.entry = i;
            m.rows << r;
        }
        m.rows << gapRow(8);
    }
    if (!dbBucket.isEmpty()) {
        m.rows << dividerRow(QStringLiteral("FROM DB CONNECTIONS"), QStringLiteral("storage"));
        for (int i : dbBucket) {
            Row r;
            r.kind = Row::Kind::card;
            r.entry = i;
            m.rows << r;
        }
    }
    return m;
}

QString serverCount(int n) { return QString::number(n) + QStringLiteral(" server") + (n == 1 ? QString() : QStringLiteral("s")); }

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

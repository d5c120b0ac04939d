#include "presentation/screens/sftp_manager/sftp_picker_model.h"

#include <QHash>
#include <functional>

#include "domain/models/engine_names.h"

namespace {

bool ownEndpoint(const ConnectionProfile &p) {
    return p.engine == EngineNames::sshOnly || p.engine == EngineNames::sftp || p.engine == EngineNames::ftp;
}

bool isRoot(const SshGroup &g) { return !g.parentId || g.parentId->isEmpty(); }

} // namespace

namespace SftpPicker {

ConnectionProfile fromSshHost(const SshProfile &h) {
    ConnectionProfile p(h.id, h.alias, EngineNames::sshOnly, h.host, h.port, h.username, h.password);
    p.groupId = h.groupId;
    p.useSsh = true;
    p.sshHost = h.host;
    p.sshPort = h.port;
    p.sshUsername = h.username;
    if (h.useKey) {
        p.sshPrivateKey = h.privateKey;
        if (!h.passphrase.isEmpty()) p.sshKeyPassphrase = h.passphrase;
    } else {
        p.sshPassword = h.password;
    }
    p.useSshKey = h.useKey;
    return p;
}

QString duplicateKey(const ConnectionProfile &p) {
    // An "SSH Only" host and a database reached over SSH meet at the same SSH server.
    if (ownEndpoint(p))
        return (p.engine == EngineNames::sshOnly ? QStringLiteral("SSH") : p.engine) + QLatin1Char('|') + p.host + QLatin1Char(':') + QString::number(p.port) + QLatin1Char(':') + p.username;
    return QStringLiteral("SSH|") + p.sshHost.value_or(p.host) + QLatin1Char(':') + QString::number(p.sshPort) + QLatin1Char(':') +
           p.sshUsername.value_or(p.username);
}

QList<ConnectionProfile> mergedProfiles(const QList<ConnectionProfile> &connections, const QList<SshProfile> &hosts) {
    QList<ConnectionProfile> all;
    for (const ConnectionProfile &p : connections)
        if (p.engine == EngineNames::sshOnly || p.useSsh || p.sshHost || p.engine == EngineNames::sftp || p.engine == EngineNames::ftp)
            all.append(p);
    for (const SshProfile &h : hosts) all.append(fromSshHost(h));
    QSet<QString> seen;
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : all) {
        const QString key = duplicateKey(p);
        if (seen.contains(key)) continue;
        seen.insert(key);
        out.append(p);
    }
    return out;
}

QList<SshGroup> mergedGroups(const QList<SshGroup> &sshGroups, const QList<SshGroup> &connectionGroups) {
    QSet<QString> seen;
    QList<SshGroup> out;
    for (const QList<SshGroup> *list : {&sshGroups, &connectionGroups})
        for (const SshGroup &g : *list) {
            if (seen.contains(g.id)) continue;
            seen.insert(g.id);
            out.append(g);
        }
    return out;
}

bool matches(const ConnectionProfile &p, const QString &search) {
    if (search.isEmpty()) return true;
    const QString q = search.toLower();
    return p.alias.toLower().contains(q) || p.sshHost.value_or(p.host).toLower().contains(q) ||
           p.sshUsername.value_or(p.username).toLower().contains(q);
}

QString sectionTitle(int shown, int total) {
    if (shown == total) return QStringLiteral("SSH Server (%1)").arg(total);
    return QStringLiteral("SSH Server (%1/%2)").arg(shown).arg(total);
}

QString cardTitle(const ConnectionProfile &p) { return p.alias.isEmpty() ? p.host : p.alias; }

QString cardSubtitle(const ConnectionProfile &p) {
    if (p.engine == EngineNames::sshOnly || !p.sshHost) return p.host;
    return *p.sshHost;
}

QList<Row> groupedRows(const QList<ConnectionProfile> &shown, const QList<SshGroup> &groups, const QSet<QString> &collapsed,
                       bool searching) {
    QSet<QString> groupIds;
    for (const SshGroup &g : groups) groupIds.insert(g.id);
    QHash<QString, QList<ConnectionProfile>> buckets;
    QList<ConnectionProfile> ungrouped;
    bool anyBucketed = false;
    for (const ConnectionProfile &p : shown) {
        if (p.groupId && !p.groupId->isEmpty() && groupIds.contains(*p.groupId)) {
            buckets[*p.groupId].append(p);
            anyBucketed = true;
        } else {
            ungrouped.append(p); // no group, or one that is not listed
        }
    }
    // A group whose parent is not listed stands at the top level.
    auto isTop = [&](const SshGroup &g) { return isRoot(g) || !groupIds.contains(*g.parentId); };
    QList<Row> rows;
    QSet<QString> drawn;
    std::function<void(const SshGroup &, int)> render = [&](const SshGroup &g, int depth) {
        if (drawn.contains(g.id)) return; // a cycle of parents
        drawn.insert(g.id);
        QList<SshGroup> children;
        for (const SshGroup &c : groups)
            if (!isRoot(c) && *c.parentId == g.id && c.id != g.id) children.append(c);
        const QList<ConnectionProfile> bucket = buckets.value(g.id);
        if (bucket.isEmpty() && children.isEmpty() && searching) return;
        Row header;
        header.kind = Row::Kind::group;
        header.indent = 12 * depth;
        header.group = g;
        header.count = int(bucket.size());
        header.collapsed = collapsed.contains(g.id);
        rows.append(header);
        if (header.collapsed) return;
        for (const ConnectionProfile &p : bucket) {
            Row r;
            r.indent = 12 * (depth + 1);
            r.profile = p;
            rows.append(r);
        }
        for (const SshGroup &c : children) render(c, depth + 1);
    };
    bool anyTop = false;
    for (const SshGroup &g : groups)
        if (isTop(g)) {
            anyTop = true;
            render(g, 0);
        }
    if (!ungrouped.isEmpty()) {
        if (!groups.isEmpty() && (anyBucketed || anyTop)) {
            Row sep;
            sep.kind = Row::Kind::ungroupedSeparator;
            rows.append(sep);
        }
        for (const ConnectionProfile &p : ungrouped) {
            Row r;
            r.profile = p;
            rows.append(r);
        }
    }
    return rows;
}

void State::initialCollapse(const QList<SshGroup> &groups) {
    if (groupsInitialised || groups.isEmpty()) return;
    for (const SshGroup &g : groups) collapsedGroups.insert(g.id);
    groupsInitialised = true;
}

void State::toggle(const QString &groupId) {
    if (collapsedGroups.contains(groupId)) collapsedGroups.remove(groupId);
    else collapsedGroups.insert(groupId);
}

} // namespace SftpPicker

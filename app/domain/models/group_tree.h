#pragma once
// Walks over a flat list of nestable groups (SSH host groups and connection groups alike).
// Siblings keep the order of the list. Stored data may hold a group whose parent is missing
// or a loop of parents; every walk visits each id at most once, so neither can hang it.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/ssh_group.h"

struct FlattenedGroup {
    int depth = 0;
    SshGroup group;
};

namespace GroupTree {

bool isTopLevel(const SshGroup &g);
// Groups whose parentId is none or empty.
QList<SshGroup> roots(const QList<SshGroup> &groups);
// Groups whose parentId equals id.
QList<SshGroup> children(const QList<SshGroup> &groups, const QString &id);
// Depth-first from the top-level groups, each group followed by its whole subtree. Groups no
// top-level group leads to are left out unless includeUnreachable is set: then each of them
// that is not yet listed starts a further tree at depth 0, in list order.
QList<FlattenedGroup> flattened(const QList<SshGroup> &groups, bool includeUnreachable = false);
// Ids of every group below id, depth-first (children before their siblings' subtrees).
QStringList descendantIds(const QList<SshGroup> &groups, const QString &id);
// Names from the top-most ancestor down to the group, at most maxDepth of them (the nearest),
// joined by " › ". Empty for none or an unknown id.
QString breadcrumb(const QList<SshGroup> &groups, const std::optional<QString> &id, int maxDepth = 20);
// The group with that id, or none.
std::optional<SshGroup> find(const QList<SshGroup> &groups, const QString &id);

} // namespace GroupTree

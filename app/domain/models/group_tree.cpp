#include "domain/models/group_tree.h"

#include <QSet>
#include <functional>

namespace GroupTree {

bool isTopLevel(const SshGroup &g) { return !g.parentId || g.parentId->isEmpty(); }

QList<SshGroup> roots(const QList<SshGroup> &groups) {
    QList<SshGroup> out;
    for (const auto &g : groups)
        if (isTopLevel(g)) out << g;
    return out;
}

QList<SshGroup> children(const QList<SshGroup> &groups, const QString &id) {
    QList<SshGroup> out;
    for (const auto &g : groups)
        if (g.parentId && *g.parentId == id) out << g;
    return out;
}

QList<FlattenedGroup> flattened(const QList<SshGroup> &groups, bool includeUnreachable) {
    QList<FlattenedGroup> out;
    QSet<QString> seen;
    std::function<void(const SshGroup &, int)> walk = [&](const SshGroup &g, int depth) {
        if (seen.contains(g.id)) return;
        seen.insert(g.id);
        out << FlattenedGroup{depth, g};
        for (const auto &child : children(groups, g.id)) walk(child, depth + 1);
    };
    for (const auto &root : roots(groups)) walk(root, 0);
    if (includeUnreachable)
        for (const auto &g : groups) walk(g, 0);
    return out;
}

QStringList descendantIds(const QList<SshGroup> &groups, const QString &id) {
    QStringList out;
    QSet<QString> seen{id};
    std::function<void(const QString &)> walk = [&](const QString &current) {
        for (const auto &child : children(groups, current)) {
            if (seen.contains(child.id)) continue;
            seen.insert(child.id);
            out << child.id;
            walk(child.id);
        }
    };
    walk(id);
    return out;
}

QString breadcrumb(const QList<SshGroup> &groups, const std::optional<QString> &id, int maxDepth) {
    QStringList names;
    std::optional<QString> current = id;
    for (int steps = 0; current && steps < maxDepth; ++steps) {
        const auto g = find(groups, *current);
        if (!g) break;
        names.prepend(g->name);
        current = g->parentId;
    }
    return names.join(QStringLiteral(" › "));
}

std::optional<SshGroup> find(const QList<SshGroup> &groups, const QString &id) {
    for (const auto &g : groups)
        if (g.id == id) return g;
    return std::nullopt;
}

} // namespace GroupTree

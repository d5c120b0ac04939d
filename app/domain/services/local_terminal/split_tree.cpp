#include "domain/services/local_terminal/split_tree.h"

#include <QList>
#include <QStringList>

namespace lterm {

Placement placementOf(Dir dir) {
    switch (dir) {
    case Dir::top: return {Axis::vertical, false};
    case Dir::bottom: return {Axis::vertical, true};
    case Dir::left: return {Axis::horizontal, false};
    case Dir::right: return {Axis::horizontal, true};
    }
    return {Axis::horizontal, true};
}

NodePtr insertLeaf(const NodePtr &node, const QString &targetId, const std::shared_ptr<Leaf> &leaf, Axis axis, bool after) {
    if (!node) return node;
    if (const Leaf *l = node->asLeaf()) {
        if (l->id != targetId) return node;
        return after ? std::make_shared<Split>(axis, node, leaf) : std::make_shared<Split>(axis, leaf, node);
    }
    const Split *s = node->asSplit();
    return std::make_shared<Split>(s->axis, insertLeaf(s->first, targetId, leaf, axis, after),
                                   insertLeaf(s->second, targetId, leaf, axis, after), s->ratio);
}

NodePtr removeLeaf(const NodePtr &node, const QString &id) {
    if (!node) return node;
    if (const Leaf *l = node->asLeaf()) return l->id == id ? nullptr : node;
    const Split *s = node->asSplit();
    NodePtr a = removeLeaf(s->first, id), b = removeLeaf(s->second, id);
    if (!a) return b;
    if (!b) return a;
    return std::make_shared<Split>(s->axis, a, b, s->ratio);
}

QString edgeLeaf(const NodePtr &node, Axis axis, bool firstSide) {
    const Node *n = node.get();
    while (n) {
        if (const Leaf *l = n->asLeaf()) return l->id;
        const Split *s = n->asSplit();
        n = (s->axis != axis || firstSide) ? s->first.get() : s->second.get();
    }
    return {};
}

namespace {

struct PathStep {
    const Split *split;
    bool inFirst;
};

bool pathTo(const NodePtr &node, const QString &id, QList<PathStep> &path) {
    if (!node) return false;
    if (const Leaf *l = node->asLeaf()) return l->id == id;
    const Split *s = node->asSplit();
    if (pathTo(s->first, id, path)) {
        path.append({s, true});
        return true;
    }
    if (pathTo(s->second, id, path)) {
        path.append({s, false});
        return true;
    }
    return false;
}

void collectLeaves(const Node *node, QStringList &out) {
    if (!node) return;
    if (const Leaf *l = node->asLeaf()) {
        out << l->id;
        return;
    }
    const Split *s = node->asSplit();
    collectLeaves(s->first.get(), out);
    collectLeaves(s->second.get(), out);
}

} // namespace

std::optional<QString> neighborOf(const NodePtr &root, const QString &id, Dir dir) {
    if (!root) return std::nullopt;
    const Placement p = placementOf(dir);
    QList<PathStep> path; // innermost split first
    if (!pathTo(root, id, path)) return std::nullopt;
    for (const PathStep &step : path) {
        if (step.split->axis != p.axis) continue;
        if (p.after && step.inFirst) return edgeLeaf(step.split->second, p.axis, true);
        if (!p.after && !step.inFirst) return edgeLeaf(step.split->first, p.axis, false);
    }
    return std::nullopt;
}

QStringList leafIds(const NodePtr &node) {
    QStringList out;
    collectLeaves(node.get(), out);
    return out;
}

} // namespace lterm

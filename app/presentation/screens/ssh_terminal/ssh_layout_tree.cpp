#include "presentation/screens/ssh_terminal/ssh_layout_tree.h"

#include <QStringList>

SshNodePtr SshNode::leaf(int id) {
    auto n = std::make_shared<SshNode>();
    n->id = id;
    return n;
}

SshNodePtr SshNode::split(Axis axis, SshNodePtr first, SshNodePtr second, double ratio) {
    auto n = std::make_shared<SshNode>();
    n->axis = axis;
    n->first = std::move(first);
    n->second = std::move(second);
    n->ratio = ratio;
    return n;
}

namespace SshTree {

bool containsId(const SshNodePtr &node, int id) {
    if (!node) return false;
    if (node->isLeaf()) return node->id == id;
    return containsId(node->first, id) || containsId(node->second, id);
}

int firstLeafId(const SshNodePtr &node) {
    const SshNode *n = node.get();
    while (n && !n->isLeaf()) n = n->first.get();
    return n ? n->id : -1;
}

static void collect(const SshNodePtr &node, QList<int> &out) {
    if (!node) return;
    if (node->isLeaf()) {
        out << node->id;
        return;
    }
    collect(node->first, out);
    collect(node->second, out);
}

QList<int> collectLeafIds(const SshNodePtr &node) {
    QList<int> out;
    collect(node, out);
    return out;
}

std::optional<int> findMainTabId(const SshLayouts &layouts, const QSet<int> &splitOnly, int id) {
    if (!splitOnly.contains(id)) return id;
    for (const auto &[key, tree] : layouts)
        if (containsId(tree, id)) return key;
    return std::nullopt;
}

SshNodePtr splitLast(const SshNodePtr &node, int id) {
    if (!node) return SshNode::leaf(id);
    if (node->isLeaf()) return SshNode::split(SshNode::Axis::horizontal, node, SshNode::leaf(id));
    return SshNode::split(node->axis, node->first, splitLast(node->second, id), node->ratio);
}

SshNodePtr insertInTree(const SshNodePtr &node, int targetId, const SshNodePtr &newLeaf, SshNode::Axis axis, bool after) {
    if (!node) return node;
    if (node->isLeaf()) {
        if (node->id != targetId) return node;
        return after ? SshNode::split(axis, node, newLeaf) : SshNode::split(axis, newLeaf, node);
    }
    return SshNode::split(node->axis, insertInTree(node->first, targetId, newLeaf, axis, after),
                          insertInTree(node->second, targetId, newLeaf, axis, after), node->ratio);
}

SshNodePtr removeFromTree(const SshNodePtr &node, int id) {
    if (!node) return node;
    if (node->isLeaf()) return node->id == id ? nullptr : node;
    SshNodePtr a = removeFromTree(node->first, id);
    SshNodePtr b = removeFromTree(node->second, id);
    if (!a) return b;
    if (!b) return a;
    return SshNode::split(node->axis, a, b, node->ratio);
}

std::pair<SshNode::Axis, bool> axisOf(SshDir dir) {
    switch (dir) {
    case SshDir::top: return {SshNode::Axis::vertical, false};
    case SshDir::bottom: return {SshNode::Axis::vertical, true};
    case SshDir::left: return {SshNode::Axis::horizontal, false};
    case SshDir::right: return {SshNode::Axis::horizontal, true};
    }
    return {SshNode::Axis::horizontal, true};
}

SshNodePtr treeOf(const SshLayouts &layouts, int mainId) {
    for (const auto &[key, tree] : layouts)
        if (key == mainId) return tree;
    return nullptr;
}

void store(SshLayouts &layouts, int mainId, SshNodePtr tree) {
    for (auto &entry : layouts)
        if (entry.first == mainId) {
            entry.second = std::move(tree);
            return;
        }
    layouts.append({mainId, std::move(tree)});
}

void drop(SshLayouts &layouts, int mainId) {
    layouts.removeIf([mainId](const auto &e) { return e.first == mainId; });
}

QString describe(const SshNodePtr &node) {
    if (!node) return QStringLiteral("-");
    if (node->isLeaf()) return QString::number(node->id);
    return (node->axis == SshNode::Axis::horizontal ? QStringLiteral("h(") : QStringLiteral("v(")) + describe(node->first) +
           QLatin1Char(',') + describe(node->second) + QLatin1Char(')');
}

} // namespace SshTree

std::optional<std::pair<int, SshNodePtr>> SshLayoutState::prepareSplit(int paneId) {
    const auto mainId = mainOf(paneId);
    if (!mainId) return std::nullopt;
    SshNodePtr tree = SshTree::treeOf(layouts, *mainId);
    if (!tree) {
        tree = SshNode::leaf(*mainId);
        SshTree::store(layouts, *mainId, tree);
    }
    if (!SshTree::containsId(tree, paneId)) tree = SshTree::splitLast(tree, paneId);
    return std::make_pair(*mainId, tree);
}

void SshLayoutState::placeSplit(int mainId, const SshNodePtr &tree, int paneId, int newId, SshDir dir) {
    splitOnly.insert(newId);
    const auto [axis, after] = SshTree::axisOf(dir);
    SshTree::store(layouts, mainId, SshTree::insertInTree(tree, paneId, SshNode::leaf(newId), axis, after));
}

void SshLayoutState::ensureTree(int mainId) {
    SshNodePtr tree = SshTree::treeOf(layouts, mainId);
    if (!tree) tree = SshNode::leaf(mainId);
    if (!SshTree::containsId(tree, mainId)) tree = SshTree::splitLast(tree, mainId);
    SshTree::store(layouts, mainId, tree);
}

bool SshLayoutState::movePane(int draggedId, int targetId, SshDir dir) {
    if (draggedId == targetId) return false;
    const auto src = mainOf(draggedId), dst = mainOf(targetId);
    if (!src || !dst || *src != *dst) return false;
    const SshNodePtr tree = SshTree::treeOf(layouts, *src);
    if (!tree) return false;
    const SshNodePtr rest = SshTree::removeFromTree(tree, draggedId);
    if (!rest) {
        SshTree::drop(layouts, *src);
        return true;
    }
    const auto [axis, after] = SshTree::axisOf(dir);
    SshTree::store(layouts, *dst, SshTree::insertInTree(rest, targetId, SshNode::leaf(draggedId), axis, after));
    return true;
}

std::optional<int> SshLayoutState::closePane(int id) {
    std::optional<int> newMain;
    const auto mainId = mainOf(id);
    if (mainId) {
        if (SshNodePtr tree = SshTree::treeOf(layouts, *mainId)) {
            const SshNodePtr rest = SshTree::removeFromTree(tree, id);
            SshTree::drop(layouts, *mainId);
            if (rest) {
                int key = *mainId;
                if (id == *mainId || !SshTree::containsId(rest, *mainId)) key = SshTree::firstLeafId(rest);
                splitOnly.remove(key);
                SshTree::store(layouts, key, rest);
                if (key != *mainId) newMain = key;
            }
        }
    }
    splitOnly.remove(id);
    return newMain;
}

QList<int> SshLayoutState::closeTab(int mainId) {
    const SshNodePtr tree = SshTree::treeOf(layouts, mainId);
    QList<int> ids = tree ? SshTree::collectLeafIds(tree) : QList<int>{mainId};
    if (!ids.contains(mainId)) ids << mainId;
    SshTree::drop(layouts, mainId);
    for (int id : std::as_const(ids)) splitOnly.remove(id);
    return ids;
}

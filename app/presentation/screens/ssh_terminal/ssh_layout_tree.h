#pragma once
// The split layout of one terminal tab: a tree of panes, each leaf one session (by its tab
// number), each split two children side by side (horizontal) or stacked (vertical). Nodes are
// shared and never change after they are made, except a split's ratio, which its divider moves
// in place so the layout keeps it. Every operation returns new nodes.
#include <QList>
#include <QSet>
#include <memory>
#include <optional>
#include <utility>

#include "presentation/screens/ssh_terminal/ssh_pane_widget.h"

struct SshNode;
using SshNodePtr = std::shared_ptr<SshNode>;

struct SshNode {
    enum class Axis { horizontal, vertical };
    // A leaf when first is null.
    int id = -1;
    Axis axis = Axis::horizontal;
    SshNodePtr first, second;
    double ratio = 0.5; // the first child's share

    bool isLeaf() const { return !first; }
    static SshNodePtr leaf(int id);
    static SshNodePtr split(Axis axis, SshNodePtr first, SshNodePtr second, double ratio = 0.5);
};

// Main id to tree, in insertion order.
using SshLayouts = QList<std::pair<int, SshNodePtr>>;

namespace SshTree {

bool containsId(const SshNodePtr &node, int id);
int firstLeafId(const SshNodePtr &node);
QList<int> collectLeafIds(const SshNodePtr &node);
// An id that is not split-only is its own tab; a split-only one belongs to the first tree that
// holds it.
std::optional<int> findMainTabId(const SshLayouts &layouts, const QSet<int> &splitOnly, int id);
// The new leaf at the right or bottom end of the tree.
SshNodePtr splitLast(const SshNodePtr &node, int id);
SshNodePtr insertInTree(const SshNodePtr &node, int targetId, const SshNodePtr &newLeaf, SshNode::Axis axis, bool after);
// Null when the only leaf went.
SshNodePtr removeFromTree(const SshNodePtr &node, int id);
// top and bottom stack, left and right lie side by side; bottom and right come after.
std::pair<SshNode::Axis, bool> axisOf(SshDir dir);

SshNodePtr treeOf(const SshLayouts &layouts, int mainId);
void store(SshLayouts &layouts, int mainId, SshNodePtr tree); // replaces in place or appends
void drop(SshLayouts &layouts, int mainId);

// A compact text form for tests and logs: "3", "h(1,v(2,3))".
QString describe(const SshNodePtr &node);

} // namespace SshTree

// The tab layouts of one profile's screen and the operations on them that need no session:
// what each user action does to the trees and the split-only set.
struct SshLayoutState {
    SshLayouts layouts;
    QSet<int> splitOnly;

    std::optional<int> mainOf(int id) const { return SshTree::findMainTabId(layouts, splitOnly, id); }
    // Before a split: the tree of the pane's tab, stored (one leaf of the tab when it had none)
    // and holding the pane; none when the pane belongs to no tab.
    std::optional<std::pair<int, SshNodePtr>> prepareSplit(int paneId);
    // After the new session's attempt ended: places it beside the pane.
    void placeSplit(int mainId, const SshNodePtr &tree, int paneId, int newId, SshDir dir);
    // Moves a pane beside another one of the same tab; false when nothing changed.
    bool movePane(int draggedId, int targetId, SshDir dir);
    // The tab of a pane drawn alone gets a tree before a drop lands on it.
    void ensureTree(int mainId);
    // Takes the pane out of its tab's tree: the first remaining leaf becomes the tab's main
    // session when the closed pane was it. Returns that new main id when it changed.
    std::optional<int> closePane(int id);
    // The ids to close for a whole tab, in order; the tab's tree goes.
    QList<int> closeTab(int mainId);
};

#pragma once
// The split tree of a local terminal tab: two-child splits down to leaves that name panes.
//
// Splits are values to the tree operations: `insertLeaf` and `removeLeaf` rebuild every split
// on the way with the old axis and ratio and keep the existing leaves, so an operation never
// loses a divider position. Only the pane view writes a split's ratio in place (a divider
// drag). All functions are pure and run on any thread.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace lterm {

// horizontal: the children side by side, `first` on the left; vertical: stacked, `first` on top.
enum class Axis { horizontal, vertical };
enum class Dir { top, bottom, left, right };

struct Node;
struct Leaf;
struct Split;
using NodePtr = std::shared_ptr<Node>;

struct Node {
    virtual ~Node() = default;
    virtual const Leaf *asLeaf() const { return nullptr; }
    virtual Split *asSplit() { return nullptr; }
    const Split *asSplit() const { return const_cast<Node *>(this)->asSplit(); }
};

struct Leaf final : Node {
    explicit Leaf(QString id) : id(std::move(id)) {}
    const Leaf *asLeaf() const override { return this; }
    QString id;
};

struct Split final : Node {
    Split(Axis axis, NodePtr first, NodePtr second, double ratio = 0.5)
        : axis(axis), first(std::move(first)), second(std::move(second)), ratio(ratio) {}
    Split *asSplit() override { return this; }
    Axis axis;
    NodePtr first, second;
    double ratio; // the share of the extent given to `first`
};

// The axis a direction splits along, and whether the new or moved pane goes after the target.
struct Placement {
    Axis axis;
    bool after;
};
Placement placementOf(Dir dir);

// The tree with the target leaf replaced by a split of (target, leaf) or (leaf, target).
NodePtr insertLeaf(const NodePtr &node, const QString &targetId, const std::shared_ptr<Leaf> &leaf, Axis axis, bool after);
// The tree without the leaf; its sibling takes the place of their parent split. None when the
// tree was that leaf alone.
NodePtr removeLeaf(const NodePtr &node, const QString &id);
// The pane adjacent to the border of `node` on the given side of `axis`.
QString edgeLeaf(const NodePtr &node, Axis axis, bool firstSide);
// The nearest pane from `id` in direction `dir`; none at the tab's edge or for an unknown id.
std::optional<QString> neighborOf(const NodePtr &root, const QString &id, Dir dir);
// Leaf ids, first before second.
QStringList leafIds(const NodePtr &node);

} // namespace lterm

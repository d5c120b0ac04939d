#include "domain/services/local_terminal/split_tree.h"

#include <gtest/gtest.h>

namespace split_tree_test {

using namespace lterm;

// Tree operations rebuild splits but keep their leaves and every divider position.
TEST(SplitTreeTest, OperationsKeepLeavesAndRatios) {
    auto t0 = std::make_shared<Leaf>("t0"), t1 = std::make_shared<Leaf>("t1"), t2 = std::make_shared<Leaf>("t2");
    NodePtr root = std::make_shared<Split>(Axis::vertical, t0, std::make_shared<Split>(Axis::horizontal, t1, t2, 0.25), 0.6);
    NodePtr grown = insertLeaf(root, "t2", std::make_shared<Leaf>("t3"), Axis::vertical, false);
    ASSERT_NE(grown, root);
    EXPECT_EQ(grown->asSplit()->ratio, 0.6);
    EXPECT_EQ(grown->asSplit()->first, t0) << "leaves are shared, not copied";
    EXPECT_EQ(grown->asSplit()->second->asSplit()->ratio, 0.25);
    EXPECT_EQ(leafIds(grown), (QStringList{"t0", "t1", "t3", "t2"}));
    EXPECT_EQ(root->asSplit()->second->asSplit()->second, t2) << "the old tree is untouched";

    NodePtr shrunk = removeLeaf(grown, "t1");
    EXPECT_EQ(leafIds(shrunk), (QStringList{"t0", "t3", "t2"}));
    EXPECT_EQ(shrunk->asSplit()->ratio, 0.6);
    EXPECT_EQ(shrunk->asSplit()->second->asSplit()->axis, Axis::vertical);
    EXPECT_EQ(removeLeaf(t0, "t0"), nullptr);
    EXPECT_EQ(leafIds(removeLeaf(root, "t9")), leafIds(root));
}

TEST(SplitTreeTest, EdgeLeafCrossesOtherAxesAtTheirFirstChild) {
    // H( V(a, b), V(c, d) )
    auto leaf = [](const char *id) { return std::make_shared<Leaf>(id); };
    NodePtr tree = std::make_shared<Split>(Axis::horizontal, std::make_shared<Split>(Axis::vertical, leaf("a"), leaf("b")),
                                           std::make_shared<Split>(Axis::vertical, leaf("c"), leaf("d")));
    EXPECT_EQ(edgeLeaf(tree, Axis::horizontal, true), "a");
    EXPECT_EQ(edgeLeaf(tree, Axis::horizontal, false), "c");
    EXPECT_EQ(edgeLeaf(tree, Axis::vertical, false), "b");
    EXPECT_EQ(neighborOf(tree, "d", Dir::left), "a");
    EXPECT_EQ(neighborOf(tree, "b", Dir::right), "c");
    EXPECT_EQ(neighborOf(tree, "d", Dir::top), "c");
    EXPECT_FALSE(neighborOf(nullptr, "a", Dir::left));
}

} // namespace split_tree_test

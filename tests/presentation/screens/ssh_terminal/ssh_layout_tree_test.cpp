#include <gtest/gtest.h>

#include "presentation/screens/ssh_terminal/ssh_layout_tree.h"
#include "support/qt_printers.h"

namespace ssh_layout_tree_test {

namespace {

using Axis = SshNode::Axis;
SshNodePtr L(int id) { return SshNode::leaf(id); }
SshNodePtr H(SshNodePtr a, SshNodePtr b) { return SshNode::split(Axis::horizontal, std::move(a), std::move(b)); }
SshNodePtr V(SshNodePtr a, SshNodePtr b) { return SshNode::split(Axis::vertical, std::move(a), std::move(b)); }

TEST(SshLayoutTree, HelpersReadTheTree) {
    const SshNodePtr tree = H(V(L(4), L(2)), H(L(7), L(1)));
    EXPECT_EQ(SshTree::collectLeafIds(tree), (QList<int>{4, 2, 7, 1}));
    EXPECT_EQ(SshTree::firstLeafId(tree), 4);
    EXPECT_EQ(SshTree::firstLeafId(L(9)), 9);
    for (int id : {4, 2, 7, 1}) EXPECT_TRUE(SshTree::containsId(tree, id)) << id;
    EXPECT_FALSE(SshTree::containsId(tree, 3));
    EXPECT_FALSE(SshTree::containsId(nullptr, 3));
}

TEST(SshLayoutTree, TreeOperationsAsTables) {
    struct Case {
        const char *what;
        SshNodePtr result;
        const char *expected;
    } cases[] = {
        {"splitLast on a leaf", SshTree::splitLast(L(1), 2), "h(1,2)"},
        {"splitLast follows second", SshTree::splitLast(V(L(1), H(L(2), L(3))), 4), "v(1,h(2,h(3,4)))"},
        {"insert after, vertical", SshTree::insertInTree(H(L(1), L(2)), 2, L(5), Axis::vertical, true), "h(1,v(2,5))"},
        {"insert before, horizontal", SshTree::insertInTree(H(L(1), L(2)), 1, L(5), Axis::horizontal, false), "h(h(5,1),2)"},
        {"insert at a missing target", SshTree::insertInTree(H(L(1), L(2)), 9, L(5), Axis::vertical, true), "h(1,2)"},
        {"remove a deep leaf", SshTree::removeFromTree(H(L(1), V(L(2), L(3))), 3), "h(1,2)"},
        {"remove the first leaf", SshTree::removeFromTree(H(L(1), V(L(2), L(3))), 1), "v(2,3)"},
        {"remove a missing id", SshTree::removeFromTree(H(L(1), L(2)), 7), "h(1,2)"},
        {"remove the only leaf", SshTree::removeFromTree(L(1), 1), "-"},
    };
    for (const auto &c : cases) EXPECT_EQ(SshTree::describe(c.result), QString::fromLatin1(c.expected)) << c.what;
}

TEST(SshLayoutTree, RebuiltSplitsKeepTheirRatio) {
    SshNodePtr tree = H(L(1), V(L(2), L(3)));
    tree->ratio = 0.3;
    tree->second->ratio = 0.8;
    const SshNodePtr out = SshTree::insertInTree(tree, 3, L(4), Axis::horizontal, true);
    EXPECT_DOUBLE_EQ(out->ratio, 0.3);
    EXPECT_DOUBLE_EQ(out->second->ratio, 0.8);
    EXPECT_DOUBLE_EQ(out->second->second->ratio, 0.5); // the new split
    EXPECT_DOUBLE_EQ(SshTree::removeFromTree(out, 4)->second->ratio, 0.8);
}

TEST(SshLayoutTree, FindMainTabIdCornerCases) {
    SshLayouts layouts{{1, H(L(1), L(5))}, {2, L(2)}, {3, H(L(3), L(5))}}; // 5 in two trees: the first wins
    const QSet<int> splitOnly{5, 6};
    struct Case {
        int id;
        std::optional<int> main;
    } cases[] = {{1, 1}, {2, 2}, {8, 8}, {5, 1}, {6, std::nullopt}};
    for (const auto &c : cases) EXPECT_EQ(SshTree::findMainTabId(layouts, splitOnly, c.id), c.main) << c.id;
}

TEST(SshLayoutState, SplitRightThenBottomOnTheNewPane) {
    SshLayoutState s;
    auto first = s.prepareSplit(1); // no tree yet: a one-leaf tree of the tab is stored first
    ASSERT_TRUE(first);
    EXPECT_EQ(SshTree::describe(SshTree::treeOf(s.layouts, 1)), "1");
    s.placeSplit(first->first, first->second, 1, 2, SshDir::right);
    auto second = s.prepareSplit(2);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->first, 1);
    s.placeSplit(second->first, second->second, 2, 3, SshDir::bottom);
    const SshNodePtr tree = SshTree::treeOf(s.layouts, 1);
    EXPECT_EQ(SshTree::describe(tree), "h(1,v(2,3))");
    EXPECT_DOUBLE_EQ(tree->ratio, 0.5);
    EXPECT_DOUBLE_EQ(tree->second->ratio, 0.5);
    EXPECT_EQ(s.splitOnly, (QSet<int>{2, 3}));
}

TEST(SshLayoutState, ClosingPanes) {
    struct Case {
        const char *what;
        int close;
        const char *tree;       // of the tab after closing, under `key`
        int key;
        std::optional<int> newMain;
    } cases[] = {
        {"the main pane: the first leaf takes the tab", 1, "v(2,3)", 2, 2},
        {"a split pane", 3, "h(1,2)", 1, std::nullopt},
        {"a pane deep in first", 2, "h(1,3)", 1, std::nullopt},
    };
    for (const auto &c : cases) {
        SshLayoutState s;
        s.layouts = {{1, H(L(1), V(L(2), L(3)))}};
        s.splitOnly = {2, 3};
        EXPECT_EQ(s.closePane(c.close), c.newMain) << c.what;
        EXPECT_EQ(SshTree::describe(SshTree::treeOf(s.layouts, c.key)), QString::fromLatin1(c.tree)) << c.what;
        EXPECT_FALSE(s.splitOnly.contains(c.key)) << c.what;
        EXPECT_FALSE(s.splitOnly.contains(c.close)) << c.what;
        if (c.key != 1) {
            EXPECT_EQ(SshTree::treeOf(s.layouts, 1), nullptr) << c.what;
        }
    }
    SshLayoutState last;
    last.layouts = {{1, H(L(1), L(2))}};
    last.splitOnly = {2};
    last.closePane(2);
    EXPECT_EQ(SshTree::describe(SshTree::treeOf(last.layouts, 1)), "1");
    last.closePane(1);
    EXPECT_TRUE(last.layouts.isEmpty());
}

TEST(SshLayoutState, CloseTabListsEveryPaneOnce) {
    SshLayoutState s;
    s.layouts = {{1, H(L(1), V(L(2), L(3)))}, {4, L(9)}}; // tree 4 lacks its own key
    s.splitOnly = {2, 3, 9};
    EXPECT_EQ(s.closeTab(1), (QList<int>{1, 2, 3}));
    EXPECT_EQ(s.closeTab(4), (QList<int>{9, 4}));
    EXPECT_EQ(s.closeTab(7), (QList<int>{7}));
    EXPECT_TRUE(s.layouts.isEmpty());
    EXPECT_TRUE(s.splitOnly.isEmpty());
}

TEST(SshLayoutState, MovingPanesStaysWithinATab) {
    struct Case {
        const char *what;
        int dragged, target;
        SshDir dir;
        bool changed;
        const char *tab1;
    } cases[] = {
        {"beside another pane", 3, 1, SshDir::top, true, "h(v(3,1),2)"},
        {"to the left", 2, 1, SshDir::left, true, "h(h(2,1),3)"},
        {"a drop on itself", 2, 2, SshDir::left, false, "h(1,v(2,3))"},
        {"into another tab", 2, 4, SshDir::right, false, "h(1,v(2,3))"},
        {"an unknown pane", 8, 1, SshDir::right, false, "h(1,v(2,3))"},
    };
    for (const auto &c : cases) {
        SshLayoutState s;
        s.layouts = {{1, H(L(1), V(L(2), L(3)))}, {4, H(L(4), L(5))}};
        s.splitOnly = {2, 3, 5, 8};
        EXPECT_EQ(s.movePane(c.dragged, c.target, c.dir), c.changed) << c.what;
        EXPECT_EQ(SshTree::describe(SshTree::treeOf(s.layouts, 1)), QString::fromLatin1(c.tab1)) << c.what;
        EXPECT_EQ(SshTree::describe(SshTree::treeOf(s.layouts, 4)), "h(4,5)") << c.what;
    }
}

} // namespace

} // namespace ssh_layout_tree_test

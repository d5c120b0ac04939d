#include "domain/services/local_terminal/tab.h"

#include <gtest/gtest.h>

#include "local_terminal_fakes.h"

namespace tab_test {

using namespace lterm;
using ltermtest::FakePtyLog;

// "t0" for a leaf, "H(a,b)" / "V(a,b)" for splits, the ratio after the letter when it is not 0.5.
QString shape(const NodePtr &n) {
    if (!n) return QStringLiteral("-");
    if (const Leaf *l = n->asLeaf()) return l->id;
    const Split *s = n->asSplit();
    QString head = s->axis == Axis::horizontal ? QStringLiteral("H") : QStringLiteral("V");
    if (s->ratio != 0.5) head += QString::number(s->ratio);
    return head + QLatin1Char('(') + shape(s->first) + QLatin1Char(',') + shape(s->second) + QLatin1Char(')');
}

QStringList paneIds(const Tab &t) {
    QStringList out;
    for (Pty *p : t.panes()) out << p->id();
    return out;
}

class TabTest : public ::testing::Test {
protected:
    std::shared_ptr<FakePtyLog> log = std::make_shared<FakePtyLog>();
    std::unique_ptr<Tab> tab(const QString &name = QStringLiteral("zsh")) {
        return std::make_unique<Tab>(name, std::nullopt, ltermtest::fakeContext(log));
    }
    void expectLeavesArePanes(const Tab &t) {
        QStringList leaves = leafIds(t.root), panes = paneIds(t);
        leaves.sort();
        panes.sort();
        EXPECT_EQ(leaves, panes);
    }
};

TEST_F(TabTest, IdsAndLabelsAreNeverReused) {
    auto t = tab();
    ASSERT_EQ(paneIds(*t), QStringList{"t0"});
    EXPECT_EQ(t->pane("t0")->label(), "A");
    EXPECT_EQ(shape(t->root), "t0");
    t->split("t0", Dir::right);
    EXPECT_EQ(t->pane("t1")->label(), "B");
    t->close("t1");
    t->split("t0", Dir::right);
    EXPECT_EQ(paneIds(*t), (QStringList{"t0", "t2"}));
    EXPECT_EQ(t->pane("t2")->label(), "C");
    EXPECT_EQ(log->ended.size(), 1) << "closing t1 ended its shell";

    auto big = tab();
    for (int i = 1; i < 27; ++i) big->split(QStringLiteral("t%1").arg(i - 1), Dir::bottom);
    EXPECT_EQ(big->pane("t25")->label(), "Z");
    EXPECT_EQ(big->pane("t26")->label(), "26") << "the 27th pane";
    expectLeavesArePanes(*big);
}

TEST_F(TabTest, SplitPlacesTheNewPaneOnTheNamedSide) {
    struct Case {
        Dir dir;
        const char *tree;
    } cases[] = {{Dir::right, "H(t0,t1)"}, {Dir::left, "H(t1,t0)"}, {Dir::bottom, "V(t0,t1)"}, {Dir::top, "V(t1,t0)"}};
    for (const Case &c : cases) {
        auto t = tab();
        t->split("t0", c.dir);
        EXPECT_EQ(shape(t->root), c.tree);
        EXPECT_EQ(t->lastSplitPaneId, "t1");
    }
}

TEST_F(TabTest, SplitsKeepEveryDividerPosition) {
    auto t = tab();
    t->split("t0", Dir::right);
    t->root->asSplit()->ratio = 0.3;
    t->split("t1", Dir::bottom);
    t->root->asSplit()->second->asSplit()->ratio = 0.8;
    t->split("t0", Dir::bottom);
    EXPECT_EQ(shape(t->root), "H0.3(V(t0,t3),V0.8(t1,t2))");
    t->close("t3");
    EXPECT_EQ(shape(t->root), "H0.3(t0,V0.8(t1,t2))");
    expectLeavesArePanes(*t);
}

TEST_F(TabTest, ClosingLiftsTheSiblingSubtreeWithItsRatio) {
    auto t = tab();
    t->split("t0", Dir::right);
    t->split("t1", Dir::bottom);
    t->root->asSplit()->second->asSplit()->ratio = 0.7;
    t->close("t0");
    EXPECT_EQ(shape(t->root), "V0.7(t1,t2)");
    t->close("t2");
    EXPECT_EQ(shape(t->root), "t1");
    t->close("t1");
    EXPECT_EQ(shape(t->root), "t1") << "the last pane stays";
    EXPECT_EQ(paneIds(*t), QStringList{"t1"});
    EXPECT_FALSE(t->pane("t1")->isDisposed());
}

TEST_F(TabTest, NeighboursInBothTrees) {
    // Left t0, right a vertical split of t1 over t2.
    auto a = tab();
    a->split("t0", Dir::right);
    a->split("t1", Dir::bottom);
    ASSERT_EQ(shape(a->root), "H(t0,V(t1,t2))");
    // Left a horizontal split t0 | t1, right t2.
    auto b = tab();
    b->split("t0", Dir::right);
    b->split("t1", Dir::right);
    b->root = std::make_shared<Split>(Axis::horizontal,
                                      std::make_shared<Split>(Axis::horizontal, std::make_shared<Leaf>("t0"), std::make_shared<Leaf>("t1")),
                                      std::make_shared<Leaf>("t2"));
    ASSERT_EQ(shape(b->root), "H(H(t0,t1),t2)");

    struct Case {
        Tab *tab;
        const char *from;
        Dir dir;
        const char *expected; // "" for none
    } cases[] = {
        {a.get(), "t0", Dir::right, "t1"}, {a.get(), "t2", Dir::left, "t0"},  {a.get(), "t2", Dir::top, "t1"},
        {a.get(), "t1", Dir::bottom, "t2"}, {a.get(), "t0", Dir::top, ""},    {a.get(), "t0", Dir::bottom, ""},
        {a.get(), "t0", Dir::left, ""},    {a.get(), "t1", Dir::right, ""},   {a.get(), "t9", Dir::left, ""},
        {b.get(), "t2", Dir::left, "t1"},  {b.get(), "t0", Dir::right, "t1"}, {b.get(), "t1", Dir::right, "t2"},
        {b.get(), "t1", Dir::left, "t0"},
    };
    for (const Case &c : cases) {
        const auto got = c.tab->neighbor(c.from, c.dir);
        EXPECT_EQ(got.value_or(QString()), QString::fromLatin1(c.expected)) << c.from << " dir " << int(c.dir);
    }
}

TEST_F(TabTest, MoveCollapsesTheOldPlaceAndKeepsThePaneRunning) {
    auto t = tab();
    t->split("t0", Dir::right);
    t->split("t1", Dir::bottom);
    Pty *moved = t->pane("t2");
    t->move("t2", "t0", Dir::bottom);
    EXPECT_EQ(shape(t->root), "H(V(t0,t2),t1)");
    EXPECT_EQ(t->pane("t2"), moved);
    EXPECT_FALSE(moved->isDisposed());
    EXPECT_TRUE(log->ended.isEmpty());
    t->move("t1", "t1", Dir::left);
    EXPECT_EQ(shape(t->root), "H(V(t0,t2),t1)") << "a pane dropped on itself stays";
    expectLeavesArePanes(*t);
}

TEST_F(TabTest, ReplacePaneKeepsIdLabelAndPlace) {
    ltermtest::FakeSshFactory ssh;
    auto t = tab();
    t->workingDirectory = "/srv/tab";
    t->split("t0", Dir::right, QStringLiteral("/srv/split"));
    t->split("t0", Dir::bottom);
    Pty *old = t->pane("t1");
    const QString treeBefore = shape(t->root);
    ConnectionProfile profile("p1", "", "", "", 0, "", "");
    profile.engine = "SSH Only";
    profile.host = "example.org";
    profile.port = 22;
    t->replacePane("t1", profile, QStringLiteral("ssh_p1"));
    Pty *now = t->pane("t1");
    ASSERT_NE(now, old);
    EXPECT_EQ(now->label(), "B");
    ASSERT_TRUE(now->sshProfile());
    EXPECT_EQ(now->sshKey(), "ssh_p1");
    EXPECT_EQ(paneIds(*t), (QStringList{"t0", "t1", "t2"}));
    EXPECT_EQ(shape(t->root), treeBefore);
    EXPECT_EQ(t->paneSeq, 3);

    t->replacePane("t1");
    EXPECT_FALSE(t->pane("t1")->sshProfile());
    EXPECT_EQ(ssh.made.first()->disposes, 1);
    EXPECT_EQ(log->launches.last().workingDirectory, "/srv/tab") << "the tab's folder, not the old pane's";
    t->replacePane("t7");
    EXPECT_EQ(paneIds(*t), (QStringList{"t0", "t1", "t2"}));
}

TEST_F(TabTest, EmptyTabAndDispose) {
    auto e = Tab::empty("api", QStringLiteral("/srv"), ltermtest::fakeContext(log));
    EXPECT_TRUE(e->customName);
    EXPECT_EQ(e->paneCount(), 0);
    EXPECT_FALSE(e->root);
    Pty *first = e->spawn();
    EXPECT_EQ(first->id(), "t0");
    EXPECT_EQ(shape(e->root), "t0");
    EXPECT_EQ(log->launches.last().workingDirectory, "/srv");

    auto t = tab();
    t->split("t0", Dir::right);
    t->dispose();
    EXPECT_EQ(log->ended.size(), 2);
    EXPECT_EQ(t->paneCount(), 2) << "the map stays";
    EXPECT_NE(e->serial(), t->serial());
}

} // namespace tab_test

#include <gtest/gtest.h>

#include "domain/models/group_tree.h"
#include "support/qt_printers.h"

namespace group_tree_test {

namespace {
SshGroup g(const QString &id, std::optional<QString> parent = std::nullopt) {
    SshGroup out;
    out.id = id;
    out.name = id.toUpper();
    out.parentId = std::move(parent);
    return out;
}

QStringList walk(const QList<FlattenedGroup> &list) {
    QStringList out;
    for (const auto &f : list) out << QString("%1:%2").arg(f.depth).arg(f.group.id);
    return out;
}
} // namespace

TEST(GroupTreeTest, FlattensDepthFirstInStoredOrder) {
    // b is stored before its parent a's other child; an empty parentId is top level too.
    const QList<SshGroup> groups = {g("a"), g("b"), g("a2", "a"), g("a1x", "a2"), g("a1", "a"), g("c", QString())};
    EXPECT_EQ(walk(GroupTree::flattened(groups)), QStringList({"0:a", "1:a2", "2:a1x", "1:a1", "0:b", "0:c"}));
    EXPECT_EQ(GroupTree::descendantIds(groups, "a"), QStringList({"a2", "a1x", "a1"}));
    EXPECT_TRUE(GroupTree::descendantIds(groups, "b").isEmpty());
    EXPECT_EQ(GroupTree::roots(groups).size(), 3);
}

TEST(GroupTreeTest, OrphansAndLoopsAreLeftOutOrShownAtTheTopOnRequest) {
    // "o" names a missing parent; "x" and "y" are each other's parents.
    const QList<SshGroup> groups = {g("a"), g("o", "gone"), g("oc", "o"), g("x", "y"), g("y", "x")};
    EXPECT_EQ(walk(GroupTree::flattened(groups)), QStringList({"0:a"}));
    EXPECT_EQ(walk(GroupTree::flattened(groups, true)), QStringList({"0:a", "0:o", "1:oc", "0:x", "1:y"}));
    EXPECT_EQ(GroupTree::descendantIds(groups, "x"), QStringList({"y"})) << "the loop ends at the start";
    EXPECT_EQ(GroupTree::breadcrumb(groups, QString("oc")), "O › OC") << "stops at the missing parent";
}

TEST(GroupTreeTest, BreadcrumbNamesTopDownAndKeepsTheTwentyNearest) {
    QList<SshGroup> chain = {g("l0")};
    for (int i = 1; i < 25; ++i) chain << g(QString("l%1").arg(i), QString("l%1").arg(i - 1));
    const QList<SshGroup> three = {g("a"), g("b", "a"), g("c", "b")};
    EXPECT_EQ(GroupTree::breadcrumb(three, QString("c")), "A › B › C");
    EXPECT_EQ(GroupTree::breadcrumb(three, std::nullopt), "");
    EXPECT_EQ(GroupTree::breadcrumb(three, QString("nope")), "");
    const QStringList names = GroupTree::breadcrumb(chain, QString("l24")).split(" › ");
    ASSERT_EQ(names.size(), 20);
    EXPECT_EQ(names.first(), "L5");
    EXPECT_EQ(names.last(), "L24");
}

} // namespace group_tree_test

#include <gtest/gtest.h>

#include "domain/services/git/git_conflict.h"
#include "support/qt_printers.h"

namespace git_conflict_test {

namespace {

ConflictSeg ctx(QStringList lines) { return {false, std::move(lines), {}, {}}; }
ConflictSeg block(QStringList ours, QStringList theirs) { return {true, {}, std::move(ours), std::move(theirs)}; }

struct ParseCase {
    const char *name;
    QString text;
    QList<ConflictSeg> segs;
};

TEST(GitConflictParse, SplitsContextAndBlocks) {
    const QList<ParseCase> cases = {
        {"one block", "a\n<<<<<<< HEAD\nb\n=======\nc\n>>>>>>> dev\nd\n", {ctx({"a"}), block({"b"}, {"c"}), ctx({"d", ""})}},
        {"diff3 ancestor dropped", "<<<<<<< HEAD\nb\n||||||| base\nold\n=======\nc\n>>>>>>> dev",
         {block({"b"}, {"c"})}},
        {"adjacent blocks", "<<<<<<< a\n1\n=======\n2\n>>>>>>> b\n<<<<<<< a\n3\n=======\n4\n>>>>>>> b",
         {block({"1"}, {"2"}), block({"3"}, {"4"})}},
        {"leading marker", "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> dev\ntail", {block({"x"}, {"y"}), ctx({"tail"})}},
        {"missing separator", "a\n<<<<<<< HEAD\nb\nc\n>>>>>>> dev", {ctx({"a"}), block({"b", "c", ">>>>>>> dev"}, {})}},
        {"missing closing marker", "<<<<<<< HEAD\nb\n=======\nc\nd", {block({"b"}, {"c", "d"})}},
        {"indented marker is text", "  <<<<<<< HEAD\n=======\n>>>>>>> x", {ctx({"  <<<<<<< HEAD", "=======", ">>>>>>> x"})}},
        {"inner opener belongs to ours", "<<<<<<< a\n<<<<<<< b\n=======\nt\n>>>>>>> c", {block({"<<<<<<< b"}, {"t"})}},
        {"no markers", "plain\ntext", {ctx({"plain", "text"})}},
    };
    for (const ParseCase &c : cases) EXPECT_EQ(GitConflict::parse(c.text), c.segs) << c.name;
}

TEST(GitConflictParse, RebuildsFromTheChosenTexts) {
    const auto segs = GitConflict::parse("a\n<<<<<<< HEAD\nb\n=======\nc\n>>>>>>> dev\nd\n");
    const ConflictSeg &b = segs[1];
    EXPECT_EQ(GitConflict::rebuild(segs, {GitConflict::oursText(b)}), "a\nb\nd\n");
    EXPECT_EQ(GitConflict::rebuild(segs, {GitConflict::bothText(b)}), "a\nb\nc\nd\n");
    EXPECT_EQ(GitConflict::rebuild(segs, {GitConflict::theirsText(b)}), "a\nc\nd\n");
    // An empty result leaves one empty line.
    EXPECT_EQ(GitConflict::rebuild(segs, {QString()}), "a\n\nd\n");
    // An empty "theirs": Both is the ours lines alone.
    const auto oneSided = GitConflict::parse("<<<<<<< a\nx\n=======\n>>>>>>> b");
    EXPECT_EQ(GitConflict::bothText(oneSided[0]), "x");
}

TEST(GitConflictParse, LongContextIsElidedAndBlocksAreNumbered) {
    QStringList ten;
    for (int i = 1; i <= 10; ++i) ten << QString::number(i);
    EXPECT_EQ(GitConflict::shownContext(ten, "lines"), QStringList({"1", "2", "3", "  ⋯ 4 lines ⋯", "8", "9", "10"}));
    EXPECT_EQ(GitConflict::shownContext({"a", "", "c", "d", "e", "f"}, "lines"), QStringList({"a", " ", "c", "d", "e", "f"}));
    EXPECT_EQ(GitConflict::shownContext({"1", "2", "3", "4", "5", "6", "7"}, "lines")[3], "  ⋯ 1 lines ⋯");

    const auto segs = GitConflict::parse("<<<<<<< a\n1\n=======\n2\n>>>>>>> b\nmid\n<<<<<<< a\n3\n=======\n4\n>>>>>>> b");
    EXPECT_EQ(GitConflict::blockCount(segs), 2);
    EXPECT_EQ(GitConflict::blockNumber(segs, 0), 1);
    EXPECT_EQ(GitConflict::blockNumber(segs, 2), 2);
}

} // namespace

} // namespace git_conflict_test

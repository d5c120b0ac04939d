#include <gtest/gtest.h>

#include "domain/services/git/editor_git_diff.h"
#include "domain/services/git/editor_git_rules.h"
#include "support/qt_printers.h"

namespace editor_git_diff_test {

namespace {

using EditorGitDiff::DKind;
using EditorGitDiff::DRow;
using EditorGitDiff::pair;
using EditorGitDiff::parseDiff;

// A row as "kind old new text" for compact tables.
QString show(const DRow &r) {
    static const char *kinds[] = {"ctx", "add", "del", "hunk", "meta"};
    auto n = [](const std::optional<int> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return QString::fromLatin1(kinds[int(r.kind)]) + u' ' + n(r.oldNo) + u' ' + n(r.newNo) + u' ' + r.text;
}

QStringList parsed(const QString &text) {
    QStringList out;
    for (const DRow &r : parseDiff(text.split(u'\n'))) out << show(r);
    return out;
}

TEST(EditorGitDiff, ParsesRowsWithTheirNumbers) {
    struct Case {
        const char *name;
        QString diff;
        QStringList rows;
    };
    const QList<Case> cases = {
        {"headers skipped, heading kept, numbers from the hunk",
         "diff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n@@ -10,3 +12,4 @@ class Foo\n ctx\n-old\n+new\n+more",
         {"hunk - - class Foo", "ctx 10 12 ctx", "del 11 - old", "add - 13 new", "add - 14 more"}},
        {"a hunk without heading", "@@ -1 +1 @@\n x", {"hunk - - ", "ctx 1 1 x"}},
        {"a header that does not match keeps the counters",
         "@@@ -1,2 -1,2 +1,3 @@@ fn\n x", {"hunk - - @ -1,2 -1,2 +1,3 @ fn", "ctx 0 0 x"}},
        {"no-newline marker gives no row", "@@ -1 +1 @@\n-a\n\\ No newline at end of file\n+b", {"hunk - - ", "del 1 - a", "add - 1 b"}},
        // Inside a hunk a removed SQL comment or an added "++ x" line is a change, not a header.
        {"change lines that read like headers",
         "--- a/q.sql\n+++ b/q.sql\n@@ -1,2 +1,2 @@\n--- comment\n+++ plus\n same",
         {"hunk - - ", "del 1 - -- comment", "add - 1 ++ plus", "ctx 2 2 same"}},
        {"a new file's headers end the hunk",
         "@@ -1 +1 @@\n-a\ndiff --git a/g b/g\n--- a/g\n+++ b/g\n@@ -5 +5 @@\n+b",
         {"hunk - - ", "del 1 - a", "hunk - - ", "add - 5 b"}},
        {"a plain message is one context row from 0", "(tidak ada perubahan teks — mungkin file biner atau untracked)",
         {"ctx 0 0 (tidak ada perubahan teks — mungkin file biner atau untracked)"}},
        {"only header lines give nothing", "diff --git a/x b/x\nnew file mode 100644\nindex 0..1\n--- /dev/null\n+++ b/x", {}},
        {"an empty line is empty context", "@@ -3 +3 @@\n\n x", {"hunk - - ", "ctx 3 3 ", "ctx 4 4 x"}},
    };
    for (const Case &c : cases) EXPECT_EQ(parsed(c.diff), c.rows) << c.name;
}

TEST(EditorGitDiff, PairsEachRunOfChangesByPosition) {
    auto sides = [](const QString &text) {
        QStringList out;
        for (const EditorGitDiff::SplitRow &s : pair(parseDiff(text.split(u'\n')))) {
            if (s.hunk) {
                out << QStringLiteral("@@ ") + *s.hunk;
                continue;
            }
            out << (s.left ? s.left->text : QStringLiteral("∅")) + QStringLiteral(" | ") + (s.right ? s.right->text : QStringLiteral("∅"));
        }
        return out;
    };
    EXPECT_EQ(sides("@@ -1,3 +1,2 @@ h\n x\n-a\n-b\n+c\n y"), QStringList({"@@ h", "x | x", "a | c", "b | ∅", "y | y"}));
    // The order inside a run does not matter: c added before a was removed still pairs them.
    EXPECT_EQ(sides("@@ -1 +1 @@\n x\n+c\n-a"), QStringList({"@@ ", "x | x", "a | c"}));
    EXPECT_EQ(sides("@@ -1 +1 @@\n+n1\n+n2"), QStringList({"@@ ", "∅ | n1", "∅ | n2"}));
}

TEST(EditorGitRules, CleansBranchNames) {
    const QList<std::pair<QString, QString>> cases = {
        {" fix login:ui? ", "fix-loginui"}, {"???", ""},          {"feature login", "feature-login"},
        {"feature/login", "feature/login"}, {"a\t b\n c", "a-b-c"}, {"x~^*[]\\y", "xy"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(EditorGitRules::cleanBranchName(in), out) << in.toStdString();
}

TEST(EditorGitRules, ReadsCommitsAndTheirFiles) {
    const QString log = QStringLiteral("h1\x1f" "Ann\x1f" "2 hours ago\x1f" "fix\x1f" "tail\n\n  \nbad\x1fline\nh2\x1f" "Bo\x1f" "now\x1f" "add");
    const QList<PanelCommit> commits = EditorGitRules::parseLog(log);
    ASSERT_EQ(commits.size(), 2);
    EXPECT_EQ(commits[0], (PanelCommit{"h1", "Ann", "2 hours ago", "fix"}));
    EXPECT_EQ(commits[1].subject, "add");
    EXPECT_EQ(commits[0].shortHash(), "h1");
    EXPECT_EQ((PanelCommit{"0123456789", "", "", ""}).shortHash(), "0123456");

    QString nul = QStringLiteral("\nM");
    nul += QChar(0) + QStringLiteral("a b.txt") + QChar(0) + QStringLiteral("R087") + QChar(0) + QStringLiteral("old.txt") + QChar(0) +
           QStringLiteral("new é.txt") + QChar(0) + QStringLiteral("A") + QChar(0) + QStringLiteral("c") + QChar(0);
    const auto files = EditorGitRules::parseNameStatusZ(nul);
    ASSERT_EQ(files.size(), 3);
    EXPECT_EQ(files[0], std::pair(QString("M"), QString("a b.txt")));
    EXPECT_EQ(files[1], std::pair(QString("R087"), QString("new é.txt")));
    EXPECT_EQ(files[2], std::pair(QString("A"), QString("c")));
}

TEST(EditorGitRules, SortsEntriesIntoSectionsWithTheirLetters) {
    struct Case {
        QString xy;
        QString letter;
        bool conflict, staged, unstaged;
    };
    const QList<Case> cases = {
        {"MM", "M", false, true, true},  {"AM", "A", false, true, true},  {"R ", "R", false, true, false},
        {" M", "M", false, false, true}, {"??", "U", false, false, true}, {"UU", "C", true, false, false},
        {"AA", "C", true, false, false}, {"DD", "C", true, false, false}, {" D", "D", false, false, true},
        {" T", "T", false, false, true},
    };
    for (const Case &c : cases) {
        const FileStatus f{"p", c.xy.left(1), c.xy.mid(1, 1)};
        EXPECT_EQ(EditorGitRules::letter(f), c.letter) << c.xy.toStdString();
        EXPECT_EQ(EditorGitRules::conflicts({f}).size() == 1, c.conflict) << c.xy.toStdString();
        EXPECT_EQ(EditorGitRules::stagedFiles({f}).size() == 1, c.staged) << c.xy.toStdString();
        EXPECT_EQ(EditorGitRules::unstagedFiles({f}).size() == 1, c.unstaged) << c.xy.toStdString();
    }
    EXPECT_EQ(EditorGitRules::statusColor("R"), QColor::fromRgba(0xFF06B6D4));
    EXPECT_EQ(EditorGitRules::statusColor("U"), QColor::fromRgba(0xFF6366F1));
    EXPECT_EQ(EditorGitRules::statusColor("T"), QColor::fromRgba(0xFFF59E0B));
}

TEST(EditorGitRules, OnlyANoUpstreamPushIsRepeated) {
    EXPECT_TRUE(EditorGitRules::needsUpstream({128, {}, "fatal: The current branch x has no upstream branch."}));
    EXPECT_TRUE(EditorGitRules::needsUpstream({1, {}, "to set the remote as upstream, use"}));
    EXPECT_FALSE(EditorGitRules::needsUpstream({1, "has no upstream", "rejected"})) << "stdout is not read";
    EXPECT_FALSE(EditorGitRules::needsUpstream({0, {}, "has no upstream"}));
}

} // namespace

} // namespace editor_git_diff_test

#include <gtest/gtest.h>

#include "domain/services/git/git_parse.h"
#include "support/qt_printers.h"

namespace git_parse_test {

namespace {

using namespace GitParse;

QString lines(std::initializer_list<const char *> l) {
    QStringList out;
    for (const char *s : l) out << QString::fromUtf8(s);
    return out.join(u'\n');
}

// ---- results ----

TEST(GitParse, CleanErrKeepsTheFirstTwoNonBlankLines) {
    struct Case {
        const char *err, *out, *expected;
    } cases[] = {
        {"\n   error: bad thing\n\nhint: one\nhint: two\n", "", "error: bad thing · hint: one"},
        {"first\n   indented second\nthird", "", "first ·    indented second"},
        {"  \n ", "fatal: from stdout\n", "fatal: from stdout"},
        {"", "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cleanErr({1, QString::fromUtf8(c.out), QString::fromUtf8(c.err)}), QString::fromUtf8(c.expected)) << c.err;
}

TEST(GitParse, ConflictMarkersAreFoundInEitherStream) {
    EXPECT_TRUE(resultHasConflict({1, "CONFLICT (content): Merge conflict in a.txt", ""}));
    EXPECT_TRUE(resultHasConflict({1, "", "error: you need to resolve your current index first\na.txt: needs merge"}));
    EXPECT_TRUE(resultHasConflict({1, "", "hint: after resolving the conflicts, mark the corrected paths"}));
    EXPECT_FALSE(resultHasConflict({1, "conflict in lower case", "fatal: not a git repository"}));
}

// ---- status and names ----

TEST(GitParse, StatusEntriesSkipTheOldPathOfARename) {
    const QString out = QStringLiteral("R  new name.txt") + QChar(0) + "old.txt" + QChar(0) + "?? dir/" + QChar(0) +
                        " M a\"b.txt" + QChar(0) + "UU c.txt" + QChar(0) + "";
    const QList<FileStatus> expected{{"new name.txt", "R", " "}, {"dir/", "?", "?"}, {"a\"b.txt", " ", "M"}, {"c.txt", "U", "U"}};
    EXPECT_EQ(parseStatusZ(out), expected);
}

TEST(GitParse, ConflictedLetterPairs) {
    struct Case {
        const char *xy;
        bool conflicted;
    } cases[] = {{"UU", true}, {"AA", true},  {"DD", true},  {"AU", true},  {"UD", true}, {"DU", true},
                 {"UA", true}, {"MM", false}, {"A ", false}, {"??", false}, {"AD", false}};
    for (const auto &c : cases) {
        const FileStatus s{"f", QString(QChar(c.xy[0])), QString(QChar(c.xy[1]))};
        EXPECT_EQ(s.conflicted(), c.conflicted) << c.xy;
    }
}

TEST(GitParse, UnquoteUndoesGitsCQuoting) {
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"\"with space\"", "with space"},
        {"\"a\\\"b.txt\"", "a\"b.txt"},
        {"\"caf\\303\\251.txt\"", "café.txt"},
        {"\"tab\\there\\\\x\"", "tab\there\\x"},
        {"\"", "\""},
    };
    for (const auto &c : cases) EXPECT_EQ(unquoteCPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(GitParse, NumstatReadsBinaryAndRenamedFiles) {
    const QChar n(0);
    const QString out =
        QStringLiteral("-\t-\tbin.dat") + n + "2\t0\tsp ace.txt" + n + "0\t0\t" + n + "old.txt" + n + "moved.txt" + n;
    const QList<ChangedFile> expected{{"bin.dat", 0, 0}, {"sp ace.txt", 2, 0}, {"moved.txt", 0, 0, "old.txt"}};
    EXPECT_EQ(parseNumstatZ(out), expected);
}

// ---- diffs ----

struct RowCase {
    const char *name;
    QString text;
    bool wholeFile;
    QList<DiffRow> rows;
};

DiffRow row(DiffKind k, const char *text, int index, std::optional<int> oldNo = {}, std::optional<int> newNo = {}) {
    return {k, QString::fromUtf8(text), oldNo, newNo, index};
}

TEST(GitParse, DiffRows) {
    using K = DiffKind;
    const RowCase cases[] = {
        {"staged diff: four meta rows, numbers follow the header",
         lines({"diff --git a/f b/f", "index 1..2 100644", "--- a/f", "+++ b/f", "@@ -10,3 +10,3 @@ fn()", " ten", "-old", "+new",
                " twelve", ""}),
         false,
         {row(K::meta, "diff --git a/f b/f", 0), row(K::meta, "index 1..2 100644", 1), row(K::meta, "--- a/f", 2),
          row(K::meta, "+++ b/f", 3), row(K::hunk, "@@ -10,3 +10,3 @@ fn()", 4), row(K::context, "ten", 5, 10, 10),
          row(K::del, "old", 6, 11), row(K::add, "new", 7, {}, 11), row(K::context, "twelve", 8, 12, 12)}},
        {"no newline marker is a meta row",
         lines({"@@ -1 +1 @@", "-a", "\\ No newline at end of file", "+b"}),
         false,
         {row(K::hunk, "@@ -1 +1 @@", 0), row(K::del, "a", 1, 1), row(K::meta, "\\ No newline at end of file", 2),
          row(K::add, "b", 3, {}, 1)}},
        {"change lines that read like headers stay changes inside a hunk",
         lines({"diff --git a/q.sql b/q.sql", "--- a/q.sql", "+++ b/q.sql", "@@ -1,3 +1,3 @@", " select 1;", "--- comment",
                "+++ x", " end", "diff --git a/r b/r", "--- a/r"}),
         false,
         {row(K::meta, "diff --git a/q.sql b/q.sql", 0), row(K::meta, "--- a/q.sql", 1), row(K::meta, "+++ b/q.sql", 2),
          row(K::hunk, "@@ -1,3 +1,3 @@", 3), row(K::context, "select 1;", 4, 1, 1), row(K::del, "-- comment", 5, 2),
          row(K::add, "++ x", 6, {}, 2), row(K::context, "end", 7, 3, 3), row(K::meta, "diff --git a/r b/r", 8),
          row(K::meta, "--- a/r", 9)}},
        {"an untracked file ending in a line break: one more empty added line",
         *untrackedDiffText("+++ first\nsecond\n"),
         true,
         {row(K::add, "+++ first", 0, {}, 1), row(K::add, "second", 1, {}, 2), row(K::add, "", 2, {}, 3)}},
        {"the commit header of show is plain rows numbered from 1",
         lines({"commit abc", "Author: A <a@b>", "", "    subject", "", "diff --git a/f b/f", "@@ -3 +3 @@", "-x", "+y", ""}),
         false,
         {row(K::context, "commit abc", 0, 1, 1), row(K::context, "Author: A <a@b>", 1, 2, 2), row(K::context, "", 2, 3, 3),
          row(K::context, "   subject", 3, 4, 4), row(K::context, "", 4, 5, 5), row(K::meta, "diff --git a/f b/f", 5),
          row(K::hunk, "@@ -3 +3 @@", 6), row(K::del, "x", 7, 3), row(K::add, "y", 8, {}, 3)}},
    };
    for (const auto &c : cases) EXPECT_EQ(parseDiff(c.text, c.wholeFile), c.rows) << c.name;
}

TEST(GitParse, SplitRowsPairDelsWithTheAddsThatFollow) {
    const auto split = pairDiff(parseDiff(
        lines({"@@ -1,3 +1,4 @@", "-a", "-b", "+A", "+B", "+C", " same", "\\ No newline at end of file", "+late", "-gone"})));
    ASSERT_EQ(split.size(), 7);
    EXPECT_TRUE(split[0].isHeader);
    EXPECT_EQ(split[0].header, "@@ -1,3 +1,4 @@");
    EXPECT_EQ(split[1].leftText, "a");
    EXPECT_EQ(split[1].rightText, "A");
    EXPECT_EQ(split[2].leftLine, 2);
    EXPECT_EQ(split[2].rightLine, 2);
    // The third added line has no partner.
    EXPECT_EQ(split[3].leftText, std::nullopt);
    EXPECT_EQ(split[3].leftKind, DiffKind::context);
    EXPECT_EQ(split[3].rightText, "C");
    EXPECT_EQ(split[4].leftText, "same");
    EXPECT_EQ(split[4].rightText, "same");
    // The marker is dropped; an add followed by a del gives two rows with one empty side each.
    EXPECT_EQ(split[5].rightText, "late");
    EXPECT_EQ(split[5].leftText, std::nullopt);
    EXPECT_EQ(split[6].leftText, "gone");
    EXPECT_EQ(split[6].rightText, std::nullopt);
}

TEST(GitParse, HunksEndAtTheNextFile) {
    const QString text = lines({"diff --git a/f b/f", "--- a/f", "+++ b/f", "@@ -1 +1 @@", "-a", "+b", "@@ -9 +9 @@", " c",
                                "diff --git a/g b/g", "--- a/g", "+++ b/g", "@@ -1 +1,2 @@", "+n", ""});
    const QList<Hunk> expected{{3, {4, 5}}, {6, {}}, {11, {12}}};
    EXPECT_EQ(computeHunks(text), expected);
    EXPECT_TRUE(hasHunkHeader(text));
    EXPECT_FALSE(hasHunkHeader("+only added\n+lines"));
    EXPECT_FALSE(hasHunkHeader("@@no blank"));
}

TEST(GitParse, UntrackedTextThatIsNotUtf8IsRefused) {
    EXPECT_EQ(untrackedDiffText("a\nb"), "+a\n+b");
    EXPECT_EQ(untrackedDiffText(QByteArray("\xff\xfe\x00zz", 5)), std::nullopt);
}

TEST(GitParse, LanguageFromTheLastDotOfThePath) {
    struct Case {
        const char *path, *lang;
    } cases[] = {{"lib/app.dart", "dart"},
                 {"App.TSX", "typescript"},
                 {"a.mjs", "javascript"},
                 {"x.yml", "yaml"},
                 {"src.d/Makefile", "plaintext"},
                 {"README", "plaintext"},
                 {"a.tar.gz", "plaintext"},
                 {"q.SQL", "sql"},
                 {"w.hpp", "cpp"},
                 {"page.htm", "xml"},
                 {"s.zsh", "bash"},
                 {"notes.md", "markdown"}};
    for (const auto &c : cases) EXPECT_EQ(langFromExt(c.path), c.lang) << c.path;
}

// ---- patches ----

const QStringList kWorked = lines({"diff --git a/f.txt b/f.txt", "index 1111111..2222222 100644", "--- a/f.txt", "+++ b/f.txt",
                                   "@@ -1,4 +1,4 @@", " one", "-two", "+TWO", " three", "-four", "+FOUR", ""})
                                .split(u'\n');
const QString kHeader = "diff --git a/f.txt b/f.txt\nindex 1111111..2222222 100644\n--- a/f.txt\n+++ b/f.txt\n";

TEST(GitParse, SelectedPatches) {
    const QStringList noNewline = lines({"--- a/f", "+++ b/f", "@@ -1,2 +1,2 @@", " a", "-b", "\\ No newline at end of file",
                                         "+B", "\\ No newline at end of file", ""})
                                      .split(u'\n');
    const QStringList twoHunks =
        lines({"--- a/f", "+++ b/f", "@@ -1,2 +1,2 @@ first", " a", "-b", "+B", "@@ -20,2 +20,2 @@ second", " y", "-z", "+Z", ""})
            .split(u'\n');
    struct Case {
        const char *name;
        QStringList lines;
        QSet<int> picked;
        bool forward;
        std::optional<QString> patch;
    } cases[] = {
        {"worked example, stage two to TWO",
         kWorked,
         {6, 7},
         true,
         kHeader + "@@ -1,4 +1,4 @@\n one\n-two\n+TWO\n three\n four\n"},
        {"worked example, unstage FOUR", kWorked, {10}, false, kHeader + "@@ -1,3 +1,4 @@\n one\n TWO\n three\n+FOUR\n"},
        {"an added line without its removed partner",
         kWorked,
         {7},
         true,
         kHeader + "@@ -1,4 +1,5 @@\n one\n two\n+TWO\n three\n four\n"},
        {"the marker follows a kept line",
         noNewline,
         {6},
         true,
         "--- a/f\n+++ b/f\n@@ -1,2 +1,3 @@\n a\n b\n\\ No newline at end of file\n+B\n\\ No newline at end of file\n"},
        {"the marker goes with a dropped line",
         noNewline,
         {4},
         true,
         "--- a/f\n+++ b/f\n@@ -1,2 +1,1 @@\n a\n-b\n\\ No newline at end of file\n"},
        {"only the second hunk picked keeps its own starts",
         twoHunks,
         {9},
         true,
         "--- a/f\n+++ b/f\n@@ -20,2 +20,3 @@ second\n y\n z\n+Z\n"},
        {"nothing picked", kWorked, {}, true, std::nullopt},
        {"only context picked", kWorked, {5, 8}, true, std::nullopt},
        {"no hunk at all", QStringList{"+a", "+b"}, {0}, true, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(buildSelectedPatch(c.lines, c.picked, c.forward), c.patch) << c.name;
}

// ---- recent repositories ----

TEST(GitParse, CountMaps) {
    using Map = QMap<QString, qint64>;
    struct Case {
        std::optional<QString> text;
        Map map;
    } cases[] = {
        {R"({"a":2.7})", {{"a", 2}}},
        {R"({"a":-2.7,"b":1700000000123})", {{"a", -2}, {"b", 1700000000123}}},
        {R"({"a":3,"b":"2"})", {}},
        {R"({"a":null})", {}},
        {"[1,2]", {}},
        {"not json", {}},
        {"", {}},
        {std::nullopt, {}},
    };
    for (const auto &c : cases) EXPECT_EQ(decodeCountMap(c.text), c.map) << c.text.value_or("<absent>").toStdString();
    const Map back{{"/r/a", 2}, {"/r/é", 1700000000123}};
    EXPECT_EQ(decodeCountMap(encodeCountMap(back)), back);
}

// ---- log, refs and graph ----

TEST(GitParse, Decorations) {
    using K = RefKind;
    struct Case {
        const char *text;
        QList<GitRef> refs;
    } cases[] = {
        {"HEAD -> refs/heads/main, refs/remotes/origin/main, tag: refs/tags/v1",
         {{"main", K::head, true}, {"origin/main", K::remote, false}, {"v1", K::tag, false}}},
        {"HEAD", {{"HEAD", K::head, false}}},
        {"refs/heads/feature/x, HEAD -> refs/heads/fix/y", {{"feature/x", K::local, false}, {"fix/y", K::head, true}}},
        {"refs/stash", {{"refs/stash", K::remote, false}}},
        {"tag: v2, plain", {{"v2", K::tag, false}, {"plain", K::local, false}}},
        {" , ", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(parseRefs(c.text), c.refs) << c.text;
}

TEST(GitParse, LogLinesOfSevenFields) {
    const QChar u(0x1F);
    const QString good =
        QStringList{"h2", "h1 hx", "Ann", "2 days ago", "2024-01-01T00:00:00+00:00", "sub, with comma", "HEAD -> refs/heads/main"}
            .join(u);
    const QString root = QStringList{"h1", "", "Bob", "3 days ago", "x", "root", ""}.join(u);
    const QList<Commit> commits = parseLog(good + "\n\n" + "short" + u + "line\n" + root);
    ASSERT_EQ(commits.size(), 2);
    EXPECT_EQ(commits[0].parents, QStringList({"h1", "hx"}));
    EXPECT_EQ(commits[0].subject, "sub, with comma");
    EXPECT_EQ(commits[0].refs, QList<GitRef>({{"main", RefKind::head, true}}));
    EXPECT_TRUE(commits[1].parents.isEmpty());
    EXPECT_EQ(wipCommit(3, "h2").subject, "Uncommitted changes (3 file)");
}

QList<Commit> graph(std::initializer_list<std::pair<const char *, QStringList>> rows) {
    QList<Commit> out;
    for (const auto &[hash, parents] : rows) {
        Commit c;
        c.hash = hash;
        c.parents = parents;
        out << c;
    }
    return out;
}

TEST(GitParse, LaneLayouts) {
    struct Case {
        const char *name;
        QList<Commit> commits;
        QList<int> lanes;
        int laneCount;
    } cases[] = {
        {"linear", graph({{"c", {"b"}}, {"b", {"a"}}, {"a", {}}}), {0, 0, 0}, 1},
        {"a merge", graph({{"m", {"a", "b"}}, {"a", {"r"}}, {"b", {"r"}}, {"r", {}}}), {0, 0, 1, 0}, 2},
        {"two tips on one parent", graph({{"t1", {"p"}}, {"t2", {"p"}}, {"p", {}}}), {0, 1, 0}, 2},
        {"a freed lane is taken again",
         graph({{"t1", {"p"}}, {"t2", {"p"}}, {"p", {"q"}}, {"t3", {"q"}}, {"q", {}}}),
         {0, 1, 0, 1, 0},
         2},
    };
    for (auto &c : cases) {
        const GraphLayout g = layoutGraph(c.commits);
        QList<int> lanes;
        for (const Commit &commit : c.commits) lanes << commit.lane;
        EXPECT_EQ(lanes, c.lanes) << c.name;
        EXPECT_EQ(g.laneCount, c.laneCount) << c.name;
        EXPECT_EQ(g.rowOfHash.value(c.commits.last().hash), c.commits.size() - 1) << c.name;
    }
    EXPECT_EQ(GitPalette::lane(10), GitPalette::lane(0));
    EXPECT_EQ(GitPalette::lane(13), QColor::fromRgba(0xFFAF52DE));
}

TEST(GitParse, RefListsCountsAndStashes) {
    EXPECT_EQ(parseRefList("main\n feature/x \n\n", RefKind::local, "feature/x"),
              QList<GitRef>({{"main", RefKind::local, false}, {"feature/x", RefKind::local, true}}));
    EXPECT_EQ(parseRefList("origin/HEAD\norigin/main\n", RefKind::remote),
              QList<GitRef>({{"origin/main", RefKind::remote, false}}));
    EXPECT_EQ(parseLeftRight("1\t2\n"), std::make_optional(std::pair{1, 2}));
    EXPECT_EQ(parseLeftRight("x 2"), std::make_optional(std::pair{0, 2}));
    EXPECT_EQ(parseLeftRight("1 2 3"), std::nullopt);
    EXPECT_EQ(parseStashList("stash@{0}: WIP on main: a\n\n stash@{1}: b \n"),
              QStringList({"stash@{0}: WIP on main: a", "stash@{1}: b"}));
}

} // namespace

} // namespace git_parse_test

#include <gtest/gtest.h>

#include "domain/services/git/git_screen_rules.h"
#include "support/qt_printers.h"

namespace git_screen_rules_test {

namespace {

QStringList paths(const QList<FileStatus> &files) {
    QStringList out;
    for (const FileStatus &f : files) out << f.path;
    return out;
}

TEST(GitScreenRules, ClassifiesStatusEntriesIntoOneListEach) {
    const QList<FileStatus> files = {{"mm", "M", "M"}, {"am", "A", "M"}, {"wt", " ", "M"}, {"new", "?", "?"},
                                     {"uu", "U", "U"}, {"aa", "A", "A"}, {"dd", "D", "D"}, {"del", "D", " "},
                                     {"ud", "U", "D"}};
    EXPECT_EQ(paths(GitRules::stagedFiles(files)), QStringList({"mm", "am", "del"}));
    EXPECT_EQ(paths(GitRules::unstagedFiles(files)), QStringList({"wt", "new"}));
}

TEST(GitScreenRules, StatusBadges) {
    const struct {
        const char *letter;
        unsigned rgb;
        const char *badge;
    } cases[] = {{"M", 0xF59E0B, "M"}, {"A", 0x34C759, "A"}, {"D", 0xFF375F, "D"}, {"R", 0x2EA8E6, "R"},
                 {"C", 0x2EA8E6, "C"}, {"?", 0x8E8E93, "U"}, {"T", 0x8E8E93, "T"}, {" ", 0x8E8E93, "•"}};
    for (const auto &c : cases) {
        const auto b = GitRules::statusColor(c.letter);
        EXPECT_EQ(b.color.rgb() & 0xFFFFFF, c.rgb) << c.letter;
        EXPECT_EQ(b.letter, c.badge) << c.letter;
    }
}

TEST(GitScreenRules, ProjectsRailOrderAndFilter) {
    GitRules::ProjectsView v;
    v.recent = {"/w/Beta", "/w/alpha", "/src/gamma"};
    v.openCounts = {{"/w/alpha", 5}, {"/src/gamma", 2}};
    v.lastOpened = {{"/src/gamma", 300}, {"/w/Beta", 200}};
    const struct {
        const char *sort;
        const char *filter;
        QStringList expected;
    } cases[] = {
        {"recent", "", {"/src/gamma", "/w/Beta", "/w/alpha"}},
        {"frequent", "", {"/w/alpha", "/src/gamma", "/w/Beta"}},
        {"name", "", {"/w/alpha", "/w/Beta", "/src/gamma"}},
        {"manual", "", {"/w/Beta", "/w/alpha", "/src/gamma"}},
        {"manual", " BETA ", {"/w/Beta"}},
        {"manual", "/W/", {"/w/Beta", "/w/alpha"}},
        {"manual", "zzz", {}},
    };
    for (const auto &c : cases) {
        v.sort = c.sort;
        v.filter = c.filter;
        EXPECT_EQ(GitRules::visibleProjects(v), c.expected) << c.sort << " / " << c.filter;
    }
}

TEST(GitScreenRules, ReorderCountsTheMovedElement) {
    const struct {
        int from, to;
        QStringList expected;
    } cases[] = {{0, 3, {"b", "c", "a"}}, {2, 0, {"c", "a", "b"}}, {0, 1, {"a", "b", "c"}}, {1, 1, {"a", "b", "c"}},
                 {0, 2, {"b", "a", "c"}}};
    for (const auto &c : cases) {
        QStringList list{"a", "b", "c"};
        GitRules::reorder(list, c.from, c.to);
        EXPECT_EQ(list, c.expected) << c.from << "->" << c.to;
    }
}

TEST(GitScreenRules, CloneFolderNames) {
    const struct {
        const char *url;
        std::optional<QString> name;
    } cases[] = {
        {"https://example.com/me/tool.git", "tool"}, {"https://example.com/me/tool", "tool"},
        {"git@host:tool.git", "tool"},               {"git@host:team/tool.git", "tool"},
        {"file:///srv/tool/", "tool"},               {" /srv/tool.git ", "tool"},
        {"https://example.com/..", std::nullopt},     {"https://example.com/.git", std::nullopt},
        {"./", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(GitRules::cloneFolderName(c.url), c.name) << c.url;
}

TEST(GitScreenRules, CompareStartsAtTheCurrentBranch) {
    const QStringList refs{"main", "dev", "origin/main"};
    const struct {
        std::optional<QString> current;
        const char *base, *compare;
    } cases[] = {{"main", "main", "dev"}, {"dev", "dev", "main"}, {std::nullopt, "main", "dev"}};
    for (const auto &c : cases) {
        const auto s = GitRules::compareStart(refs, c.current);
        EXPECT_EQ(s.base, c.base);
        EXPECT_EQ(s.compare, c.compare);
    }
    const auto same = GitRules::compareStart({"x", "x"}, std::nullopt);
    EXPECT_EQ(same.compare, "x");
}

TEST(GitScreenRules, PushSuggestionsAndTheFirstRemote) {
    EXPECT_EQ(GitRules::initialRemote({"upstream", "origin"}), "origin");
    EXPECT_EQ(GitRules::initialRemote({"upstream"}), "upstream");
    const QStringList branches{"origin/main", "origin/feature/x", "upstream/main"};
    const struct {
        const char *remote, *filter;
        QStringList expected;
    } cases[] = {{"origin", "", {"main", "feature/x"}},
                 {"upstream", "", {"main"}},
                 {"origin", "FEAT", {"feature/x"}},
                 {"origin", "   ", {"main", "feature/x"}},
                 // Blanks around a filter take part in the match.
                 {"origin", " main", {}}};
    for (const auto &c : cases)
        EXPECT_EQ(GitRules::pushSuggestions(branches, c.remote, c.filter), c.expected) << c.remote << "/" << c.filter;
}

TEST(GitScreenRules, AiDiffIsCutAtTwelveThousandCharacters) {
    const QString whole(12000, u'x');
    EXPECT_EQ(GitRules::aiDiff(whole), whole);
    EXPECT_EQ(GitRules::aiDiff(whole + "y"), whole + "\n… (diff truncated)");
    EXPECT_EQ(GitRules::abortOrder("").size(), 3);
    EXPECT_EQ(GitRules::abortOrder("rebase").first(), QStringList({"rebase", "--abort"}));
    EXPECT_EQ(GitRules::capitalised("cherry-pick"), "Cherry-pick");
}

// The side panels give way in order (rail, right narrows, sidebar, right) so the centre keeps
// what it needs; the pinned one goes last and never entirely.
TEST(GitScreenRules, PanelsGiveWayByPriority) {
    using P = GitRules::PanelPlan;
    struct Case {
        const char *what;
        int width, need;
        GitPanel pinned;
        P plan;
    } cases[] = {
        {"all fit at 1,920", 1920, 700, GitPanel::none, {true, true, true, 360}},
        {"the rail goes first", 1280, 600, GitPanel::none, {false, true, true, 360}},
        {"then the right panel narrows", 1280, 700, GitPanel::none, {false, true, true, 342}},
        {"then the sidebar goes, and the right panel widens again", 1280, 800, GitPanel::none, {false, false, true, 360}},
        {"narrowed after the sidebar went", 860, 560, GitPanel::none, {false, false, true, 299}},
        {"at last the right panel goes", 860, 700, GitPanel::none, {false, false, false, 0}},
        {"a pinned rail stays", 1280, 600, GitPanel::rail, {true, false, true, 360}},
        {"a pinned right panel only narrows", 860, 700, GitPanel::right, {false, false, true, 280}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GitRules::panelPlan(c.width, c.need, true, true, true, c.pinned), c.plan) << c.what;
    // A panel not wanted takes nothing.
    EXPECT_EQ(GitRules::panelPlan(860, 400, true, false, false), (P{true, false, false, 0}));
}

} // namespace

} // namespace git_screen_rules_test

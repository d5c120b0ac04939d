#include <gtest/gtest.h>

#include <QDateTime>

#include "core/l10n/app_strings.h"
#include "domain/services/git/git_history_rules.h"
#include "support/qt_printers.h"

namespace git_history_rules_test {

namespace {

namespace H = GitHistoryRules;

Commit commit(const QString &hash, const QString &subject, const QString &author, QList<GitRef> refs = {}) {
    Commit c;
    c.hash = hash;
    c.subject = subject;
    c.author = author;
    c.refs = std::move(refs);
    return c;
}

QStringList values(const QList<H::MenuEntry> &m) {
    QStringList out;
    for (const H::MenuEntry &e : m) out << e.value;
    return out;
}

TEST(GitHistoryRules, InitialsOfNames) {
    const struct {
        QString name, initials;
    } cases[] = {
        {"Ada Byron Lovelace", "AL"}, {"   ada    byron  ", "AB"}, {"grace", "G"}, {"", "?"}, {" \t ", "?"}, {"éa ünd", "ÉÜ"},
    };
    for (const auto &c : cases) EXPECT_EQ(H::initials(c.name), c.initials) << c.name.toStdString();
}

TEST(GitHistoryRules, AvatarColourHashesEveryCodeUnit) {
    const struct {
        QString text;
        int index;
    } cases[] = {{"abc", 4}, {"", 0}, {"a", 7}};
    for (const auto &c : cases) EXPECT_EQ(H::avatarIndex(c.text), c.index) << c.text.toStdString();
    EXPECT_EQ(H::avatarColor("abc"), QColor::fromRgba(0xFFFF375F));
    // Not trimmed: blanks around a name change its colour.
    EXPECT_NE(H::avatarIndex(" abc"), H::avatarIndex("abc"));
    // A long name stays within 31 bits all the way (no sign, no overflow).
    const int long1 = H::avatarIndex(QString(5000, u'\xFFFF'));
    EXPECT_GE(long1, 0);
    EXPECT_LT(long1, 10);
}

TEST(GitHistoryRules, SearchMatchesSubjectAuthorHashAndRefs) {
    Commit wip = commit(kWipHash, "Uncommitted changes (1 file)", "You");
    wip.isWip = true;
    const QList<Commit> commits{
        wip,
        commit("abcdef0123456789abcdef0123456789abcdef01", "Fix parser", "Ada", {{"feature/login", RefKind::local, false}}),
        commit("0123456789abcdef0123456789abcdef01234567", "Add README", "Bo", {{"v1.0", RefKind::tag, false}}),
    };
    const struct {
        QString query;
        QStringList subjects;
    } cases[] = {
        {"   ", {}},
        {"", {}},
        {"parser", {"Fix parser"}},
        {"  PARSER ", {"Fix parser"}},
        {"bo", {"Add README"}},
        {"feature/log", {"Fix parser"}},
        {"V1.", {"Add README"}},
        {"DEF0123", {"Fix parser", "Add README"}},
        {"you", {}},      // the uncommitted row is never a result
        {"uncommitted", {}},
        {"f*x", {}},      // no wildcards
    };
    for (const auto &c : cases) {
        QStringList got;
        for (const Commit &r : H::searchResults(commits, c.query)) got << r.subject;
        EXPECT_EQ(got, c.subjects) << c.query.toStdString();
    }
}

TEST(GitHistoryRules, CommitMenuOfHeadAndOfAnotherCommit) {
    const Commit head = commit("h1", "s", "a");
    const Commit other = commit("o1", "s", "a");
    const QList<H::MenuEntry> mine = H::commitMenu(head, "h1");
    const QList<H::MenuEntry> theirs = H::commitMenu(other, "h1");
    EXPECT_EQ(values(mine), QStringList({"checkout", "branch", "tag", "", "cherry", "revert", "", "reset_soft", "reset_mixed",
                                         "reset_hard", "", "reword", "amend", "", "copy", "copymsg"}));
    EXPECT_EQ(values(theirs), QStringList({"checkout", "branch", "tag", "", "cherry", "revert", "", "reset_soft", "reset_mixed",
                                           "reset_hard", "", "reword", "", "copy", "copymsg"}));
    EXPECT_EQ(mine[11].label, "Reword");
    EXPECT_EQ(mine[11].tone, H::MenuEntry::normal);
    EXPECT_EQ(theirs[11].label, "Reword (HEAD only)");
    EXPECT_EQ(theirs[11].tone, H::MenuEntry::dimmed);
    EXPECT_EQ(mine[9].label, "Reset --hard " + tr_("gitc_here"));
    EXPECT_EQ(mine[9].tone, H::MenuEntry::danger);
    EXPECT_EQ(mine[4].label, "Cherry-pick " + tr_("gitc_to_this_branch"));
    // An unknown HEAD makes no commit HEAD.
    EXPECT_FALSE(values(H::commitMenu(commit("", "s", "a"), "")).contains("amend"));
    EXPECT_EQ(values(H::detailMenu()),
              QStringList({"checkout", "cherry", "tag", "revert", "", "reset_soft", "reset_mixed", "reset_hard", "", "copy"}));
    EXPECT_EQ(H::detailMenu()[0].label, "Checkout commit");
}

TEST(GitHistoryRules, SidebarMenus) {
    EXPECT_EQ(values(H::branchMenu("main", "main", true)), QStringList({"checkout", "rename"}));
    const QList<H::MenuEntry> dev = H::branchMenu("dev", "main", false);
    EXPECT_EQ(values(dev), QStringList({"checkout", "merge", "rebase", "rename", "delete"}));
    EXPECT_EQ(dev[1].label, "Merge " + tr_("gitc_to") + " main");
    EXPECT_EQ(dev[2].label, "Rebase main " + tr_("gitc_here"));
    EXPECT_EQ(H::branchMenu("dev", "HEAD", false)[1].label, "Merge " + tr_("gitc_to") + " HEAD");
    EXPECT_EQ(values(H::remoteMenu(std::nullopt)), QStringList({"checkout"}));
    const QList<H::MenuEntry> remote = H::remoteMenu(QString("main"));
    EXPECT_EQ(values(remote), QStringList({"checkout", "pull"}));
    EXPECT_EQ(remote[1].label, tr_("gitc_pull_into") + " main");
    EXPECT_EQ(values(H::stashMenu()), QStringList({"apply", "pop", "drop"}));
}

TEST(GitHistoryRules, MenuAnchorAgainstTheWindow) {
    EXPECT_EQ(H::menuAnchor({30, 40}, {800, 600}), (H::MenuAnchor{30, 40, 770, 560}));
    EXPECT_EQ(H::menuAnchor({0, 0}, {10, 10}), (H::MenuAnchor{0, 0, 10, 10}));
    EXPECT_FALSE(H::menuAnchor({30, 40}, {0, 600}));
    EXPECT_FALSE(H::menuAnchor({30, 40}, QSize()));
}

TEST(GitHistoryRules, QuestionsAreBuiltFromTheirPieces) {
    const QString hash = "abcdef0123456789abcdef0123456789abcdef01";
    const QString warn = "\n\n" + tr_("gitc_hard_reset_warn");
    const struct {
        QString mode, title;
        bool warned;
    } resets[] = {{"--soft", "Reset soft", false}, {"--mixed", "Reset mixed", false}, {"--hard", "Reset hard", true}};
    for (const auto &r : resets) {
        EXPECT_EQ(H::resetTitle(r.mode), r.title);
        const QString body = H::resetBody(hash, r.mode, "main");
        EXPECT_EQ(body, tr_("gitc_move_branch") + " `main` " + tr_("gitc_to") + " abcdef0 (" + r.mode + ")." + (r.warned ? warn : ""));
    }
    EXPECT_EQ(H::checkoutCommitBody(hash), "Checkout commit abcdef0 (detached HEAD)?");
    EXPECT_EQ(H::cherryPickBody(hash, "HEAD"), tr_("gitc_apply_commit") + " abcdef0 " + tr_("gitc_to") + " `HEAD`?");
    EXPECT_EQ(H::mergeBody("dev", "main"), "Merge `dev` " + tr_("gitc_into_active_branch") + " (`main`)?");
    EXPECT_EQ(H::rebaseBody("dev", "main"),
              "Rebase `main` " + tr_("gitc_on_top_of") + " `dev`?\n\n" + tr_("gitc_rebase_rewrite_pre") + " dev.");
    EXPECT_EQ(H::deleteBranchBody("dev"), tr_("gitc_delete_local_branch") + " `dev`?");
    EXPECT_EQ(H::forceDeleteBody("dev"), "Branch `dev` " + tr_("gitc_not_merged_force"));
    EXPECT_EQ(H::stashDropBody(2), tr_("gitc_delete") + " stash@{2}?");
    EXPECT_EQ(H::pullIntoTitle("main"), tr_("gitc_pull_into") + " `main`");
    EXPECT_EQ(H::branchWord(QString("main"), false), "main");
    EXPECT_EQ(H::branchWord(std::nullopt, true), "HEAD");
    EXPECT_EQ(H::branchWord(QString(), false), "HEAD");
    EXPECT_TRUE(H::resetLocalBody("feature/x", "origin/feature/x", 2).contains("`feature/x` has 2 commits"));
}

TEST(GitHistoryRules, LocalNameOfARemoteBranch) {
    const struct {
        QString remote, local;
    } cases[] = {{"origin/feature/x", "feature/x"}, {"origin/main", "main"}, {"main", "main"}, {"/x", "x"}};
    for (const auto &c : cases) EXPECT_EQ(H::localNameOf(c.remote), c.local) << c.remote.toStdString();
}

TEST(GitHistoryRules, BlamePorcelainReader) {
    const QString a(40, u'a'), b(40, u'b');
    const struct {
        const char *what;
        QString text;
        QList<BlameLine> lines;
    } cases[] = {
        {"line porcelain", a + " 1 1 2\nauthor Ada\nauthor-time 1700000000\nsummary x\n\tfirst\n" + a +
                               " 2 2\nauthor Ada\nauthor-time 1700000000\n\t\n",
         {{a, "Ada", 1700000000, "first"}, {a, "Ada", 1700000000, ""}}},
        {"a header of a known commit reuses its author and time",
         a + " 1 1 1\nauthor Ada\nauthor-time 5\n\tx\n" + b + " 1 2 1\nauthor Bo\nauthor-time 6\n\ty\n" + a + " 2 3 1\n\tz\n",
         {{a, "Ada", 5, "x"}, {b, "Bo", 6, "y"}, {a, "Ada", 5, "z"}}},
        {"an author-time that is no number", a + " 1 1 1\nauthor Ada\nauthor-time soon\n\tx\n", {{a, "Ada", 0, "x"}}},
        {"only the first tab goes", a + " 1 1 1\n\t\tindented\tcell\n", {{a, "", 0, "\tindented\tcell"}}},
        {"a content line that reads like a header", a + " 1 1 1\n\t" + b + " 9 9\n\tauthor Eve\n",
         {{a, "", 0, b + " 9 9"}, {a, "", 0, "author Eve"}}},
        {"upper-case hex is no header", QString(40, u'A') + " 1 1 1\nauthor X\n\tq\n", {{"", "X", 0, "q"}}},
        {"author-mail is not the author", a + " 1 1 1\nauthor-mail <a@x>\n\tq\n", {{a, "", 0, "q"}}},
        {"content before any header", "\tloose\n", {{"", "", 0, "loose"}}},
        {"nothing", "", {}},
    };
    for (const auto &c : cases) EXPECT_EQ(H::parseBlamePorcelain(c.text), c.lines) << c.what;
}

TEST(GitHistoryRules, BlameRowLooks) {
    const QString a(40, u'a'), b(40, u'b');
    const QList<BlameLine> lines{{a, "Ada", 1, "x"}, {a, "Ada", 1, "y"}, {b, "", 0, "z"}, {a, "Ada", 1, "w"}};
    QList<bool> starts;
    for (int i = 0; i < int(lines.size()); ++i) starts << H::startsBlock(lines, i);
    EXPECT_EQ(starts, QList<bool>({true, false, true, true}));
    EXPECT_EQ(H::blameShortHash(a), "aaaaaaa");
    EXPECT_EQ(H::blameShortHash("abc"), "abc");
    EXPECT_EQ(H::blameColor(lines[0]), H::avatarColor("Ada"));
    EXPECT_EQ(H::blameColor(lines[2]), H::avatarColor("bbbbbbb"));
    EXPECT_EQ(H::blameDate(0), QString());
    EXPECT_EQ(H::blameDate(-5), QString());
    const qint64 noon = QDateTime(QDate(2024, 3, 9), QTime(12, 0)).toSecsSinceEpoch();
    EXPECT_EQ(H::blameDate(noon), "2024-03-09");
    EXPECT_EQ(H::blameSubtitle("src/a.c", false, 9000), "src/a.c");
    EXPECT_EQ(H::blameSubtitle("src/a.c", true, 4001), "src/a.c · first 4000 of 4001 lines");
    EXPECT_EQ(H::blameSubtitle("src/a.c", true, 0), "src/a.c · first 4000 of 0 lines");
}

TEST(GitHistoryRules, TextLineCount) {
    const struct {
        QByteArray bytes;
        std::optional<int> lines;
    } cases[] = {{"", 0},          {"a", 1},          {"a\n", 1},       {"a\nb", 2},  {"a\nb\n", 2},
                 {"a\r\nb\r\n", 2}, {"\n\n", 2},       {"a\rb", 2},      {"\xff\n", std::nullopt},
                 {"caf\xc3\xa9\n", 1}};
    for (const auto &c : cases) EXPECT_EQ(H::textLineCount(c.bytes), c.lines) << c.bytes.toStdString();
}

TEST(GitHistoryRules, FileHistoryReader) {
    const QChar u(0x1F);
    const QString text = "h1" + QString(u) + "Ada" + u + "2 days ago" + u + "Rename" + "\n   \n" + "h2" + u + "Bo" + u + "now" + u +
                         "First" + u + "extra\n" + "short" + u + "line\n";
    const QList<Commit> got = H::parseFileHistory(text);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].hash, "h1");
    EXPECT_EQ(got[0].author, "Ada");
    EXPECT_EQ(got[0].date, "2 days ago");
    EXPECT_EQ(got[0].subject, "Rename");
    EXPECT_TRUE(got[0].parents.isEmpty() && got[0].refs.isEmpty() && !got[0].isWip && got[0].lane == 0);
    EXPECT_EQ(got[1].subject, "First");
    EXPECT_TRUE(H::parseFileHistory("").isEmpty());
}

} // namespace

} // namespace git_history_rules_test

#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/screens/code_review/code_review_rules.h"
#include "support/qt_printers.h"

namespace code_review_rules_test {

namespace {
using namespace CodeReviewRules;

GitPullRequest request(int number, const QString &repo, int comments = 0) {
    GitPullRequest pr;
    pr.number = number;
    pr.author = "ann";
    pr.repoFullName = repo;
    pr.commentCount = comments;
    return pr;
}

GitPrFile file(const QString &path, const QString &patch, int additions = 1, int deletions = 2) {
    return GitPrFile{path, additions, deletions, patch};
}

QString lines(int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QStringLiteral("+line %1").arg(i);
    return out.join('\n');
}
} // namespace

TEST(CodeReviewRulesTest, TileLineAndHighlight) {
    const struct {
        GitPullRequest pr;
        bool inbox;
        QString meta;
    } cases[] = {
        {request(7, "octo/app"), false, "#7 · ann"},
        {request(7, "octo/app"), true, "#7 · ann · octo/app"},
        {request(7, ""), true, "#7 · ann"},
        {request(7, "octo/app", 1), false, "#7 · ann · 💬 1"},
        {request(7, "octo/app", 12), true, "#7 · ann · octo/app · 💬 12"},
    };
    for (const auto &c : cases) EXPECT_EQ(tileMeta(c.pr, c.inbox), c.meta);

    EXPECT_TRUE(sameRequest(request(7, "a/b"), request(7, "a/b", 3)));
    EXPECT_FALSE(sameRequest(request(7, "a/b"), request(7, "a/c")));
    EXPECT_FALSE(sameRequest(request(7, "a/b"), request(8, "a/b")));
}

TEST(CodeReviewRulesTest, LongPatchesStartFoldedAndLinesAreColouredByTheirStart) {
    const QSet<QString> folded = foldedPaths({file("a", lines(120)), file("b", lines(121)), file("c", ""), file("d", lines(120) + "\n")});
    EXPECT_EQ(folded, (QSet<QString>{"b", "d"}));

    const struct {
        const char *line;
        PatchLine kind;
    } kinds[] = {
        {"+added", PatchLine::added},     {"+", PatchLine::added},         {"++ content", PatchLine::added},
        {"+++ b/file", PatchLine::plain}, {"-removed", PatchLine::removed}, {"--- a/file", PatchLine::plain},
        {"@@ -1,2 +1,3 @@", PatchLine::hunk}, {" context", PatchLine::plain}, {"", PatchLine::plain},
        {"\\ No newline at end of file", PatchLine::plain}, {"@ single", PatchLine::plain},
    };
    for (const auto &k : kinds) EXPECT_EQ(patchLineKind(QString::fromUtf8(k.line)), k.kind) << k.line;

    const AppTheme::ColorScheme c = AppTheme::lightColors();
    EXPECT_EQ(patchBackground(PatchLine::added, c), AppTheme::withOpacity(QColor(0x4CAF50), 0.12));
    EXPECT_EQ(patchBackground(PatchLine::removed, c), AppTheme::withOpacity(c.error, 0.10));
    EXPECT_EQ(patchBackground(PatchLine::hunk, c), AppTheme::withOpacity(c.primary, 0.08));
    EXPECT_FALSE(patchBackground(PatchLine::plain, c).isValid());
    EXPECT_EQ(patchForeground(PatchLine::hunk, c), c.primary);
    EXPECT_FALSE(patchForeground(PatchLine::added, c).isValid());
}

TEST(CodeReviewRulesTest, CiDotsColoursAndTooltips) {
    const AppTheme::ColorScheme c = AppTheme::darkColors();
    const struct {
        CiState state;
        QColor colour;
        const char *tooltip;
    } cases[] = {
        {CiState::none, c.outlineVariant, "—"},         {CiState::pending, QColor(0xFFC107), "Antre"},
        {CiState::running, QColor(0xFF9800), "Berjalan"}, {CiState::success, QColor(0x4CAF50), "Lulus"},
        {CiState::failed, c.error, "Gagal"},              {CiState::cancelled, c.onSurfaceVariant, "Batal"},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(ciColor(k.state, c), k.colour) << k.tooltip;
        EXPECT_EQ(ciTooltip(k.state), QString::fromUtf8(k.tooltip));
    }
}

TEST(CodeReviewRulesTest, TheAiDiffStopsAfterTheFileThatPassesTheLimit) {
    const QString big(10000, 'x');
    const QString three = aiDiffText({file("a", big), file("b", big), file("c", big)});
    const QString four = aiDiffText({file("a", big), file("b", big), file("c", big), file("d", big)});
    EXPECT_TRUE(three.endsWith("--- c (+1/-2)\n" + big + "\n… (sisa berkas dipotong)\n"));
    EXPECT_EQ(four, three);
    // Under the limit: no marker; a single patch is never cut.
    EXPECT_EQ(aiDiffText({file("p", "+x", 3, 0)}), "--- p (+3/-0)\n+x\n");
    EXPECT_EQ(aiDiffText({file("huge", QString(30000, 'y'))}).size(), QString("--- huge (+1/-2)\n").size() + 30001 + aiCutMarker().size() + 1);

    EXPECT_EQ(aiUserMessage("Fix it", "DIFF\n"), "Judul PR: Fix it\n\nDiff:\n```diff\nDIFF\n\n```");
}

TEST(CodeReviewRulesTest, LongLogsKeepTheirEnd) {
    const QString exact(60000, 'a');
    EXPECT_EQ(cutLog(exact), exact);
    const QString over = "B" + exact;
    EXPECT_EQ(cutLog(over), "… (1 karakter awal dipotong)\n\n" + exact);
    EXPECT_EQ(cutLog(QString(60000 + 1234, 'z')), "… (1234 karakter awal dipotong)\n\n" + QString(60000, 'z'));
    // A character outside the basic plane is never split at the cut.
    const QString pair = QString::fromUtf8("😀") + QString(59999, 'q');
    EXPECT_EQ(cutLog(pair), "… (2 karakter awal dipotong)\n\n" + QString(59999, 'q'));
}

TEST(CodeReviewRulesTest, TimesRunsAndMethods) {
    const QDateTime utc(QDate(2024, 5, 1), QTime(10, 7, 59, 900), Qt::UTC);
    EXPECT_EQ(commentTime(utc), utc.toLocalTime().toString("yyyy-MM-dd HH:mm"));
    EXPECT_EQ(commentTime(std::nullopt), "");

    GitCiRun run{"1", "CI", "feat/x", CiState::success, std::nullopt};
    EXPECT_EQ(runMeta(run), "feat/x");
    run.duration = std::chrono::milliseconds(61999);
    EXPECT_EQ(runMeta(run), "feat/x · 61s");
    EXPECT_EQ(mergeMethods(), (QStringList{"merge", "squash", "rebase"}));
}

TEST(CodeReviewRulesTest, NewPullRequestDefaultsAndCheck) {
    const struct {
        QStringList branches;
        QString source, target;
    } defaults[] = {
        {{"main", "feat"}, "feat", "main"},
        {{"feat", "main", "fix"}, "feat", "main"},
        {{"main"}, "main", "main"},
        {{}, "", "main"},
    };
    for (const auto &d : defaults) {
        const BranchChoice choice = newPrDefaults("main", d.branches);
        EXPECT_EQ(choice.source, d.source) << d.branches.join(',').toStdString();
        EXPECT_EQ(choice.target, d.target);
    }

    const struct {
        const char *title, *source, *target;
        bool valid;
    } checks[] = {
        {"Add X", "feat", "main", true}, {"", "feat", "main", false},   {"   ", "feat", "main", false},
        {"Add X", "", "main", false},    {"Add X", "main", "main", false}, {"Add X", "feat", "", true},
    };
    for (const auto &k : checks) EXPECT_EQ(newPrValid(k.title, k.source, k.target), k.valid) << k.title << "|" << k.source << "|" << k.target;
}

TEST(CodeReviewRulesTest, OnlyWebAddressesOpenInABrowser) {
    const struct {
        const char *url;
        bool opens;
    } cases[] = {
        {"https://github.com/octo/app/pull/7", true}, {"http://gitlab.local/g/p/-/merge_requests/3", true},
        {"HTTPS://github.com/x", true},                {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},                 {"ssh://git@github.com/x", false},
        {"", false},                                   {"https://", false},
        {"/relative/path", false},
    };
    for (const auto &c : cases) EXPECT_EQ(browserUrl(c.url).has_value(), c.opens) << c.url;
}

TEST(CodeReviewRulesTest, AccountEntries) {
    EXPECT_EQ(accountEntry(GitAccount("a", "Work", GitProvider::gitlab, "t", "https://gl.test")), "Work (GitLab)");
    EXPECT_EQ(accountEntry(GitAccount("b", "Me", GitProvider::github, "t", "https://gh.test")), "Me (GitHub)");
}

} // namespace code_review_rules_test

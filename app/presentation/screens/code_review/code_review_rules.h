#pragma once
// The code review screen's rules without widgets: what a tile and a detail line say, which
// patches start folded, how a patch line is coloured, the AI review's prompt, the cut of a
// long job log, the new pull request's default branches and its check, and which addresses
// open in a browser.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>
#include <optional>

#include "core/theme/app_theme.h"
#include "domain/models/git_account.h"
#include "domain/models/git_review.h"

namespace CodeReviewRules {

// Patches of more than this many lines start folded.
constexpr int kFoldAbove = 120;
// The AI prompt's diff stops growing after the first file that takes it past this length.
constexpr int kAiDiffLimit = 24000;
// A longer job log keeps its last this many characters.
constexpr int kLogKeep = 60000;
// The CI-state fill asks for at most this many pull requests of a list.
constexpr int kCiFillCount = 20;

// "label (GitHub)" / "label (GitLab)".
QString accountEntry(const GitAccount &account);
// "#n · author", then " · " + the repository in the inbox (when known), then " · 💬 n" for
// one comment or more.
QString tileMeta(const GitPullRequest &pr, bool inbox);
// Same number and same repository full name.
bool sameRequest(const GitPullRequest &a, const GitPullRequest &b);
// "#n · title" and "author  source → target".
QString detailTitle(const GitPullRequest &pr);
QString detailMeta(const GitPullRequest &pr);

// The pieces of a patch split at "\n" (an empty patch is one piece).
int lineCount(const QString &patch);
// The paths whose patch has more than kFoldAbove lines.
QSet<QString> foldedPaths(const QList<GitPrFile> &files);

enum class PatchLine { added, removed, hunk, plain };
// "+" but not "+++", "-" but not "---", "@@", anything else.
PatchLine patchLineKind(QStringView line);
// The row's background (invalid: none) and text colour (invalid: the default).
QColor patchBackground(PatchLine kind, const AppTheme::ColorScheme &c);
QColor patchForeground(PatchLine kind, const AppTheme::ColorScheme &c);

// The material palette's shade-500 colours the screen uses.
QColor green500();
QColor amber500();
QColor orange500();
// The CI dot's colour and its tooltip ("—", "Antre", "Berjalan", "Lulus", "Gagal", "Batal").
QColor ciColor(CiState state, const AppTheme::ColorScheme &c);
QString ciTooltip(CiState state);

// "… (sisa berkas dipotong)"
QString aiCutMarker();
QString aiSystemPrompt();
// Each file as "--- path (+a/-d)\n" + patch + "\n"; after the first file that takes the text
// past kAiDiffLimit, the marker line and no more files. A patch is never cut.
QString aiDiffText(const QList<GitPrFile> &files);
// "Judul PR: " + title, a blank line, "Diff:", then the diff in a ```diff fence.
QString aiUserMessage(const QString &title, const QString &diffText);

// The log as it is, or "… (<cut> karakter awal dipotong)\n\n" + its last kLogKeep characters.
QString cutLog(const QString &log);
// The first 16 characters of the local "yyyy-MM-dd HH:mm:ss" form; empty without a time.
QString commentTime(const std::optional<QDateTime> &time);
// The run's branch, then " · " + whole seconds + "s" when the duration is known.
QString runMeta(const GitCiRun &run);

// "merge", "squash", "rebase".
QStringList mergeMethods();

// Target: the repository's default branch; source: the first branch that differs from it,
// else the first branch, else empty.
struct BranchChoice {
    QString source;
    QString target;
};
BranchChoice newPrDefaults(const QString &defaultBranch, const QStringList &branches);
// A title that is not blank and a source that is set and differs from the target.
bool newPrValid(const QString &title, const QString &source, const QString &target);

// The address when it is an http or https one with a host; nothing otherwise, since the host's
// answer decides it.
std::optional<QUrl> browserUrl(const QString &webUrl);

} // namespace CodeReviewRules

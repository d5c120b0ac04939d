#pragma once
// The git client screen's rules that need no process and no widget: how status entries fall
// into the staging lists, the status badge colours, the projects rail's order and filter, the
// folder a clone makes, where the branch comparison starts, the push dialog's suggestions, the
// rebase plan's records and the AI commit message request. Pure functions.
#include <QColor>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <optional>
#include <utility>

#include "domain/services/git/git_types.h"

// One action of a rebase plan; its verb is the word git's plan takes.
enum class RebaseAction { pick, reword, squash, fixup, drop };

struct RebaseItem {
    QString sha;
    QString subject;
    RebaseAction action = RebaseAction::pick;
    bool operator==(const RebaseItem &) const = default;
};

// What the push dialog chose: push the current branch to `branch` on `remote`.
struct PushChoice {
    QString remote;
    QString branch; // trimmed
    bool setUpstream = true;
    bool force = false;
    bool operator==(const PushChoice &) const = default;
};

namespace GitRules {

// ---- staging ----
// Not conflicted, and the index side is neither " " nor "?".
bool isStaged(const FileStatus &f);
QList<FileStatus> stagedFiles(const QList<FileStatus> &files);
// Not conflicted and (not staged, or untracked): an "MM" entry stands only in the staged list.
QList<FileStatus> unstagedFiles(const QList<FileStatus> &files);
struct Badge {
    QColor color;
    QString letter;
};
Badge statusColor(const QString &letter);

// ---- projects rail ----
struct ProjectsView {
    QStringList recent;
    QString sort; // "recent", "frequent", "name", "manual"
    QString filter;
    QMap<QString, qint64> openCounts;
    QMap<QString, qint64> lastOpened;
};
QString lastSegment(const QString &path);
// The rail's order of `recent` by the sort mode (another mode keeps the stored order), kept to
// the paths whose full path or last segment holds the trimmed filter, ignoring case.
QStringList visibleProjects(const ProjectsView &v);
// Moves the element at `from` to `to` as a reorderable list reports it: a later target counts
// the moved element, so it is one less.
template <typename T> void reorder(QList<T> &list, int from, int to) {
    if (from < 0 || from >= list.size()) return;
    if (from < to) --to;
    to = std::clamp(to, 0, int(list.size()) - 1);
    T moved = list.takeAt(from);
    list.insert(to, moved);
}

// ---- clone ----
// The folder a clone of `url` makes: the trimmed URL's part after its last "/" or ":", without
// one final ".git" and trailing "/". Absent for a name git could not make a folder of ("",
// ".", "..").
std::optional<QString> cloneFolderName(const QString &url);

// ---- operations ----
// "merge" -> "Merge".
QString capitalised(const QString &op);
// The abort commands tried in order: the operation's own, then merge, rebase, cherry-pick.
QList<QStringList> abortOrder(const QString &op);

// ---- branch comparison ----
struct CompareStart {
    QString base, compare;
};
// Base: the current branch when given, else the first ref; compare: the first other ref, else
// the last. Needs at least one ref.
CompareStart compareStart(const QStringList &refs, const std::optional<QString> &currentBranch);

// ---- push dialog ----
QString initialRemote(const QStringList &remotes);
// The branches of `remote` (its prefix removed, order kept) whose lower-cased name holds the
// lower-cased filter as typed, when the trimmed filter is not empty.
QStringList pushSuggestions(const QStringList &remoteBranches, const QString &remote, const QString &filter);

// ---- rebase plan ----
QString verb(RebaseAction a);
QString label(RebaseAction a);
QColor color(RebaseAction a);
QList<RebaseAction> allActions();

// ---- AI commit message ----
constexpr int kAiDiffLimit = 12000;
// Cut to 12,000 characters followed by "\n… (diff truncated)" when longer.
QString aiDiff(const QString &diff);
QString aiUserText(const QString &diff);
QString aiSystemPrompt();

// ---- panels ----
// The widths of the side panels (the right one may narrow to its minimum before it goes).
inline constexpr int kRailWidth = 212, kSidebarWidth = 236, kRightWidth = 360, kRightMinWidth = 280;
// The least a history subject keeps; what an open diff needs.
inline constexpr int kSubjectMin = 240, kDiffNeed = 560;
struct PanelPlan {
    bool rail = false, sidebar = false, right = false;
    int rightWidth = 0;
    bool operator==(const PanelPlan &) const = default;
};
// Which of the wanted panels fit a window `width` wide while the centre keeps `centreNeed`:
// the rail gives way first, then the right panel narrows to its minimum, then the sidebar
// goes, then the right panel; the `pinned` panel (the one last asked for) gives way last and
// never goes (it only narrows).
// Every shown panel takes a one-pixel divider.
PanelPlan panelPlan(int width, int centreNeed, bool railWanted, bool sidebarWanted, bool rightWanted, GitPanel pinned = GitPanel::none);

} // namespace GitRules

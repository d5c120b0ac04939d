#pragma once
// The git client screen's engine: all repository state of GitClientScreen and the git
// operations over it, without a widget. The screen (and its views: the diff view, the graph)
// read the public fields, call the operations, and redraw on changed(). What only a screen can
// do (message bars, questions, the folder picker, the inline editor) it answers through
// GitClientView.
//
// Fields keep the screen's design names without their leading "_" (a mapping for the other
// half of the design: files = _changes, currentBranch = _branch, headHash = _headSha,
// toPush/toPull = _outgoing/_incoming, rowOfHash = _rowIndex, selectedCommit = _selectedSha,
// splitDiff = _splitView, diffFile = _diffPath, currentOp = _op, searchQuery = _search,
// logRef = _branchFilter, openCounts = _openCount). The two text editors of the design (graph
// search, commit message) are the screen's widgets; their texts reach here as searchQuery and
// the screen's own commit box.
//
// Running git. git() runs one command in the repository (or `cwd`) and never fails. run() is
// the labelled wrapper every action uses: the busy bar unless soft, then on a non-zero exit
// without a conflict the message  label + " " + gitc_failed + ": " + detail  (stderr trimmed,
// else stdout trimmed), then softRefresh() (soft) or reload(), then conflict routing. Time
// limits: the readers of a reload and the patch steps give up after 2 minutes, a labelled
// action after 10 (a git that hangs on a lock or a dead network folder then ends as a failed
// run, exitCode -1); git() itself has none unless given. Commands
// whose output is parsed or applied carry --no-color, --no-ext-diff, a/ b/ prefixes and no
// signature display, so the user's git configuration cannot change what is read.
//
// Reload. reload(): repoName, currentOp, then status, branches, stashes and the log as four
// concurrent jobs; the log's answer is read once all ended (its uncommitted row needs files
// and headHash), then the selection ("__WIP__" with changes,
// else the newest commit, whose files are loaded), then the diff view closes. softRefresh():
// status and currentOp only; a selected "__WIP__" with no changes left falls to the newest row.
// Each loader empties its own list when it starts and a failing command leaves it empty.
//
// Opening. openPath() tests the folder (rev-parse --is-inside-work-tree), asks whether to
// "git init" a folder that is not a repository, then opens the top folder of the work tree
// (rev-parse --show-toplevel), whose git folder (rev-parse --absolute-git-dir, read once) is
// where the operation markers are looked for, so linked work trees and submodules show theirs.
// The recent list (preference entries "git_recent_repos", "git_project_sort",
// "git_repo_opencount", "git_repo_lastopened") records the top folder.
//
// Diffs. showFileDiff() fetches one file's diff (a commit's, the staged, the unstaged one, or an
// untracked file's text as added lines) and opens the diff view (diffTitle present). The line
// and hunk operations build a patch of the picked changes (GitParse::buildSelectedPatch) and
// apply it through a private "gitpatch_" folder: "git apply --check" first, so a patch that no
// longer fits changes nothing; the selection is emptied only on success; the folder is deleted
// on every path.
//
// Everything runs on the UI thread; git runs on worker threads and is awaited without
// blocking. Messages and conflict routing are dropped while the view is not shown.
#include <QFuture>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/services/git/git_types.h"

// What the engine needs of its screen.
class GitClientView {
public:
    virtual ~GitClientView() = default;
    // The screen is still shown (the design's "mounted").
    virtual bool isShown() const = 0;
    // A floating message for 3 s: red when error, else the client's teal.
    virtual void snack(const QString &text, bool error) = 0;
    // A yes/no question: true for the confirm button, false for cancel, absent when dismissed.
    virtual QFuture<std::optional<bool>> confirm(const QString &title, const QString &body, const QString &confirmLabel,
                                                 bool danger) = 0;
    // The folder picker; absent when cancelled.
    virtual QFuture<std::optional<QString>> pickFolder(const QString &title) = 0;
    // The inline edit dialog, when the screen has one. It shows `text`; each save press calls
    // `save` with the edited text and closes the dialog when it answers true. Finishes when
    // the dialog closed.
    virtual bool hasInlineEditor() const { return false; }
    virtual QFuture<void> editInline(const QString &path, const QString &text, const QString &language, bool dark,
                                     std::function<bool(const QString &)> save);
    virtual bool isDark() const { return false; }
};

class GitClientScreenState : public QObject {
    Q_OBJECT
public:
    explicit GitClientScreenState(GitClientView *view, QObject *parent = nullptr);
    ~GitClientScreenState() override;

    // ---- repository state (defaults as the screen starts) ----
    QString gitBin = QStringLiteral("git");
    std::optional<QString> repoPath; // top folder of the open work tree; absent: none open
    QString gitDir;                  // its git folder, absolute (read when it opens)
    QString repoName;
    std::optional<QString> currentBranch; // absent when detached; empty when git gave no answer
    QString headHash;
    int toPush = 0;
    int toPull = 0;
    bool detached = false;
    QList<Commit> commits; // newest first, "__WIP__" row on top when there are changes
    QMap<QString, int> rowOfHash;
    int laneCount = 0;
    quint64 commitsVersion = 0; // grows each time the log is read anew (the graph repaints)
    QList<GitRef> localBranches;
    QList<GitRef> remoteBranches;
    QList<GitRef> tags;
    QStringList stashes; // "stash@{n}: subject", newest first
    QList<FileStatus> files;
    std::optional<QString> selectedCommit; // a hash or kWipHash
    QList<ChangedFile> commitFiles;
    std::optional<QString> diffTitle; // present: the diff view is open
    QString diffText;
    bool splitDiff = false;
    std::optional<QString> diffFile;
    bool diffStaged = false;
    std::optional<QString> diffCommit;
    bool diffUntracked = false;
    QSet<int> selectedLines; // rawIndexes of the diff text picked for line staging
    bool showProjects = true; // the projects rail is wanted
    bool showSidebar = true;  // the sidebar is wanted
    bool showDetails = true;  // the right panel (staging, commit detail) is wanted
    GitPanel pinnedPanel = GitPanel::none; // shown last on request: it gives way last
    // What the screen's width let it show of the wanted panels (set by the screen).
    bool railShown = true, sidebarShown = true, detailsShown = true;
    QString currentOp; // "merge", "rebase", "cherry-pick" or empty
    QString searchQuery;
    std::optional<QString> logRef; // absent: all refs; cleared when another repository opens
    bool amend = false;
    bool aiBusy = false;
    bool loading = false;
    bool busy = false;
    QString busyLabel;
    QStringList recent;
    QMap<QString, qint64> openCounts;
    QMap<QString, qint64> lastOpened; // ms since the epoch
    QString projectSort = QStringLiteral("recent");
    QString projectFilter;
    // Where the "gitpatch_" folders are made (the system's temporary folder; tests use their own).
    QString tempRoot;

    // ---- runner and feedback ----
    // Runs git once: in `cwd`, else repoPath, else the application's folder; `env` entries
    // added or replaced. No time limit unless given.
    QFuture<GitResult> git(const QStringList &args, const std::optional<QString> &cwd = std::nullopt,
                           const QMap<QString, QString> &env = {}, int timeoutMs = 0);
    QFuture<void> run(const QString &label, const QStringList &args, bool soft = false);
    // run, answering whether git exited 0 (after the reload).
    QFuture<bool> runOk(const QString &label, const QStringList &args, bool soft = false);
    void snack(const QString &text, bool error = false);
    // The screen is still shown (the design's "mounted").
    bool viewShown() const { return shown(); }
    QFuture<std::optional<bool>> confirm(const QString &title, const QString &body, const QString &confirmLabel,
                                         bool danger = false);
    static QString cleanErr(const GitResult &result);
    static bool resultHasConflict(const GitResult &result);

    // ---- start and reload ----
    QFuture<void> boot(); // resolveGitBin, then loadRecent, then a redraw
    QFuture<void> resolveGitBin(const QStringList &candidates);
    QFuture<void> resolveGitBin();
    QFuture<void> reload();
    QFuture<void> softRefresh();
    QFuture<void> loadStatus();
    QString detectOp() const;
    void routeIfConflict(const QString &label, const GitResult &result);
    QList<FileStatus> conflicts() const;
    bool hasConflicts() const;
    bool hasWip() const { return !files.isEmpty(); }

    // ---- opening and recent repositories ----
    QFuture<void> openRepo();
    QFuture<void> openPath(const QString &path);
    QFuture<bool> isRepo(const QString &path);
    void pushRecent(const QString &path);
    void saveRecent();
    void loadRecent();

    // ---- diffs ----
    // `renamedFrom`: a commit's rename of that file (the diff then shows the rename, not a new file).
    QFuture<void> showFileDiff(const QString &path, const std::optional<QString> &commit = std::nullopt, bool staged = false,
                               bool untracked = false, const QString &renamedFrom = {});
    QFuture<void> refreshCurrentDiff();
    // Fills commitFiles unless another commit was selected meanwhile.
    QFuture<void> loadCommitFiles(const QString &hash);
    QFuture<void> editFileInline(const QString &path);
    QFuture<void> revealInOs(const QString &path);
    // Picks or unpicks one line of the diff text (a check box row).
    void toggleLine(int rawIndex);
    void clearSelection();
    void setSplitDiff(bool split);
    void closeDiff(); // back to the graph
    // A panel's toggle: a shown panel goes; a hidden one is wanted and pinned, so it shows even
    // where the width had folded it away.
    void togglePanel(GitPanel panel);

    // ---- hunk and line staging ----
    bool canPartial() const;
    QFuture<void> stageHunk(const Hunk &hunk);
    QFuture<void> unstageHunk(const Hunk &hunk);
    QFuture<void> discardHunk(const Hunk &hunk);
    QFuture<void> stageSelectedLines();
    QFuture<void> unstageSelectedLines();
    QFuture<void> applyPatch(const QString &patch, const QStringList &extraArgs, const QString &label);

    // ---- log and branches ----
    QFuture<void> loadCommits();
    void layoutGraph();
    QFuture<void> loadBranches();
    QFuture<void> loadStashes();

    // Tests: how many times each loader ran (to tell a full reload from a light refresh).
    struct LoadCounts {
        int status = 0, branches = 0, stashes = 0, commits = 0;
    };
    LoadCounts loadCounts() const { return m_counts; }

signals:
    // Any field changed: views redraw.
    void changed();

private:
    void rebuild() { emit changed(); }
    bool shown() const { return m_view && m_view->isShown(); }
    // The absolute name of a repository-relative path; absent when it would leave the repository.
    std::optional<QString> fileInRepo(const QString &path) const;
    // The log command of loadCommits, and the reading of its answer into commits (with the
    // uncommitted row when there are changes) and the lanes.
    QFuture<GitResult> readLog();
    void takeLog(const GitResult &result);
    QFuture<void> applyLines(const QSet<int> &picked, bool forward, const QStringList &extra, const QString &label,
                             bool isLineOp);

    GitClientView *m_view;
    LoadCounts m_counts;
};

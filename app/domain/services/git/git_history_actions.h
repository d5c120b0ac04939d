#pragma once
// The git client's history, commit detail and sidebar actions over its engine
// (GitClientScreenState): selecting a commit, the search and the branch filter; the commit
// menu's actions (checkout, branch and tag here, cherry-pick, revert, the three resets, reword,
// amend, copying hash and message); the file history and blame of a path; the sidebar's
// checkouts, merge, rebase, rename and delete of a branch, the pull of a remote branch into the
// checked-out one, and the stash actions. The screen's views call these; every command that
// changes the repository goes through the engine's labelled runner (or the remote runner for a
// pull), so the busy bar, the failure message and the reload hold.
//
// Typed names are never read as options: "branch -- <name> <hash>", "tag -- <name> <hash>",
// "branch -m -- <old> <new>". Checkouts end in "--", so a ref that vanished is never taken for
// a path (which would overwrite that file). Every other value is a ref, hash or path git listed.
//
// Checking out a remote branch runs "checkout -B <local> --track <remote>", which resets an
// existing local branch of that name: when that branch holds commits the remote branch lacks
// ("rev-list --count <remote>..<local>" above 0) the user is asked first (a red question naming
// the branch and the count).
//
// Blame and file history run git without the busy bar, each with a 2-minute limit; blame
// shows at most GitHistoryRules::kBlameLimit lines.
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "domain/services/git/git_history_rules.h"
#include "domain/services/git/git_screen_dialogs.h"
#include "domain/services/git/git_types.h"

class GitClientScreenState;
class GitRemoteOps;
class GitScreenActions;
class GitScreenDialogs;

// What the blame dialog shows.
struct BlameView {
    QString path;
    QString subtitle;
    QList<BlameLine> lines; // empty when git failed
    QString error;          // GitParse::cleanErr of a failed run, else empty
};

// The dialogs and the clipboard of the history actions; each result is absent when the dialog
// was cancelled or dismissed.
class GitHistoryDialogs {
public:
    virtual ~GitHistoryDialogs() = default;
    // The commit message dialog: the text as typed on OK, once `write` (the reword) succeeded.
    virtual QFuture<std::optional<QString>> commitMessage(const QString &title, const QString &message,
                                                          GitWriteText write) = 0;
    // The pull mode choice: "merge", "rebase" or "ff".
    virtual QFuture<std::optional<QString>> pullMode(const QString &title) = 0;
    // The file history dialog: the hash of the entry tapped.
    virtual QFuture<std::optional<QString>> fileHistory(const QString &path, const QList<Commit> &entries) = 0;
    // The blame dialog; ends when it closed.
    virtual QFuture<void> blame(const BlameView &view) = 0;
    virtual void copyText(const QString &text) = 0;
};

class GitHistoryActions : public QObject {
    Q_OBJECT
public:
    GitHistoryActions(GitClientScreenState &state, GitScreenActions &actions, GitRemoteOps &remote, GitScreenDialogs *prompts,
                      GitHistoryDialogs *dialogs, QObject *parent = nullptr);

    // ---- the graph ----
    QFuture<void> selectCommit(const QString &hash);
    // The uncommitted row and the sidebar's "Changes": the staging area.
    void selectWip();
    void setSearch(const QString &text);
    // Absent: all refs. Reloads.
    QFuture<void> setBranchFilter(const std::optional<QString> &branch);
    // The commit shown by the detail panel: the selected one, else the first; null when none.
    const Commit *shownCommit() const;

    // ---- commit actions ----
    // A value of GitHistoryRules::commitMenu / detailMenu; nothing runs once the screen is gone.
    QFuture<void> runCommitMenu(const QString &value, const Commit &commit);
    QFuture<void> runDetailMenu(const QString &value, const Commit &commit);
    QFuture<void> checkoutCommit(const QString &hash);
    QFuture<void> createBranchHere(const QString &hash);
    QFuture<void> tagCommit(const QString &hash);
    QFuture<void> cherryPick(const QString &hash);
    QFuture<void> revert(const QString &hash);
    // mode: "--soft", "--mixed" or "--hard".
    QFuture<void> resetTo(const QString &hash, const QString &mode);
    QFuture<void> rewordCommit(const Commit &commit);
    void copyHash(const QString &hash);
    QFuture<void> copyCommitMessage(const Commit &commit);

    // ---- file history and blame ----
    QFuture<void> showFileHistory(const QString &path);
    QFuture<void> showBlame(const QString &path);

    // ---- sidebar ----
    QFuture<void> checkout(const QString &name, bool isRemote = false);
    QFuture<void> checkoutTag(const QString &tag);
    QFuture<void> runBranchMenu(const QString &value, const QString &branch);
    QFuture<void> runRemoteMenu(const QString &value, const QString &remoteBranch);
    QFuture<void> runStashMenu(const QString &value, int position);
    QFuture<void> mergeInto(const QString &branch);
    QFuture<void> rebaseOnto(const QString &branch);
    QFuture<void> renameBranch(const QString &branch);
    QFuture<void> deleteBranch(const QString &branch);
    QFuture<void> pullRemoteInto(const QString &remoteBranch);
    QFuture<void> stashApply(int position, bool pop = false);
    QFuture<void> stashDrop(int position);

    // The checked-out branch for the questions ("HEAD" when detached).
    QString branchWord() const;

private:
    // Asks, then runs `args` under `label` on an explicit yes.
    QFuture<void> confirmThenRun(const QString &title, const QString &body, const QString &button, bool danger,
                                 const QString &label, const QStringList &args);
    // Prompts, then runs `makeArgs(trimmed answer)` unless cancelled or blank.
    QFuture<void> promptThenRun(const QString &title, const QString &fieldLabel, const QString &hint, const QString &label,
                                std::function<QStringList(const QString &)> makeArgs);

    GitClientScreenState &m_state;
    GitScreenActions &m_actions;
    GitRemoteOps &m_remote;
    GitScreenDialogs *m_prompts;
    GitHistoryDialogs *m_dialogs;
};

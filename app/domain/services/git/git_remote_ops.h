#pragma once
// The git client's remote operations and repository tools, over its engine
// (GitClientScreenState): the remote runner with its upstream fallback, host-key question and
// one credential retry; push, pull and fetch in all their forms; the remotes manager's
// commands; the .gitignore editor, the clean of untracked files, undo and the reflog; the
// interactive rebase; the stash and new-branch commands of the top bar.
//
// Remote runs. Every remote command runs first with terminal prompts off and ssh in batch mode
// (both with a 15 s connect limit; HTTP transfers standing still for 30 s end). A push refused
// for want of an upstream is repeated once as "push -u origin <branch>". A refused host key is
// no login failure: an unknown one is shown (ssh-keyscan) through HostKeyPrompt, and only an
// accepted key is appended to the user's OpenSSH known-hosts file (the first file "ssh -G"
// names, hashed when it says so) before the command runs once more; a changed key ends the
// command with a message. ssh's own host-key policy is never loosened. A login failure asks
// once: a user name and password or token (HTTPS remotes), or the key's passphrase (SSH
// remotes, and a repository without origin), then runs the command again with a one-shot
// askpass script in a private "gitgui_" folder that holds no secret; the secret lives only in
// that run's child environment and the folder is deleted on every path. Over HTTPS the retry
// resets the user's credential helpers and names only a one-shot helper of that folder, so a
// typed secret is never stored by the user's helper (a "store" one would write it to disk). A
// login that worked is kept in memory for the life of these operations: the next push, pull
// or fetch to that address uses it after its first refusal without asking; one refused again
// is forgotten and asked for. Nothing touches the user's global git configuration. With an
// agent (SSH_AUTH_SOCK) the key is added with plain ssh-add first.
//
// The ssh, ssh-add and ssh-keyscan programs are the settings "git_ssh_program",
// "git_ssh_add_program" and "git_ssh_keyscan_program" (defaults "ssh", "ssh-add",
// "ssh-keyscan").
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "domain/services/git/git_remote_rules.h"
#include "domain/services/git/git_screen_dialogs.h"
#include "domain/services/git/git_screen_rules.h"
#include "domain/services/git/git_types.h"

class GitClientScreenState;
class GitScreenDialogs;
class GitRemoteOps;

// The dialogs of the remote operations and tools; each result is absent when the dialog was
// cancelled or dismissed.
class GitRemoteDialogs {
public:
    virtual ~GitRemoteDialogs() = default;
    // The login dialog: (user name, password or token), as typed.
    virtual QFuture<std::optional<std::pair<QString, QString>>> promptCreds(const QString &hostLine) = 0;
    // The passphrase dialog.
    virtual QFuture<std::optional<QString>> promptSecret(const QString &title, const QString &label) = 0;
    // The remotes manager: shows `remotes`, runs its commands through `ops`; ends when closed.
    virtual QFuture<void> manageRemotes(GitRemoteOps &ops, const QList<GitRemoteRules::Remote> &remotes) = 0;
    virtual QFuture<std::optional<PushChoice>> pushBranch(const QString &branch, const QStringList &remotes,
                                                          const QStringList &remoteBranches) = 0;
    // The pull-from-branch dialog: (remote branch name, mode).
    virtual QFuture<std::optional<std::pair<QString, QString>>> pullBranch(const QString &branch,
                                                                           const QStringList &remoteBranches) = 0;
    // The .gitignore editor: the text once `write` landed it.
    virtual QFuture<std::optional<QString>> editGitignore(const QString &text, GitWriteText write) = 0;
    // The clean selection: the entries chosen (in listed order) when Delete was pressed.
    virtual QFuture<std::optional<QStringList>> pickUntracked(const QStringList &entries) = 0;
    // The reflog: the entry whose Restore was pressed.
    virtual QFuture<std::optional<GitRemoteRules::ReflogEntry>> reflog(const QList<GitRemoteRules::ReflogEntry> &entries) = 0;
    virtual QFuture<std::optional<QList<RebaseItem>>> rebasePlan(const QList<RebaseItem> &items) = 0;
};

class GitRemoteOps : public QObject {
    Q_OBJECT
public:
    GitRemoteOps(GitClientScreenState &state, GitScreenDialogs *prompts, GitRemoteDialogs *dialogs, QObject *parent = nullptr);

    // ---- the remote runner ----
    QFuture<void> runRemote(const QString &label, const QStringList &args);
    // Asks and runs `args` once more; absent when the question was cancelled.
    QFuture<std::optional<GitResult>> authRetry(const QStringList &args);
    // The clone's retry: "clone", "--", url, name in `folder`.
    QFuture<std::optional<GitResult>> cloneAuthRetry(const QString &url, const QString &folder, const QString &name);
    // A refused host key of `result` (for an SSH address `url` when ssh named no host): true
    // when the key was accepted and stored (run again); false when the run must end (a message
    // was shown); absent when the failure is no host-key refusal.
    QFuture<std::optional<bool>> settleHostKey(const GitResult &result, const QString &url);
    QFuture<QString> remoteUrl();
    QMap<QString, QString> noPromptEnv() const;
    // Forgets the logins typed in this session (each is kept, in memory only, once it worked).
    void forgetLogins();

    // ---- push, pull, fetch ----
    QFuture<void> push();
    QFuture<void> pushForce();
    QFuture<void> pushTags();
    QFuture<void> pull();
    QFuture<void> pullUpstream(const QString &mode);
    QFuture<void> fetch();
    QFuture<void> pushToBranch();
    QFuture<void> pullFromBranch();
    QStringList remoteBranchNames() const;

    // ---- remotes ----
    QFuture<QList<GitRemoteRules::Remote>> loadRemotesMap();
    QFuture<void> manageRemotes();
    // The manager's commands; each gives the list as git has it afterwards (unchanged when
    // nothing ran).
    QFuture<QList<GitRemoteRules::Remote>> addRemote();
    QFuture<QList<GitRemoteRules::Remote>> renameRemote(const QString &name);
    QFuture<QList<GitRemoteRules::Remote>> setRemoteUrl(const QString &name, const QString &url);
    QFuture<QList<GitRemoteRules::Remote>> removeRemote(const QString &name);
    static QString remoteUrlHint();

    // ---- clean-up and recovery ----
    QFuture<void> editGitignore();
    QFuture<void> cleanUntracked();
    QFuture<void> undoLast();
    QFuture<void> showReflog();

    // ---- interactive rebase ----
    QFuture<void> interactiveRebase();
    // base absent: the whole history ("--root").
    QFuture<void> runInteractiveRebase(const std::optional<QString> &base, const QList<RebaseItem> &newestFirst);
    bool isRebasing() const;

    // ---- top bar ----
    QFuture<void> stashSave();
    QFuture<void> newBranch();

    // The settings of the ssh programs.
    static QString sshProgram();
    static QString sshAddProgram();
    static QString sshKeyscanProgram();

private:
    // Runs git with the remote options (stall limit) in the repository or `cwd`.
    QFuture<GitResult> remoteGit(const QStringList &args, const QMap<QString, QString> &env,
                                 const std::optional<QString> &cwd = std::nullopt);
    QFuture<void> finishRemote(const QString &label, const GitResult &result);
    QFuture<void> afterHostKey(const QString &label, const QStringList &args, const GitResult &result);
    QFuture<void> afterLogin(const QString &label, const QStringList &args, const GitResult &result);
    QFuture<std::optional<GitResult>> retryWith(const QString &url, const QStringList &args, const std::optional<QString> &cwd);
    QFuture<QList<GitRemoteRules::Remote>> remoteCommand(const QStringList &args);
    void setBusy(bool on, const QString &label = {});

    struct Login {
        QString user, secret;
    };
    QMap<QString, Login> m_logins; // by remote address
    GitClientScreenState &m_state;
    GitScreenDialogs *m_prompts;
    GitRemoteDialogs *m_dialogs;
};

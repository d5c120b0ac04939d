#pragma once
// The git client screen's actions over its engine (GitClientScreenState): the projects rail's
// sort, order and removal; cloning; the operation banner's continue, skip and abort; the
// staging area's per-file and all-file actions; commit and amend; the AI commit message; the
// conflict actions; the branch comparison. The screen's widgets call these and redraw on the
// engine's changed() (or this object's, for the message and the AI flag).
//
// Every git command goes through the engine's runner (state.git / state.run), so its busy bar,
// failure message and reload rules hold. What only the screen can show (the text prompt, the
// resolver dialog, the comparison dialog, a plain snack) it answers through GitScreenDialogs.
//
// Clone: "clone", "--", the trimmed URL and the folder name git would make (cloneFolderName),
// in the picked folder, terminal prompts off (a refused host key and one login retry go through
// the remote operations); the name is computed here so the folder opened is
// the one git made, and "--" keeps a URL beginning with "-" from being read as an option. An
// empty, "." or ".." name is refused before git runs.
//
// AI: the diff goes to the configured AI service only when aiCommitMessage() runs; without a
// key nothing is sent.
//
// Draft: a typed commit message can be kept per repository (preference "git_commit_drafts",
// one text per top folder); opening the repository again fills the field with it. Opening
// another repository keeps the message typed for the one left as its draft. A commit made
// drops the draft.
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/models/ai_provider_config.h"
#include "domain/services/git/git_screen_dialogs.h"
#include "domain/services/git/git_screen_rules.h"
#include "domain/services/git/git_types.h"

class GitClientScreenState;
class GitRemoteOps;

// How the actions reach the AI store (a presentation store; the screen hands these in).
struct GitAiAccess {
    std::function<bool()> hasApiKey;
    std::function<AiProviderConfig()> activeConfig;
};

class GitScreenActions : public QObject {
    Q_OBJECT
public:
    GitScreenActions(GitClientScreenState &state, GitScreenDialogs *dialogs, GitAiAccess ai, QObject *parent = nullptr);

    // The commit message field's text (the screen's field mirrors it).
    QString message() const { return m_message; }
    void setMessage(const QString &text);
    static constexpr const char *kDraftsKey = "git_commit_drafts";
    // A message typed that is neither kept as the draft nor filled in by the client.
    bool hasUnsavedMessage() const;
    // Keeps the message as the open repository's draft; false when it could not be written.
    bool keepDraft();
    // The typed message counts as settled without being kept (it stays in the field).
    void forgetMessageEdits() { m_keptMessage = m_message; }

    // ---- projects rail and welcome ----
    QStringList visibleProjects() const;
    void setProjectFilter(const QString &text);
    void setProjectSort(const QString &mode);
    void reorderProject(int from, int to);
    // The rail's remove: the path and its counts go; an open repository stays open.
    void removeProject(const QString &path);
    // A welcome card's close: the path leaves the recent list only.
    void removeRecentOnly(const QString &path);

    // The remote operations: the clone's credential retry and Commit & Push use them.
    void setRemoteOps(GitRemoteOps *ops) { m_remote = ops; }

    // ---- clone ----
    static QString cloneHint();
    QFuture<void> cloneRepo();

    // ---- operation banner ----
    QFuture<void> continueOp();
    QFuture<void> rebaseSkip();
    QFuture<void> abortOp();

    // ---- staging ----
    QFuture<void> stage(const QString &path);
    QFuture<void> unstage(const QString &path);
    QFuture<void> stageAll();
    QFuture<void> unstageAll();
    QFuture<void> discard(const FileStatus &entry);
    // Commit buttons are enabled when a file is staged or amend is on.
    bool canCommit() const;
    // With `push` a successful commit is followed by the remote push, which reports itself.
    QFuture<void> commit(bool push = false);
    QFuture<void> startAmend();
    // The toggle: on runs startAmend, off clears the message.
    QFuture<void> toggleAmend();
    QFuture<void> aiCommitMessage();

    // ---- conflicts ----
    QFuture<void> markResolved(const QString &path);
    QFuture<void> useOurs(const QString &path);
    QFuture<void> useTheirs(const QString &path);
    QFuture<void> resolveConflict(const QString &path);

    // ---- branch comparison ----
    QFuture<void> compareDialog();
    QFuture<void> runCompare(const QString &base, const QString &compare);

signals:
    void changed();

private:
    QFuture<void> ask(const QString &diff);
    QFuture<void> useSide(const QString &path, const QString &side, const QString &label);
    QFuture<void> discardFolder(const QString &path);
    QFuture<void> abortFrom(QList<QStringList> order);
    QFuture<void> cloneLogin(const GitResult &r, const QString &url, const QString &dest, const QString &name);
    QFuture<void> cloneDone(const GitResult &r, const QString &dest, const QString &name);
    void set(bool &flag, bool value);
    // On a change of repository: keeps the message typed for the one left, fills in the draft.
    void followRepository();
    // Sets the message as one not typed (filled in by the client or restored).
    void setKeptMessage(const QString &text);

    GitClientScreenState &m_state;
    GitScreenDialogs *m_dialogs;
    GitAiAccess m_ai;
    QString m_message;
    QString m_keptMessage;
    std::optional<QString> m_messageRepo; // the repository the message was typed for
    GitRemoteOps *m_remote = nullptr;
};

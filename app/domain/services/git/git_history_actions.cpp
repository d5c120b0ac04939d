#include "domain/services/git/git_history_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QFile>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/git/git_async.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_parse.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_remote_rules.h"
#include "domain/services/git/git_runner.h"
#include "domain/services/git/git_screen_actions.h"
#include "domain/services/git/git_screen_dialogs.h"

namespace {

// Blame and file history give up after this long (a hung network folder, a lock).
constexpr int kHistoryReadLimitMs = 120000;

namespace H = GitHistoryRules;

} // namespace

using GitAsync::step;
using GitAsync::stepVoid;

GitHistoryActions::GitHistoryActions(GitClientScreenState &state, GitScreenActions &actions, GitRemoteOps &remote,
                                     GitScreenDialogs *prompts, GitHistoryDialogs *dialogs, QObject *parent)
    : QObject(parent), m_state(state), m_actions(actions), m_remote(remote), m_prompts(prompts), m_dialogs(dialogs) {}

QString GitHistoryActions::branchWord() const { return H::branchWord(m_state.currentBranch, m_state.detached); }

// ---- the graph ----

QFuture<void> GitHistoryActions::selectCommit(const QString &hash) {
    m_state.selectedCommit = hash;
    m_state.diffTitle.reset();
    m_state.diffText.clear();
    emit m_state.changed();
    return stepVoid(this, m_state.loadCommitFiles(hash), [this] {
        if (m_state.viewShown()) emit m_state.changed();
        return async::ready();
    });
}

void GitHistoryActions::selectWip() {
    m_state.selectedCommit = kWipHash;
    m_state.diffTitle.reset();
    emit m_state.changed();
}

void GitHistoryActions::setSearch(const QString &text) {
    if (m_state.searchQuery == text) return;
    m_state.searchQuery = text;
    emit m_state.changed();
}

QFuture<void> GitHistoryActions::setBranchFilter(const std::optional<QString> &branch) {
    m_state.logRef = branch;
    return m_state.reload();
}

const Commit *GitHistoryActions::shownCommit() const {
    for (const Commit &c : m_state.commits)
        if (m_state.selectedCommit == c.hash) return &c;
    return m_state.commits.isEmpty() ? nullptr : &m_state.commits.first();
}

// ---- helpers ----

QFuture<void> GitHistoryActions::confirmThenRun(const QString &title, const QString &body, const QString &button, bool danger,
                                                const QString &label, const QStringList &args) {
    return step(this, m_state.confirm(title, body, button, danger), [this, label, args](std::optional<bool> yes) {
        if (yes != true) return async::ready();
        return m_state.run(label, args);
    });
}

QFuture<void> GitHistoryActions::promptThenRun(const QString &title, const QString &fieldLabel, const QString &hint,
                                               const QString &label, std::function<QStringList(const QString &)> makeArgs) {
    if (!m_prompts) return async::ready();
    return step(this, m_prompts->promptText(title, fieldLabel, hint), [this, label, makeArgs](std::optional<QString> answer) {
        const QString name = answer.value_or(QString()).trimmed();
        if (name.isEmpty() || !m_state.viewShown()) return async::ready();
        return m_state.run(label, makeArgs(name));
    });
}

// ---- commit actions ----

QFuture<void> GitHistoryActions::runCommitMenu(const QString &value, const Commit &commit) {
    if (!m_state.viewShown() || commit.isWip) return async::ready();
    const QString &h = commit.hash;
    if (value == QLatin1String("checkout")) return checkoutCommit(h);
    if (value == QLatin1String("branch")) return createBranchHere(h);
    if (value == QLatin1String("tag")) return tagCommit(h);
    if (value == QLatin1String("cherry")) return cherryPick(h);
    if (value == QLatin1String("revert")) return revert(h);
    if (value == QLatin1String("reset_soft")) return resetTo(h, QStringLiteral("--soft"));
    if (value == QLatin1String("reset_mixed")) return resetTo(h, QStringLiteral("--mixed"));
    if (value == QLatin1String("reset_hard")) return resetTo(h, QStringLiteral("--hard"));
    if (value == QLatin1String("reword")) return rewordCommit(commit);
    if (value == QLatin1String("amend")) return m_actions.startAmend();
    if (value == QLatin1String("copy")) {
        copyHash(h);
        return async::ready();
    }
    if (value == QLatin1String("copymsg")) return copyCommitMessage(commit);
    return async::ready();
}

QFuture<void> GitHistoryActions::runDetailMenu(const QString &value, const Commit &commit) {
    // The detail menu offers a subset of the row menu's actions under the same values.
    static const QStringList offered{QStringLiteral("checkout"),   QStringLiteral("cherry"),      QStringLiteral("tag"),
                                     QStringLiteral("revert"),     QStringLiteral("reset_soft"), QStringLiteral("reset_mixed"),
                                     QStringLiteral("reset_hard"), QStringLiteral("copy")};
    if (!offered.contains(value)) return async::ready();
    return runCommitMenu(value, commit);
}

QFuture<void> GitHistoryActions::checkoutCommit(const QString &hash) {
    return confirmThenRun(QStringLiteral("Checkout commit"), H::checkoutCommitBody(hash), QStringLiteral("Checkout"), false,
                          QStringLiteral("Checkout"), {QStringLiteral("checkout"), hash, QStringLiteral("--")});
}

QFuture<void> GitHistoryActions::createBranchHere(const QString &hash) {
    return promptThenRun(tr_("gitc_new_branch_title"), tr_("gitc_branch_name"), QStringLiteral("feature/awesome"),
                         QStringLiteral("Create branch"), [hash](const QString &name) {
                             return QStringList{QStringLiteral("branch"), QStringLiteral("--"), name, hash};
                         });
}

QFuture<void> GitHistoryActions::tagCommit(const QString &hash) {
    return promptThenRun(tr_("gitc_new_tag_title"), tr_("gitc_tag_name"), QStringLiteral("v1.0.0"), QStringLiteral("Tag"),
                         [hash](const QString &name) {
                             return QStringList{QStringLiteral("tag"), QStringLiteral("--"), name, hash};
                         });
}

QFuture<void> GitHistoryActions::cherryPick(const QString &hash) {
    return confirmThenRun(QStringLiteral("Cherry-pick"), H::cherryPickBody(hash, branchWord()), QStringLiteral("Cherry-pick"), false,
                          QStringLiteral("Cherry-pick"), {QStringLiteral("cherry-pick"), hash});
}

QFuture<void> GitHistoryActions::revert(const QString &hash) {
    return m_state.run(QStringLiteral("Revert"), {QStringLiteral("revert"), QStringLiteral("--no-edit"), hash});
}

QFuture<void> GitHistoryActions::resetTo(const QString &hash, const QString &mode) {
    return confirmThenRun(H::resetTitle(mode), H::resetBody(hash, mode, branchWord()), QStringLiteral("Reset"),
                          mode == QLatin1String("--hard"), QStringLiteral("Reset"), {QStringLiteral("reset"), mode, hash});
}

QFuture<void> GitHistoryActions::rewordCommit(const Commit &commit) {
    if (m_state.headHash.isEmpty() || commit.hash != m_state.headHash) {
        m_state.snack(tr_("gitc_reword_head_only"), true);
        return async::ready();
    }
    const QStringList read{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--no-show-signature"), QStringLiteral("--pretty=%B")};
    return step(this, m_state.git(read, std::nullopt, {}, kHistoryReadLimitMs), [this, subject = commit.subject](GitResult r) {
        if (!m_state.viewShown() || !m_dialogs) return async::ready();
        const QString initial = r.ok() ? r.stdOut.trimmed() : subject;
        // The reword is the dialog's save: a failed one keeps the message in the dialog.
        const QPointer<GitHistoryActions> self(this);
        auto reword = [self](const QString &text) -> QFuture<bool> {
            const QString message = text.trimmed();
            if (!self) return async::ready(false);
            if (message.isEmpty()) return async::ready(true); // nothing to reword with: closes, as before
            // --only: what is staged stays staged; a reword changes the message alone.
            return self->m_state.runOk(QStringLiteral("Reword"), {QStringLiteral("commit"), QStringLiteral("--amend"),
                                                                  QStringLiteral("--only"), QStringLiteral("-m"), message});
        };
        return step(this, m_dialogs->commitMessage(QStringLiteral("Reword commit"), initial, reword),
                    [](std::optional<QString>) { return async::ready(); });
    });
}

void GitHistoryActions::copyHash(const QString &hash) {
    if (m_dialogs) m_dialogs->copyText(hash);
    m_state.snack(tr_("gitc_hash_copied"));
}

QFuture<void> GitHistoryActions::copyCommitMessage(const Commit &commit) {
    const QStringList read{QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--no-show-signature"),
                           QStringLiteral("--pretty=%B"), commit.hash};
    return step(this, m_state.git(read, std::nullopt, {}, kHistoryReadLimitMs), [this, subject = commit.subject](GitResult r) {
        if (m_dialogs) m_dialogs->copyText(r.ok() ? r.stdOut.trimmed() : subject);
        m_state.snack(tr_("gitc_message_copied"));
        return async::ready();
    });
}

// ---- file history and blame ----

QFuture<void> GitHistoryActions::showFileHistory(const QString &path) {
    const QStringList args{QStringLiteral("log"),
                           QStringLiteral("--follow"),
                           QStringLiteral("-n"),
                           QStringLiteral("100"),
                           QStringLiteral("--no-color"),
                           QStringLiteral("--no-show-signature"),
                           QStringLiteral("--pretty=format:") + H::fileHistoryFormat(),
                           QStringLiteral("--"),
                           path};
    return step(this, m_state.git(args, std::nullopt, {}, kHistoryReadLimitMs), [this, path](GitResult r) {
        if (!m_state.viewShown() || !m_dialogs) return async::ready();
        const QList<Commit> entries = r.ok() ? H::parseFileHistory(r.stdOut) : QList<Commit>();
        return step(this, m_dialogs->fileHistory(path, entries), [this, path](std::optional<QString> hash) {
            if (!hash || !m_state.viewShown()) return async::ready();
            return m_state.showFileDiff(path, *hash);
        });
    });
}

QFuture<void> GitHistoryActions::showBlame(const QString &path) {
    // The line count only feeds the subtitle; it is read while git blames.
    const QString root = QDir::cleanPath(m_state.repoPath.value_or(QString()));
    const QString file = QDir::cleanPath(root + u'/' + path);
    const bool inside = !root.isEmpty() && file.startsWith(root + u'/');
    QFuture<int> count = GitRunner::onWorker<int>([file, inside] {
        if (!inside) return 0;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return H::textLineCount(f.readAll()).value_or(0);
    });
    QFuture<GitResult> blame =
        m_state.git({QStringLiteral("blame"), QStringLiteral("--line-porcelain"), QStringLiteral("--"), path}, std::nullopt, {},
                    kHistoryReadLimitMs);
    return step(this, count, [this, path, blame](int lineCount) {
        return step(this, blame, [this, path, lineCount](GitResult r) {
            if (!m_state.viewShown() || !m_dialogs) return async::ready();
            BlameView view;
            view.path = path;
            if (r.ok())
                view.lines = H::parseBlamePorcelain(r.stdOut);
            else
                view.error = GitParse::cleanErr(r);
            const bool cut = view.lines.size() > H::kBlameLimit;
            if (cut) view.lines.resize(H::kBlameLimit);
            view.subtitle = H::blameSubtitle(path, cut, lineCount);
            return m_dialogs->blame(view);
        });
    });
}

// ---- sidebar ----

QFuture<void> GitHistoryActions::checkout(const QString &name, bool isRemote) {
    // A branch may be named "-x": "switch" reads --end-of-options where checkout does not.
    if (!isRemote)
        return m_state.run(QStringLiteral("Checkout"), {QStringLiteral("switch"), QStringLiteral("--end-of-options"), name});
    const QString local = H::localNameOf(name);
    const QStringList args{QStringLiteral("checkout"), QStringLiteral("-B"), local, QStringLiteral("--track"), name, QStringLiteral("--")};
    // -B resets an existing local branch: ask before commits only it holds leave it.
    const QStringList ahead{QStringLiteral("rev-list"), QStringLiteral("--count"),
                            QStringLiteral("refs/remotes/") + name + QStringLiteral("..refs/heads/") + local};
    return step(this, m_state.git(ahead, std::nullopt, {}, kHistoryReadLimitMs), [this, local, name, args](GitResult r) {
        const int commits = r.ok() ? r.stdOut.trimmed().toInt() : 0;
        if (commits <= 0) return m_state.run(QStringLiteral("Checkout"), args);
        return confirmThenRun(H::resetLocalTitle(), H::resetLocalBody(local, name, commits), QStringLiteral("Checkout"), true,
                              QStringLiteral("Checkout"), args);
    });
}

QFuture<void> GitHistoryActions::checkoutTag(const QString &tag) {
    // The full name: a branch of the same name would otherwise win, and HEAD is to be detached at the tag.
    return m_state.run(QStringLiteral("Checkout tag"), {QStringLiteral("checkout"), QStringLiteral("refs/tags/") + tag, QStringLiteral("--")});
}

QFuture<void> GitHistoryActions::runBranchMenu(const QString &value, const QString &branch) {
    if (!m_state.viewShown()) return async::ready();
    if (value == QLatin1String("checkout")) return checkout(branch);
    if (value == QLatin1String("merge")) return mergeInto(branch);
    if (value == QLatin1String("rebase")) return rebaseOnto(branch);
    if (value == QLatin1String("rename")) return renameBranch(branch);
    if (value == QLatin1String("delete")) return deleteBranch(branch);
    return async::ready();
}

QFuture<void> GitHistoryActions::runRemoteMenu(const QString &value, const QString &remoteBranch) {
    if (!m_state.viewShown()) return async::ready();
    if (value == QLatin1String("checkout")) return checkout(remoteBranch, true);
    if (value == QLatin1String("pull")) return pullRemoteInto(remoteBranch);
    return async::ready();
}

QFuture<void> GitHistoryActions::runStashMenu(const QString &value, int position) {
    if (!m_state.viewShown()) return async::ready();
    if (value == QLatin1String("apply")) return stashApply(position);
    if (value == QLatin1String("pop")) return stashApply(position, true);
    if (value == QLatin1String("drop")) return stashDrop(position);
    return async::ready();
}

QFuture<void> GitHistoryActions::mergeInto(const QString &branch) {
    return confirmThenRun(QStringLiteral("Merge"), H::mergeBody(branch, branchWord()), QStringLiteral("Merge"), false,
                          QStringLiteral("Merge"), {QStringLiteral("merge"), QStringLiteral("--end-of-options"), branch});
}

QFuture<void> GitHistoryActions::rebaseOnto(const QString &branch) {
    return confirmThenRun(QStringLiteral("Rebase"), H::rebaseBody(branch, branchWord()), QStringLiteral("Rebase"), false,
                          QStringLiteral("Rebase"), {QStringLiteral("rebase"), QStringLiteral("--end-of-options"), branch});
}

QFuture<void> GitHistoryActions::renameBranch(const QString &branch) {
    return promptThenRun(QStringLiteral("Rename branch"), tr_("gitc_new_name"), branch, QStringLiteral("Rename"),
                         [branch](const QString &name) {
                             return QStringList{QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("--"), branch, name};
                         });
}

QFuture<void> GitHistoryActions::deleteBranch(const QString &branch) {
    return step(this, m_state.confirm(tr_("gitc_delete_branch_title"), H::deleteBranchBody(branch), tr_("gitc_delete"), true),
                [this, branch](std::optional<bool> yes) {
                    if (yes != true) return async::ready();
                    return step(this, m_state.git({QStringLiteral("branch"), QStringLiteral("-d"), QStringLiteral("--"), branch}, std::nullopt, {},
                                                  kHistoryReadLimitMs),
                                [this, branch](GitResult r) {
                                    if (!r.ok() && r.stdErr.contains(QLatin1String("not fully merged")))
                                        return confirmThenRun(QStringLiteral("Force delete"), H::forceDeleteBody(branch),
                                                              QStringLiteral("Force delete"), true, QStringLiteral("Delete branch"),
                                                              {QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("--"), branch});
                                    return m_state.reload();
                                });
                });
}

QFuture<void> GitHistoryActions::pullRemoteInto(const QString &remoteBranch) {
    const auto onBranch = H::checkedOutBranch(m_state.currentBranch, m_state.detached);
    if (!onBranch) {
        m_state.snack(tr_("gitc_checkout_branch_first"), true);
        return async::ready();
    }
    const auto parts = GitRemoteRules::splitRemoteBranch(remoteBranch);
    if (!parts) {
        m_state.snack(QStringLiteral("Invalid remote branch: ") + remoteBranch, true);
        return async::ready();
    }
    if (!m_dialogs) return async::ready();
    return step(this, m_dialogs->pullMode(H::pullIntoTitle(*onBranch)), [this, remoteBranch, parts](std::optional<QString> mode) {
        if (!mode || !m_state.viewShown()) return async::ready();
        return m_remote.runRemote(QStringLiteral("Pull ") + remoteBranch,
                                  {QStringLiteral("pull"), GitRemoteRules::pullOption(*mode), parts->first,
                                   QStringLiteral("refs/heads/") + parts->second});
    });
}

QFuture<void> GitHistoryActions::stashApply(int position, bool pop) {
    return m_state.run(pop ? QStringLiteral("Stash pop") : QStringLiteral("Stash apply"),
                       {QStringLiteral("stash"), pop ? QStringLiteral("pop") : QStringLiteral("apply"), H::stashRef(position)});
}

QFuture<void> GitHistoryActions::stashDrop(int position) {
    return confirmThenRun(QStringLiteral("Drop stash"), H::stashDropBody(position), QStringLiteral("Drop"), true,
                          QStringLiteral("Stash drop"), {QStringLiteral("stash"), QStringLiteral("drop"), H::stashRef(position)});
}

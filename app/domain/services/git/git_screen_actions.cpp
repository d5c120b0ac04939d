#include "domain/services/git/git_screen_actions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSaveFile>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/models/ai_message.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/git/git_async.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_conflict.h"
#include "domain/services/git/git_parse.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_remote_rules.h"
#include "domain/services/git/git_runner.h"
#include "platform/preferences.h"

using GitAsync::step;
using GitAsync::stepVoid;

namespace {

struct FileRead {
    std::optional<QString> text;
    QString error;
};

QFuture<FileRead> readText(const QString &file) {
    return GitRunner::onWorker<FileRead>([file] {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) return FileRead{std::nullopt, f.errorString()};
        return FileRead{QString::fromUtf8(f.readAll()), {}};
    });
}

// The error text of a failed write; empty on success.
QFuture<QString> writeText(const QString &file, const QString &text) {
    return GitRunner::onWorker<QString>([file, text] {
        QSaveFile out(file);
        if (out.open(QIODevice::WriteOnly) && out.write(text.toUtf8()) >= 0 && out.commit()) return QString();
        return out.errorString().isEmpty() ? QStringLiteral("write failed") : out.errorString();
    });
}

QJsonObject storedDrafts() {
    return QJsonDocument::fromJson(Preferences::instance().getString(QString::fromLatin1(GitScreenActions::kDraftsKey), QString()).toUtf8())
        .object();
}

bool storeDraft(const QString &repo, const QString &text) {
    QJsonObject drafts = storedDrafts();
    if (text.trimmed().isEmpty()) drafts.remove(repo);
    else drafts.insert(repo, text);
    return Preferences::instance().setString(QString::fromLatin1(GitScreenActions::kDraftsKey),
                                             QString::fromUtf8(QJsonDocument(drafts).toJson(QJsonDocument::Compact)));
}

} // namespace

GitScreenActions::GitScreenActions(GitClientScreenState &state, GitScreenDialogs *dialogs, GitAiAccess ai, QObject *parent)
    : QObject(parent), m_state(state), m_dialogs(dialogs), m_ai(std::move(ai)) {
    connect(&m_state, &GitClientScreenState::changed, this, &GitScreenActions::followRepository);
}

void GitScreenActions::setMessage(const QString &text) {
    if (text == m_message) return;
    m_message = text;
    emit changed();
}

void GitScreenActions::setKeptMessage(const QString &text) {
    m_keptMessage = text;
    setMessage(text);
}

bool GitScreenActions::hasUnsavedMessage() const { return !m_message.trimmed().isEmpty() && m_message != m_keptMessage; }

bool GitScreenActions::keepDraft() {
    if (!m_messageRepo || !storeDraft(*m_messageRepo, m_message)) return false;
    m_keptMessage = m_message;
    return true;
}

void GitScreenActions::followRepository() {
    if (m_state.repoPath == m_messageRepo) return;
    const bool kept = !hasUnsavedMessage() || keepDraft();
    m_messageRepo = m_state.repoPath;
    if (!kept) {
        // The draft could not be written: the message stays in the box, still asked about.
        m_keptMessage.clear();
        m_state.snack(tr_("gitc_save_failed") + QStringLiteral(": ") + tr_("unsaved_commit_message"), true);
        return;
    }
    setKeptMessage(m_messageRepo ? storedDrafts().value(*m_messageRepo).toString() : QString());
}

void GitScreenActions::set(bool &flag, bool value) {
    flag = value;
    emit m_state.changed();
}

// ---- projects rail and welcome ----

QStringList GitScreenActions::visibleProjects() const {
    return GitRules::visibleProjects(
        {m_state.recent, m_state.projectSort, m_state.projectFilter, m_state.openCounts, m_state.lastOpened});
}

void GitScreenActions::setProjectFilter(const QString &text) {
    m_state.projectFilter = text;
    emit m_state.changed();
}

void GitScreenActions::setProjectSort(const QString &mode) {
    if (mode == QLatin1String("manual") && m_state.projectSort != QLatin1String("manual")) {
        // The manual order starts as the order the user saw.
        m_state.projectFilter.clear();
        m_state.recent = GitRules::visibleProjects(
            {m_state.recent, m_state.projectSort, QString(), m_state.openCounts, m_state.lastOpened});
    }
    m_state.projectSort = mode;
    emit m_state.changed();
    m_state.saveRecent();
}

void GitScreenActions::reorderProject(int from, int to) {
    GitRules::reorder(m_state.recent, from, to);
    m_state.saveRecent();
    emit m_state.changed();
}

void GitScreenActions::removeProject(const QString &path) {
    m_state.recent.removeAll(path);
    m_state.openCounts.remove(path);
    m_state.lastOpened.remove(path);
    m_state.saveRecent();
    emit m_state.changed();
}

void GitScreenActions::removeRecentOnly(const QString &path) {
    m_state.recent.removeAll(path);
    m_state.saveRecent();
    emit m_state.changed();
}

// ---- clone ----

QString GitScreenActions::cloneHint() { return QStringLiteral("https://github.com/user/repo.git"); }

QFuture<void> GitScreenActions::cloneRepo() {
    if (!m_dialogs) return async::ready();
    auto asked = m_dialogs->promptText(tr_("gitc_clone_repo_title"), tr_("gitc_clone_repo_label"), cloneHint());
    return step(this, asked, [this](std::optional<QString> answer) {
        const QString url = answer.value_or(QString()).trimmed();
        if (url.isEmpty()) return async::ready();
        const auto name = GitRules::cloneFolderName(url);
        if (!name) {
            m_state.snack(tr_("gitc_clone_failed") + QStringLiteral(": ") + QStringLiteral("no folder name in this address"),
                          true);
            return async::ready();
        }
        return step(this, m_dialogs->pickFolder(tr_("gitc_pick_clone_dest")), [this, url, name](std::optional<QString> dest) {
            if (!dest) return async::ready();
            m_state.busy = true;
            m_state.busyLabel = QStringLiteral("Cloning…");
            emit m_state.changed();
            const QStringList args{QStringLiteral("clone"), QStringLiteral("--"), url, *name};
            const QMap<QString, QString> env = m_remote ? m_remote->noPromptEnv() : GitRemoteRules::noPromptEnv();
            return step(this, m_state.git(GitRemoteRules::httpStallOptions() + args, *dest, env), [this, url, dest, name](GitResult r) {
                if (r.exitCode == 0 || !m_remote) return cloneDone(r, *dest, *name);
                // A refused host key first (its question, never a passphrase), then one login.
                m_state.busy = false;
                emit m_state.changed();
                return step(this, m_remote->settleHostKey(r, url), [this, url, dest, name, r](std::optional<bool> stored) {
                    if (stored == false) return async::ready();
                    if (stored == true) {
                        m_state.busy = true;
                        m_state.busyLabel = QStringLiteral("Cloning…");
                        emit m_state.changed();
                        const QStringList again{QStringLiteral("clone"), QStringLiteral("--"), url, *name};
                        return step(this, m_state.git(GitRemoteRules::httpStallOptions() + again, *dest, m_remote->noPromptEnv()),
                                    [this, url, dest, name](GitResult r2) { return cloneLogin(r2, url, *dest, *name); });
                    }
                    return cloneLogin(r, url, *dest, *name);
                });
            });
        });
    });
}

QFuture<void> GitScreenActions::cloneLogin(const GitResult &r, const QString &url, const QString &dest, const QString &name) {
    if (r.exitCode == 0 || !GitRemoteRules::needsAuth(r) ||
        GitRemoteRules::hostKeyFailure(r).kind != GitRemoteRules::HostKeyFailure::none)
        return cloneDone(r, dest, name);
    m_state.busy = false;
    emit m_state.changed();
    return step(this, m_remote->cloneAuthRetry(url, dest, name), [this, dest, name](std::optional<GitResult> again) {
        if (!again) return async::ready();
        return cloneDone(*again, dest, name);
    });
}

QFuture<void> GitScreenActions::cloneDone(const GitResult &r, const QString &dest, const QString &name) {
    m_state.busy = false;
    emit m_state.changed();
    if (r.exitCode != 0) {
        m_state.snack(tr_("gitc_clone_failed") + QStringLiteral(": ") + GitClientScreenState::cleanErr(r), true);
        return async::ready();
    }
    return m_state.openPath(dest + u'/' + name);
}

// ---- operation banner ----

QFuture<void> GitScreenActions::continueOp() {
    const QString op = m_state.detectOp();
    if (op.isEmpty()) return async::ready();
    const QString name = GitRules::capitalised(op);
    m_state.busy = true;
    m_state.busyLabel = name + QStringLiteral(" continue…");
    emit m_state.changed();
    const QMap<QString, QString> env{{QStringLiteral("GIT_EDITOR"), QStringLiteral("true")}};
    return step(this, m_state.git({op, QStringLiteral("--continue")}, std::nullopt, env), [this, name](GitResult r) {
        m_state.busy = false;
        emit m_state.changed();
        if (r.exitCode == 0)
            m_state.snack(name + u' ' + tr_("gitc_done") + QStringLiteral(" ✓"));
        else if (!m_state.detectOp().isEmpty())
            m_state.snack(name + QStringLiteral(": ") + GitClientScreenState::cleanErr(r), true);
        return m_state.reload();
    });
}

QFuture<void> GitScreenActions::rebaseSkip() {
    return m_state.run(QStringLiteral("Rebase skip"), {QStringLiteral("rebase"), QStringLiteral("--skip")});
}

QFuture<void> GitScreenActions::abortOp() {
    const QString op = m_state.detectOp();
    auto asked = m_state.confirm(QStringLiteral("Abort"), tr_("gitc_abort_merge_body"), QStringLiteral("Abort"), true);
    return step(this, asked, [this, op](std::optional<bool> yes) {
        if (yes != true) return async::ready();
        return stepVoid(this, abortFrom(GitRules::abortOrder(op)), [this] { return m_state.reload(); });
    });
}

QFuture<void> GitScreenActions::abortFrom(QList<QStringList> order) {
    if (order.isEmpty()) return async::ready();
    const QStringList args = order.takeFirst();
    return step(this, m_state.git(args), [this, order](GitResult r) {
        return r.exitCode == 0 ? async::ready() : abortFrom(order);
    });
}

// ---- staging ----

QFuture<void> GitScreenActions::stage(const QString &path) {
    return m_state.run(QStringLiteral("Stage"), {QStringLiteral("add"), QStringLiteral("--"), path}, true);
}

QFuture<void> GitScreenActions::unstage(const QString &path) {
    return m_state.run(QStringLiteral("Unstage"),
                       {QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--"), path}, true);
}

QFuture<void> GitScreenActions::stageAll() {
    return m_state.run(QStringLiteral("Stage all"), {QStringLiteral("add"), QStringLiteral("-A")}, true);
}

QFuture<void> GitScreenActions::unstageAll() { return m_state.run(QStringLiteral("Unstage all"), {QStringLiteral("reset")}, true); }

QFuture<void> GitScreenActions::discard(const FileStatus &entry) {
    const QString body =
        tr_("gitc_discard_changes_pre") + QStringLiteral("\n\n") + entry.path + QStringLiteral("\n\n") + tr_("gitc_cannot_undo");
    auto asked = m_state.confirm(tr_("gitc_discard_changes_title"), body, QStringLiteral("Discard"), true);
    return step(this, asked, [this, entry](std::optional<bool> yes) {
        if (yes != true || !m_state.repoPath) return async::ready();
        if (entry.untracked()) {
            const QString full = *m_state.repoPath + u'/' + entry.path;
            if (QFileInfo(full).isDir() && !QFileInfo(full).isSymLink()) return discardFolder(entry.path);
            QFile file(full);
            if (!file.remove()) m_state.snack(QStringLiteral("Discard ") + tr_("gitc_failed") + QStringLiteral(": ") + file.errorString(), true);
            return m_state.softRefresh();
        }
        return m_state.run(QStringLiteral("Discard"), {QStringLiteral("checkout"), QStringLiteral("--"), entry.path}, true);
    });
}

QFuture<void> GitScreenActions::discardFolder(const QString &path) {
    // git's own clean: what it keeps (ignored files, a repository inside) it names, and the
    // folder then stays with a message saying why.
    const QStringList args{QStringLiteral("clean"), QStringLiteral("-f"), QStringLiteral("-d"), QStringLiteral("--"), path};
    return step(this, m_state.git(args), [this, path](GitResult r) {
        const QString full = *m_state.repoPath + u'/' + path;
        if (!r.ok())
            m_state.snack(QStringLiteral("Discard ") + tr_("gitc_failed") + QStringLiteral(": ") + GitClientScreenState::cleanErr(r), true);
        else if (QFileInfo::exists(full))
            m_state.snack(path + u' ' + tr_("gitc_folder_kept"), true);
        return m_state.softRefresh();
    });
}

bool GitScreenActions::canCommit() const { return m_state.amend || !GitRules::stagedFiles(m_state.files).isEmpty(); }

QFuture<void> GitScreenActions::commit(bool push) {
    const QString msg = m_message.trimmed();
    if (msg.isEmpty()) {
        m_state.snack(tr_("gitc_empty_commit_msg"), true);
        return async::ready();
    }
    if (!m_state.amend && GitRules::stagedFiles(m_state.files).isEmpty()) {
        m_state.snack(tr_("gitc_no_staged_files"), true);
        return async::ready();
    }
    m_state.busy = true;
    m_state.busyLabel = m_state.amend ? QStringLiteral("Amend…") : QStringLiteral("Commit…");
    emit m_state.changed();
    QStringList args{QStringLiteral("commit")};
    if (m_state.amend) args << QStringLiteral("--amend");
    args << QStringLiteral("-m") << msg;
    return step(this, m_state.git(args), [this, push](GitResult r) {
        m_state.busy = false;
        if (r.exitCode != 0) {
            emit m_state.changed();
            m_state.snack(tr_("gitc_commit_failed") + QStringLiteral(": ") + r.stdErr.trimmed(), true);
            return async::ready();
        }
        if (m_messageRepo) (void)storeDraft(*m_messageRepo, QString());
        setKeptMessage(QString());
        m_state.amend = false;
        emit m_state.changed();
        if (push && m_remote) return m_remote->push();
        m_state.snack(tr_("gitc_commit_created") + QStringLiteral(" ✓"));
        return m_state.reload();
    });
}

QFuture<void> GitScreenActions::startAmend() {
    return step(this, m_state.git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--pretty=%B")}),
                [this](GitResult r) {
                    m_state.amend = true;
                    if (r.exitCode == 0) setKeptMessage(r.stdOut.trimmed());
                    m_state.selectedCommit = kWipHash;
                    m_state.diffTitle.reset();
                    emit m_state.changed();
                    return async::ready();
                });
}

QFuture<void> GitScreenActions::toggleAmend() {
    if (!m_state.amend) return startAmend();
    m_state.amend = false;
    setMessage(QString());
    emit m_state.changed();
    return async::ready();
}

QFuture<void> GitScreenActions::aiCommitMessage() {
    if (!m_ai.hasApiKey || !m_ai.hasApiKey()) {
        if (m_dialogs) m_dialogs->plainSnack(QStringLiteral("Set up your AI API key in Settings → AI Assistant first."));
        return async::ready();
    }
    const QStringList staged{QStringLiteral("diff"), QStringLiteral("--staged"), QStringLiteral("--no-color"),
                             QStringLiteral("--no-ext-diff")};
    return step(this, m_state.git(staged), [this](GitResult s) {
        if (!s.stdOut.trimmed().isEmpty()) return ask(s.stdOut);
        const QStringList plain{QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff")};
        return step(this, m_state.git(plain), [this](GitResult u) { return ask(u.stdOut); });
    });
}

QFuture<void> GitScreenActions::ask(const QString &diff) {
    if (diff.trimmed().isEmpty()) {
        if (m_dialogs) m_dialogs->plainSnack(QStringLiteral("No changes to generate a commit message from."));
        return async::ready();
    }
    set(m_state.aiBusy, true);
    const QList<AiMessage> messages{AiMessage::user(GitRules::aiUserText(GitRules::aiDiff(diff)))};
    auto answer = AiService::sendMessage(m_ai.activeConfig(), messages, GitRules::aiSystemPrompt());
    auto p = async::startedPromise<void>();
    async::ended(answer).then(this, [this, p, answer] {
        // A failed future also reads as cancelled: look for the failure first.
        if (const auto error = async::errorOf(answer)) {
            if (m_dialogs) m_dialogs->plainSnack(QStringLiteral("AI failed: ") + displayMessage(error));
        } else if (!answer.isCanceled()) {
            setMessage(answer.result().trimmed());
        }
        set(m_state.aiBusy, false);
        p->finish();
    });
    return p->future();
}

// ---- conflicts ----

QFuture<void> GitScreenActions::markResolved(const QString &path) {
    return m_state.run(QStringLiteral("Mark resolved"), {QStringLiteral("add"), QStringLiteral("--"), path}, true);
}

QFuture<void> GitScreenActions::useSide(const QString &path, const QString &side, const QString &label) {
    // The side chosen may have deleted the file: then its result is the deletion, never the
    // other side's file. Any step git refuses stops the choice with git's own words.
    const int stage = side == QLatin1String("--ours") ? 2 : 3;
    const auto failed = [this, label](const GitResult &r) {
        m_state.snack(label + u' ' + tr_("gitc_failed") + QStringLiteral(": ") + GitClientScreenState::cleanErr(r), true);
        return m_state.softRefresh();
    };
    const QStringList listed{QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"), path};
    return step(this, m_state.git(listed), [this, path, side, label, stage, failed](GitResult r) {
        if (!r.ok()) return failed(r);
        const QSet<int> stages = GitParse::unmergedStages(r.stdOut);
        if (!stages.contains(stage))
            return m_state.run(label, {QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--"), path}, true);
        return step(this, m_state.git({QStringLiteral("checkout"), side, QStringLiteral("--"), path}),
                    [this, path, label, failed](GitResult checkedOut) {
                        if (!checkedOut.ok()) return failed(checkedOut);
                        return m_state.run(label, {QStringLiteral("add"), QStringLiteral("--"), path}, true);
                    });
    });
}

QFuture<void> GitScreenActions::useOurs(const QString &path) { return useSide(path, QStringLiteral("--ours"), QStringLiteral("Use ours")); }
QFuture<void> GitScreenActions::useTheirs(const QString &path) {
    return useSide(path, QStringLiteral("--theirs"), QStringLiteral("Use theirs"));
}

QFuture<void> GitScreenActions::resolveConflict(const QString &path) {
    if (!m_state.repoPath || !m_dialogs) return async::ready();
    const QString file = *m_state.repoPath + u'/' + path;
    return step(this, readText(file), [this, path, file](FileRead read) {
        if (!read.text) {
            m_state.snack(tr_("gitc_cannot_read_file") + QStringLiteral(": ") + read.error, true);
            return async::ready();
        }
        if (!read.text->contains(QLatin1String("<<<<<<<"))) {
            m_state.snack(tr_("gitc_no_conflict_marker"), true);
            return async::ready();
        }
        // The write and the add are the dialog's save: it stays open with the picks until both went through.
        const QPointer<GitScreenActions> self(this);
        auto write = [self, path, file](const QString &resolved) -> QFuture<bool> {
            return writeText(file, resolved)
                .then(qApp,
                      [self, path](const QString &error) -> QFuture<bool> {
                          if (!self) return async::ready(false);
                          if (!error.isEmpty()) {
                              self->m_state.snack(tr_("gitc_save_failed") + QStringLiteral(": ") + error, true);
                              return async::ready(false);
                          }
                          return self->m_state.runOk(QStringLiteral("Resolve"), {QStringLiteral("add"), QStringLiteral("--"), path}, true);
                      })
                .unwrap();
        };
        return step(this, m_dialogs->resolveConflict(path, *read.text, write), [this, path](std::optional<QString> result) {
            if (result)
                m_state.snack(tr_("gitc_conflict_in") + u' ' + path + u' ' + tr_("gitc_resolved") + QStringLiteral(" ✓"));
            return async::ready();
        });
    });
}

// ---- branch comparison ----

QFuture<void> GitScreenActions::compareDialog() {
    QStringList refs;
    for (const auto *list : {&m_state.localBranches, &m_state.remoteBranches, &m_state.tags})
        for (const GitRef &r : *list) refs << r.name;
    if (refs.size() < 2) {
        m_state.snack(tr_("gitc_need_min_2_refs"), true);
        return async::ready();
    }
    if (!m_dialogs) return async::ready();
    const auto start = GitRules::compareStart(refs, m_state.detached ? std::nullopt : m_state.currentBranch);
    return step(this, m_dialogs->compareRefs(refs, start), [this](std::optional<GitRules::CompareStart> chosen) {
        if (chosen) runCompare(chosen->base, chosen->compare); // not waited for
        return async::ready();
    });
}

QFuture<void> GitScreenActions::runCompare(const QString &base, const QString &compare) {
    m_state.busy = true;
    m_state.busyLabel = QStringLiteral("Compare…");
    emit m_state.changed();
    const QStringList args{QStringLiteral("diff"), QStringLiteral("--no-color"), QStringLiteral("--no-ext-diff"),
                           QStringLiteral("--src-prefix=a/"), QStringLiteral("--dst-prefix=b/"), QStringLiteral("--end-of-options"),
                           base + QStringLiteral("...") + compare};
    return step(this, m_state.git(args), [this, base, compare](GitResult r) {
        // The exit code is not looked at: a refused diff shows as no difference.
        m_state.busy = false;
        m_state.diffTitle = base + QStringLiteral(" → ") + compare;
        m_state.diffText = r.stdOut.isEmpty() ? tr_("gitc_no_difference") : r.stdOut;
        m_state.diffFile.reset();
        m_state.diffCommit.reset();
        m_state.selectedLines.clear();
        emit m_state.changed();
        return async::ready();
    });
}

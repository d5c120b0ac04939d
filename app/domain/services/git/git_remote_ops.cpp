#include "domain/services/git/git_remote_ops.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/git/git_async.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_runner.h"
#include "domain/services/git/git_screen_dialogs.h"
#include "domain/services/ssh/host_key_prompt.h"
#include "platform/preferences.h"
#include "platform/process_runner.h"

using GitAsync::step;
using GitAsync::stepVoid;
namespace R = GitRemoteRules;

namespace {

// Like GitAsync::step for a next step that gives a value; a step whose future gives no result
// (failed, cancelled) gives R's empty value.
template <typename Out, typename T, typename F> QFuture<Out> remoteChain(QObject *ctx, QFuture<T> f, F next) {
    auto p = async::startedPromise<Out>();
    f.then(ctx, [p, next = std::move(next)](T v) mutable {
        QFuture<Out> n = next(std::move(v));
        async::ended(n).then([p, n] {
            p->addResult(n.isValid() && n.resultCount() > 0 && !async::errorOf(n) ? n.result() : Out{});
            p->finish();
        });
    });
    return p->future();
}

constexpr int kRemoteHelperLimitMs = 30000;

// One executable script in `dir`.
bool addRemoteScript(const QTemporaryDir &dir, const QString &name, const QByteArray &text, QString *scriptPath) {
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return false;
    f.close();
    if (!f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) return false;
    *scriptPath = path;
    return true;
}

// A private folder (0700) with one executable script; absent when it cannot be made.
std::shared_ptr<QTemporaryDir> remoteScriptFolder(const QString &root, const QString &prefix, const QString &name,
                                            const QByteArray &text, QString *scriptPath) {
    auto dir = std::make_shared<QTemporaryDir>(root + u'/' + prefix + QStringLiteral("XXXXXX"));
    if (!dir->isValid() || !addRemoteScript(*dir, name, text, scriptPath)) return nullptr;
    return dir;
}

ProcessOptions remoteHelperOptions(const QMap<QString, QString> &env = {}) {
    ProcessOptions o;
    o.environment = env;
    o.timeoutMs = kRemoteHelperLimitMs;
    o.newSession = true;
    return o;
}

QString remoteHostPort(const QString &host, int port) { return host + QStringLiteral(" port ") + QString::number(port); }

} // namespace

GitRemoteOps::GitRemoteOps(GitClientScreenState &state, GitScreenDialogs *prompts, GitRemoteDialogs *dialogs, QObject *parent)
    : QObject(parent), m_state(state), m_prompts(prompts), m_dialogs(dialogs) {}

QString GitRemoteOps::sshProgram() { return Preferences::instance().getString(QStringLiteral("git_ssh_program"), QStringLiteral("ssh")); }
QString GitRemoteOps::sshAddProgram() {
    return Preferences::instance().getString(QStringLiteral("git_ssh_add_program"), QStringLiteral("ssh-add"));
}
QString GitRemoteOps::sshKeyscanProgram() {
    return Preferences::instance().getString(QStringLiteral("git_ssh_keyscan_program"), QStringLiteral("ssh-keyscan"));
}

QMap<QString, QString> GitRemoteOps::noPromptEnv() const { return R::noPromptEnv(sshProgram()); }

void GitRemoteOps::setBusy(bool on, const QString &label) {
    m_state.busy = on;
    if (on) m_state.busyLabel = label;
    emit m_state.changed();
}

QFuture<GitResult> GitRemoteOps::remoteGit(const QStringList &args, const QMap<QString, QString> &env,
                                           const std::optional<QString> &cwd) {
    return m_state.git(R::httpStallOptions() + args, cwd, env);
}

// ---- the remote runner ----

QFuture<void> GitRemoteOps::runRemote(const QString &label, const QStringList &args) {
    setBusy(true, label + QStringLiteral("…"));
    return step(this, remoteGit(args, noPromptEnv()), [this, label, args](GitResult r) {
        if (const auto fallback = R::upstreamFallback(args, r, m_state.currentBranch)) {
            const QStringList again = *fallback;
            return step(this, remoteGit(again, noPromptEnv()),
                        [this, label, again](GitResult r2) { return afterHostKey(label, again, r2); });
        }
        return afterHostKey(label, args, r);
    });
}

QFuture<void> GitRemoteOps::afterHostKey(const QString &label, const QStringList &args, const GitResult &result) {
    if (result.ok() || R::hostKeyFailure(result).kind == R::HostKeyFailure::none) return afterLogin(label, args, result);
    setBusy(false);
    return step(this, remoteUrl(), [this, label, args, result](QString url) {
        return step(this, settleHostKey(result, url), [this, label, args, result](std::optional<bool> stored) {
            if (!stored) return afterLogin(label, args, result);
            if (!*stored) return m_state.reload();
            setBusy(true, label + QStringLiteral("…"));
            return step(this, remoteGit(args, noPromptEnv()), [this, label, args](GitResult again) { return afterLogin(label, args, again); });
        });
    });
}

QFuture<void> GitRemoteOps::afterLogin(const QString &label, const QStringList &args, const GitResult &result) {
    // A host key that is still refused is not fixed by a passphrase.
    if (result.ok() || !R::needsAuth(result) || R::hostKeyFailure(result).kind != R::HostKeyFailure::none)
        return finishRemote(label, result);
    setBusy(false);
    return step(this, remoteUrl(), [this, label, args](QString url) {
        auto retried = retryWith(url, args, std::nullopt);
        return step(this, retried, [this, label](std::optional<GitResult> r) {
            if (!r) return m_state.reload();
            return finishRemote(label, *r);
        });
    });
}

QFuture<void> GitRemoteOps::finishRemote(const QString &label, const GitResult &result) {
    setBusy(false);
    const bool conflict = GitClientScreenState::resultHasConflict(result);
    if (!result.ok() && !conflict)
        m_state.snack(label + u' ' + tr_("gitc_failed") + QStringLiteral(": ") + GitClientScreenState::cleanErr(result), true);
    else if (result.ok())
        m_state.snack(label + u' ' + tr_("gitc_done") + QStringLiteral(" ✓"));
    return stepVoid(this, m_state.reload(), [this, label, result, conflict] {
        if (conflict) m_state.routeIfConflict(label, result);
        return async::ready();
    });
}

QFuture<QString> GitRemoteOps::remoteUrl() {
    return remoteChain<QString>(this, m_state.git({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")}),
                          [](GitResult r) { return async::ready(r.ok() ? r.stdOut.trimmed() : QString()); });
}

QFuture<std::optional<GitResult>> GitRemoteOps::authRetry(const QStringList &args) {
    return remoteChain<std::optional<GitResult>>(this, remoteUrl(), [this, args](QString url) { return retryWith(url, args, std::nullopt); });
}

QFuture<std::optional<GitResult>> GitRemoteOps::cloneAuthRetry(const QString &url, const QString &folder, const QString &name) {
    return retryWith(url, {QStringLiteral("clone"), QStringLiteral("--"), url, name}, folder);
}

QFuture<std::optional<GitResult>> GitRemoteOps::retryWith(const QString &url, const QStringList &args,
                                                          const std::optional<QString> &cwd) {
    using Out = std::optional<GitResult>;
    if (!m_dialogs) return async::ready(Out());
    const QString busyLabel = m_state.busyLabel;
    const bool ssh = R::isSshRoute(url);
    // Runs `args` with the askpass environment and, over HTTPS, our one-shot credential helper
    // alone; then deletes the scripts' folder.
    auto runWith = [this, args, cwd, busyLabel, ssh](const QString &secret, const QString &user) -> QFuture<Out> {
        QString script, helper;
        auto dir = remoteScriptFolder(m_state.tempRoot, QStringLiteral("gitgui_"), QStringLiteral("askpass.sh"), R::askpassScript(), &script);
        if (!dir || !addRemoteScript(*dir, QStringLiteral("credential.sh"), R::credentialHelperScript(), &helper)) return async::ready(Out());
        const QMap<QString, QString> env = R::askpassEnv(script, secret, user, sshProgram());
        setBusy(true, busyLabel);
        QFuture<ProcessResult> added = async::ready(ProcessResult{});
        // With an agent the key is added to it (the agent keeps it); without one the retried
        // command gets the passphrase from the script anyway.
        if (ssh && !qEnvironmentVariable("SSH_AUTH_SOCK").isEmpty())
            added = ProcessRunner::run(sshAddProgram(), {}, remoteHelperOptions(env));
        const QStringList retried = ssh ? args : R::oneShotHelperOptions(helper) + args;
        return remoteChain<Out>(this, added, [this, retried, cwd, env, dir](ProcessResult) {
            return remoteChain<Out>(this, remoteGit(retried, env, cwd), [this, dir](GitResult r) {
                dir->remove();
                setBusy(false);
                return async::ready(Out(r));
            });
        });
    };
    // What was typed is kept for this session once it worked, so the next command asks nothing.
    auto remember = [this, url](const QString &user, const QString &secret, const Out &r) {
        if (r && r->ok()) m_logins.insert(url, {user, secret});
        return async::ready(r);
    };
    auto ask = [this, url, ssh, runWith, remember]() -> QFuture<Out> {
        if (ssh)
            return remoteChain<Out>(this, m_dialogs->promptSecret(tr_("gitc_ssh_passphrase_title"), tr_("gitc_ssh_passphrase_label")),
                                    [this, runWith, remember](std::optional<QString> secret) {
                                        if (!secret) return async::ready(Out());
                                        return remoteChain<Out>(this, runWith(*secret, QString()), [remember, s = *secret](Out r) {
                                            return remember(QString(), s, r);
                                        });
                                    });
        return remoteChain<Out>(this, m_dialogs->promptCreds(R::credsHostLine(url)),
                                [this, runWith, remember](std::optional<std::pair<QString, QString>> creds) {
                                    if (!creds) return async::ready(Out());
                                    return remoteChain<Out>(this, runWith(creds->second, creds->first), [remember, c = *creds](Out r) {
                                        return remember(c.first, c.second, r);
                                    });
                                });
    };
    const auto known = m_logins.constFind(url);
    if (known == m_logins.constEnd()) return ask();
    return remoteChain<Out>(this, runWith(known->secret, known->user), [this, url, ask](Out r) {
        if (!r || !R::needsAuth(*r)) return async::ready(r);
        m_logins.remove(url); // no longer accepted: ask again
        return ask();
    });
}

void GitRemoteOps::forgetLogins() { m_logins.clear(); }

QFuture<std::optional<bool>> GitRemoteOps::settleHostKey(const GitResult &result, const QString &url) {
    using Out = std::optional<bool>;
    R::HostKeyFailure f = R::hostKeyFailure(result);
    if (f.kind == R::HostKeyFailure::none) return async::ready(Out());
    if (f.host.isEmpty()) {
        if (const auto hp = R::sshHostOf(url)) std::tie(f.host, f.port) = *hp;
    }
    if (f.kind == R::HostKeyFailure::changed) {
        m_state.snack(f.host.isEmpty() ? QStringLiteral("The server's host key has changed; nothing was sent.")
                                       : QStringLiteral("The host key of ") + remoteHostPort(f.host, f.port) +
                                             QStringLiteral(" has changed; nothing was sent."),
                      true);
        return async::ready(Out(false));
    }
    if (f.host.isEmpty()) {
        m_state.snack(QStringLiteral("Host key verification failed; nothing was sent."), true);
        return async::ready(Out(false));
    }
    const QStringList scanArgs{QStringLiteral("-T"), QStringLiteral("15"), QStringLiteral("-p"), QString::number(f.port),
                               QStringLiteral("--"), f.host};
    return remoteChain<Out>(this, ProcessRunner::run(sshKeyscanProgram(), scanArgs, remoteHelperOptions()), [this, f](ProcessResult scan) {
        const auto key = R::pickKey(R::parseKeyscan(scan.stdOut), f.keyType);
        if (!key) {
            m_state.snack(QStringLiteral("The host key of ") + remoteHostPort(f.host, f.port) + QStringLiteral(" could not be read."), true);
            return async::ready(Out(false));
        }
        auto prompt = HostKeyPrompt::defaultInstance();
        QFuture<bool> asked = prompt ? prompt->ask({f.host, f.port, key->type, R::fingerprint(*key)}) : async::ready(false);
        auto p = async::startedPromise<Out>();
        async::ended(asked).then(this, [this, p, asked, f, key] {
            const bool yes = asked.isValid() && asked.resultCount() > 0 && !async::errorOf(asked) && asked.result();
            if (!yes) {
                m_state.snack(QStringLiteral("The host key of ") + remoteHostPort(f.host, f.port) +
                                  QStringLiteral(" was not accepted; nothing was sent."),
                              true);
                p->addResult(Out(false));
                p->finish();
                return;
            }
            const QStringList gArgs{QStringLiteral("-G"), QStringLiteral("-p"), QString::number(f.port), QStringLiteral("--"), f.host};
            ProcessRunner::run(sshProgram(), gArgs, remoteHelperOptions()).then(this, [this, p, f, key](ProcessResult g) {
                const R::SshConfig cfg = R::parseSshG(g.stdOut, QDir::homePath());
                const QString file = cfg.knownHostsFile.isEmpty() ? QDir::homePath() + QStringLiteral("/.ssh/known_hosts") : cfg.knownHostsFile;
                QDir().mkpath(QFileInfo(file).absolutePath());
                QFile out(file);
                bool ok = out.open(QIODevice::ReadWrite | QIODevice::Append);
                if (ok) {
                    QByteArray line = R::knownHostsLine(f.host, f.port, *key, cfg.hashKnownHosts).toUtf8() + '\n';
                    if (out.size() > 0) {
                        out.seek(out.size() - 1);
                        if (out.read(1) != "\n") line.prepend('\n');
                    }
                    ok = out.write(line) == line.size();
                    out.close();
                }
                if (!ok) m_state.snack(QStringLiteral("The host key could not be stored in ") + file, true);
                p->addResult(Out(ok));
                p->finish();
            });
        });
        return p->future();
    });
}

// ---- push, pull, fetch ----

QFuture<void> GitRemoteOps::push() { return runRemote(QStringLiteral("Push"), {QStringLiteral("push")}); }
QFuture<void> GitRemoteOps::pushForce() {
    return runRemote(QStringLiteral("Force push"), {QStringLiteral("push"), QStringLiteral("--force-with-lease")});
}
QFuture<void> GitRemoteOps::pushTags() { return runRemote(QStringLiteral("Push tags"), {QStringLiteral("push"), QStringLiteral("--tags")}); }
QFuture<void> GitRemoteOps::pull() { return runRemote(QStringLiteral("Pull"), {QStringLiteral("pull"), QStringLiteral("--ff-only")}); }
QFuture<void> GitRemoteOps::pullUpstream(const QString &mode) {
    return runRemote(QStringLiteral("Pull"), {QStringLiteral("pull"), R::pullOption(mode)});
}
QFuture<void> GitRemoteOps::fetch() {
    return runRemote(QStringLiteral("Fetch"), {QStringLiteral("fetch"), QStringLiteral("--all"), QStringLiteral("--prune")});
}

QStringList GitRemoteOps::remoteBranchNames() const { return R::remoteBranchNames(m_state.remoteBranches); }

QFuture<void> GitRemoteOps::pushToBranch() {
    if (!m_state.currentBranch || m_state.detached) {
        m_state.snack(tr_("gitc_checkout_branch_first"), true);
        return async::ready();
    }
    const QString branch = *m_state.currentBranch;
    return step(this, loadRemotesMap(), [this, branch](QList<R::Remote> remotes) {
        if (!m_state.viewShown() || !m_dialogs) return async::ready();
        if (remotes.isEmpty()) {
            m_state.snack(tr_("gitc_no_remote_configured"), true);
            return async::ready();
        }
        QStringList names;
        for (const R::Remote &r : remotes) names << r.name;
        return step(this, m_dialogs->pushBranch(branch, names, remoteBranchNames()), [this, branch](std::optional<PushChoice> c) {
            if (!c || c->branch.trimmed().isEmpty()) return async::ready();
            PushChoice choice = *c;
            choice.branch = choice.branch.trimmed();
            return runRemote(QStringLiteral("Push → ") + choice.remote + u'/' + choice.branch, R::pushToBranchArgs(branch, choice));
        });
    });
}

QFuture<void> GitRemoteOps::pullFromBranch() {
    if (!m_state.currentBranch || m_state.detached) {
        m_state.snack(tr_("gitc_checkout_branch_first"), true);
        return async::ready();
    }
    const QStringList names = remoteBranchNames();
    if (names.isEmpty()) {
        m_state.snack(tr_("gitc_no_remote_branch"), true);
        return async::ready();
    }
    if (!m_dialogs) return async::ready();
    return step(this, m_dialogs->pullBranch(*m_state.currentBranch, names), [this](std::optional<std::pair<QString, QString>> chosen) {
        if (!chosen) return async::ready();
        const auto parts = R::splitRemoteBranch(chosen->first);
        if (!parts) {
            m_state.snack(QStringLiteral("Invalid remote branch: ") + chosen->first, true);
            return async::ready();
        }
        return runRemote(QStringLiteral("Pull ") + chosen->first,
                         {QStringLiteral("pull"), R::pullOption(chosen->second), parts->first,
                          QStringLiteral("refs/heads/") + parts->second}); // a name may begin with "-"
    });
}

// ---- remotes ----

QString GitRemoteOps::remoteUrlHint() { return QStringLiteral("https://example.com/team/project.git"); }

QFuture<QList<R::Remote>> GitRemoteOps::loadRemotesMap() {
    return remoteChain<QList<R::Remote>>(this, m_state.git({QStringLiteral("remote"), QStringLiteral("-v")}), [](GitResult r) {
        return async::ready(r.ok() ? R::parseRemotes(r.stdOut) : QList<R::Remote>());
    });
}

QFuture<void> GitRemoteOps::manageRemotes() {
    return step(this, loadRemotesMap(), [this](QList<R::Remote> remotes) {
        if (!m_state.viewShown() || !m_dialogs) return async::ready();
        return stepVoid(this, m_dialogs->manageRemotes(*this, remotes), [this] { return m_state.reload(); });
    });
}

QFuture<QList<R::Remote>> GitRemoteOps::remoteCommand(const QStringList &args) {
    return remoteChain<QList<R::Remote>>(this, m_state.git(args), [this](GitResult) { return loadRemotesMap(); });
}

QFuture<QList<R::Remote>> GitRemoteOps::addRemote() {
    using Out = QList<R::Remote>;
    if (!m_prompts) return loadRemotesMap();
    auto named = m_prompts->promptText(tr_("gitc_add_remote"), tr_("gitc_remote_name_label"), QStringLiteral("upstream"));
    return remoteChain<Out>(this, named, [this](std::optional<QString> name) {
        if (!name || name->trimmed().isEmpty() || !m_state.viewShown()) return loadRemotesMap();
        const QString n = name->trimmed();
        auto url = m_prompts->promptText(tr_("gitc_add_remote"), QStringLiteral("URL"), remoteUrlHint());
        return remoteChain<Out>(this, url, [this, n](std::optional<QString> u) {
            if (!u || u->trimmed().isEmpty()) return loadRemotesMap();
            return remoteCommand({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("--"), n, u->trimmed()});
        });
    });
}

QFuture<QList<R::Remote>> GitRemoteOps::renameRemote(const QString &name) {
    if (!m_prompts) return loadRemotesMap();
    return remoteChain<QList<R::Remote>>(this, m_prompts->promptText(QStringLiteral("Rename remote"), tr_("gitc_new_name"), name),
                                   [this, name](std::optional<QString> to) {
                                       if (!to || to->trimmed().isEmpty()) return loadRemotesMap();
                                       return remoteCommand({QStringLiteral("remote"), QStringLiteral("rename"), QStringLiteral("--"),
                                                             name, to->trimmed()});
                                   });
}

QFuture<QList<R::Remote>> GitRemoteOps::setRemoteUrl(const QString &name, const QString &url) {
    if (!m_prompts) return loadRemotesMap();
    return remoteChain<QList<R::Remote>>(this, m_prompts->promptText(QStringLiteral("Set URL"), tr_("gitc_new_url_for") + u' ' + name, url),
                                   [this, name](std::optional<QString> to) {
                                       if (!to || to->trimmed().isEmpty()) return loadRemotesMap();
                                       return remoteCommand({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--"),
                                                             name, to->trimmed()});
                                   });
}

QFuture<QList<R::Remote>> GitRemoteOps::removeRemote(const QString &name) {
    return remoteCommand({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("--"), name});
}

// ---- clean-up and recovery ----

QFuture<void> GitRemoteOps::editGitignore() {
    if (!m_state.repoPath || !m_dialogs) return async::ready();
    const QString file = *m_state.repoPath + QStringLiteral("/.gitignore");
    auto read = GitRunner::onWorker<QString>([file] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    });
    return step(this, read, [this, file](QString text) {
        if (!m_state.viewShown()) return async::ready();
        const QPointer<GitRemoteOps> self(this);
        auto write = [self, file](const QString &t) -> QFuture<bool> {
            auto written = GitRunner::onWorker<QString>([file, t] {
                QSaveFile out(file);
                if (out.open(QIODevice::WriteOnly) && out.write(t.toUtf8()) >= 0 && out.commit()) return QString();
                return out.errorString().isEmpty() ? QStringLiteral("write failed") : out.errorString();
            });
            return written.then(qApp, [self](const QString &error) {
                if (!self) return error.isEmpty();
                if (error.isEmpty())
                    self->m_state.snack(QStringLiteral(".gitignore ") + tr_("gitc_saved") + QStringLiteral(" ✓"));
                else
                    self->m_state.snack(tr_("gitc_save_failed") + QStringLiteral(": ") + error, true);
                return error.isEmpty();
            });
        };
        return step(this, m_dialogs->editGitignore(text, write), [this](std::optional<QString> edited) {
            return edited ? m_state.reload() : async::ready();
        });
    });
}

QFuture<void> GitRemoteOps::cleanUntracked() {
    if (!m_dialogs) return async::ready();
    return step(this, m_state.git({QStringLiteral("clean"), QStringLiteral("-nd")}), [this](GitResult r) {
        const QStringList entries = R::parseCleanDryRun(r.stdOut);
        if (entries.isEmpty()) {
            m_state.snack(tr_("gitc_no_untracked_to_clean"));
            return async::ready();
        }
        if (!m_state.viewShown()) return async::ready();
        return step(this, m_dialogs->pickUntracked(entries), [this](std::optional<QStringList> picked) {
            if (!picked || picked->isEmpty()) return async::ready();
            return m_state.run(QStringLiteral("Clean"), QStringList{QStringLiteral("clean"), QStringLiteral("-fd"), QStringLiteral("--")} + *picked);
        });
    });
}

QFuture<void> GitRemoteOps::undoLast() {
    const QStringList read{QStringLiteral("reflog"), QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("--format=%gs")};
    return step(this, m_state.git(read), [this](GitResult r) {
        const QString subject = r.ok() ? r.stdOut.trimmed() : QString();
        auto asked = m_state.confirm(tr_("gitc_undo_last_title"), R::undoBody(subject), QStringLiteral("Undo"), true);
        return step(this, asked, [this](std::optional<bool> yes) {
            if (yes != true) return async::ready();
            return m_state.run(QStringLiteral("Undo"), {QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("HEAD@{1}")});
        });
    });
}

QFuture<void> GitRemoteOps::showReflog() {
    if (!m_dialogs) return async::ready();
    const QStringList read{QStringLiteral("reflog"), QStringLiteral("-n"), QStringLiteral("60"), R::reflogFormat()};
    return step(this, m_state.git(read), [this](GitResult r) {
        QList<R::ReflogEntry> entries = r.ok() ? R::parseReflog(r.stdOut) : QList<R::ReflogEntry>();
        entries = entries.mid(0, 60);
        if (!m_state.viewShown()) return async::ready();
        return step(this, m_dialogs->reflog(entries), [this](std::optional<R::ReflogEntry> e) {
            if (!e) return async::ready();
            auto asked = m_state.confirm(tr_("gitc_restore"), R::restoreBody(*e), tr_("gitc_reset_to_here"), true);
            return step(this, asked, [this, sel = e->selector](std::optional<bool> yes) {
                if (yes != true) return async::ready();
                return m_state.run(QStringLiteral("Reflog reset"), {QStringLiteral("reset"), QStringLiteral("--hard"), sel});
            });
        });
    });
}

// ---- interactive rebase ----

bool GitRemoteOps::isRebasing() const {
    if (!m_state.repoPath) return false;
    const QString dir = m_state.gitDir.isEmpty() ? *m_state.repoPath + QStringLiteral("/.git") : m_state.gitDir;
    return QFileInfo(dir + QStringLiteral("/rebase-merge")).isDir() || QFileInfo(dir + QStringLiteral("/rebase-apply")).isDir();
}

QFuture<void> GitRemoteOps::interactiveRebase() {
    if (!m_state.currentBranch || m_state.detached) {
        m_state.snack(tr_("gitc_not_on_branch"), true);
        return async::ready();
    }
    const QStringList count{QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")};
    return step(this, m_state.git(count), [this](GitResult r) {
        bool ok = false;
        const int n = r.stdOut.trimmed().toInt(&ok);
        if (!ok || n < 2) {
            m_state.snack(tr_("gitc_need_min_2_commits"), true);
            return async::ready();
        }
        std::optional<QString> base;
        QString range = QStringLiteral("HEAD");
        if (n > 20) {
            base = QStringLiteral("HEAD~20");
            range = *base + QStringLiteral("..HEAD");
        }
        return step(this, m_state.git({QStringLiteral("rev-list"), QStringLiteral("--merges"), range}), [this, base, range](GitResult m) {
            if (!m.stdOut.trimmed().isEmpty()) {
                m_state.snack(tr_("gitc_range_has_merge"), true);
                return async::ready();
            }
            const QStringList log{QStringLiteral("log"), range, QStringLiteral("--pretty=format:%H") + QChar(0x1F) + QStringLiteral("%s")};
            return step(this, m_state.git(log), [this, base](GitResult l) {
                if (l.exitCode != 0) {
                    m_state.snack(tr_("gitc_read_commit_failed") + QStringLiteral(": ") + GitClientScreenState::cleanErr(l), true);
                    return async::ready();
                }
                const QList<RebaseItem> items = R::parseRebaseLog(l.stdOut);
                if (items.size() < 2) {
                    m_state.snack(tr_("gitc_need_min_2_commits"), true);
                    return async::ready();
                }
                if (!m_state.viewShown() || !m_dialogs) return async::ready();
                return step(this, m_dialogs->rebasePlan(items), [this, base](std::optional<QList<RebaseItem>> plan) {
                    if (!plan) return async::ready();
                    return runInteractiveRebase(base, *plan);
                });
            });
        });
    });
}

QFuture<void> GitRemoteOps::runInteractiveRebase(const std::optional<QString> &base, const QList<RebaseItem> &newestFirst) {
    const auto todo = R::rebaseTodo(newestFirst);
    if (!todo) {
        m_state.snack(tr_("gitc_all_commits_dropped"), true);
        return async::ready();
    }
    QString script;
    auto dir = remoteScriptFolder(m_state.tempRoot, QStringLiteral("gitrebase_"), QStringLiteral("seq.sh"), R::sequenceScript(), &script);
    if (!dir) return async::ready();
    setBusy(true, QStringLiteral("Interactive rebase…"));
    const QStringList args{QStringLiteral("rebase"), QStringLiteral("-i"), base.value_or(QStringLiteral("--root"))};
    // git runs the sequence editor through the shell: the path is quoted.
    const QMap<QString, QString> env{{QStringLiteral("GIT_SEQUENCE_EDITOR"), R::shellQuote(script)},
                                     {QStringLiteral("GIT_EDITOR"), QStringLiteral("true")},
                                     {QStringLiteral("GIT_GUI_TODO"), *todo}};
    return step(this, m_state.git(args, std::nullopt, env), [this, dir](GitResult r) {
        setBusy(false);
        dir->remove();
        if (isRebasing())
            m_state.snack(tr_("gitc_rebase_stopped_conflict"), true);
        else if (r.exitCode != 0)
            m_state.snack(QStringLiteral("Rebase: ") + GitClientScreenState::cleanErr(r), true);
        else
            m_state.snack(tr_("gitc_interactive_rebase_done") + QStringLiteral(" ✓"));
        return m_state.reload();
    });
}

// ---- top bar ----

QFuture<void> GitRemoteOps::stashSave() {
    if (!m_prompts) return async::ready();
    return step(this, m_prompts->promptText(QStringLiteral("Stash"), tr_("gitc_stash_msg_label"), QStringLiteral("WIP…")),
                [this](std::optional<QString> msg) {
                    if (!msg) return async::ready();
                    QStringList args{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("--include-untracked")};
                    if (!msg->trimmed().isEmpty()) args << QStringLiteral("-m") << msg->trimmed();
                    return m_state.run(QStringLiteral("Stash"), args);
                });
}

QFuture<void> GitRemoteOps::newBranch() {
    if (!m_prompts) return async::ready();
    return step(this, m_prompts->promptText(tr_("gitc_new_branch_title"), tr_("gitc_branch_name"), QStringLiteral("feature/awesome")),
                [this](std::optional<QString> name) {
                    if (!name || name->trimmed().isEmpty()) return async::ready();
                    return m_state.run(QStringLiteral("New branch"), {QStringLiteral("checkout"), QStringLiteral("-b"), name->trimmed()});
                });
}

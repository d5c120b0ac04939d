#include "domain/services/deploy/deploy_session.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QPromise>
#include <QThreadPool>

#include "core/l10n/app_strings.h"
#include "core/utils/state_error.h"
#include "core/utils/async.h"
#include "domain/services/log_viewer/log_stream.h"
#include "domain/services/ssh/ssh_client.h"


struct DeploySession::Core {
    mutable QMutex mutex;
    std::shared_ptr<SshClient> client;
    bool disposed = false;

    std::shared_ptr<SshClient> current() const {
        QMutexLocker lock(&mutex);
        return disposed ? nullptr : client;
    }
};

namespace {

const QString kDeployNotConnected = QStringLiteral("SSH belum terkoneksi");

// Everything the caller sees happens on the GUI thread, in posting order.
void deployOnGui(std::function<void()> fn) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// The composite operations block on their commands here, never on a pool others share.
QThreadPool *deployWaiters() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool; // lives as long as the process
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

// Runs a blocking operation on a waiter; its outcome is settled on the GUI thread after every
// callback it posted.
template <typename T> QFuture<T> deployRun(std::function<T()> op) {
    auto promise = async::startedPromise<T>();
    deployWaiters()->start([op, promise] {
        try {
            T value = op();
            deployOnGui([promise, value] {
                promise->addResult(value);
                promise->finish();
            });
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            deployOnGui([promise, error] {
                promise->setException(error);
                promise->finish();
            });
        }
    });
    return promise->future();
}

template <typename T> T deployWait(QFuture<T> f) {
    f.waitForFinished(); // rethrows a failure
    return f.result();
}

struct DeployExecState {
    std::shared_ptr<QPromise<ExecResult>> promise = async::startedPromise<ExecResult>();
    DeploySession::OnLine onLine;
    QByteArray carryOut, carryErr; // worker thread only
    QString out, err;              // GUI thread only
};

void deployChunk(const std::shared_ptr<DeployExecState> &st, const QString &text, bool isErr) {
    if (text.isEmpty()) return;
    deployOnGui([st, text, isErr] {
        (isErr ? st->err : st->out) += text;
        if (st->onLine) st->onLine(text);
    });
}

QFuture<ExecResult> deployExec(const std::shared_ptr<DeploySession::Core> &core, const QString &command,
                               DeploySession::OnLine onLine) {
    const std::shared_ptr<SshClient> client = core->current();
    if (!client) return async::failed<ExecResult>(StateError(kDeployNotConnected));
    auto st = std::make_shared<DeployExecState>();
    st->onLine = std::move(onLine);
    SshExecOptions options;
    options.onStdOut = [st](const QByteArray &chunk) { deployChunk(st, LogStream::decodeUtf8Chunk(st->carryOut, chunk), false); };
    options.onStdErr = [st](const QByteArray &chunk) { deployChunk(st, LogStream::decodeUtf8Chunk(st->carryErr, chunk), true); };
    const QFuture<SshExecResult> running = client->exec(command, options);
    async::ended(running).then([st, running] {
        // A sequence left unfinished at the end is malformed: it reads as U+FFFD.
        deployChunk(st, QString::fromUtf8(std::exchange(st->carryOut, {})), false);
        deployChunk(st, QString::fromUtf8(std::exchange(st->carryErr, {})), true);
        std::exception_ptr error;
        int exitCode = -1;
        try {
            exitCode = deployWait(running).exitCode;
        } catch (...) {
            error = std::current_exception();
        }
        deployOnGui([st, error, exitCode] {
            if (error)
                st->promise->setException(error);
            else
                st->promise->addResult(ExecResult{exitCode, st->out, st->err});
            st->promise->finish();
        });
    });
    return st->promise->future();
}

QString deployInProject(const QString &projectPath, const QString &command) {
    return QStringLiteral("cd ") + DeployRemoteText::quoted(projectPath) + QStringLiteral(" && ") + command;
}

// A user-written command with the branch put in, or the refusal to run it.
struct DeployUserCommand {
    QString text;
    bool refused = false;
};
DeployUserCommand deployUserCommand(const QString &command, const QString &branch) {
    if (command.contains(QStringLiteral("{branch}")) && !DeployRemoteText::branchIsPlain(branch)) return {{}, true};
    return {DeployRemoteText::withBranch(command, branch), false};
}

ExecResult deployRefused(const QString &branch, const DeploySession::OnLine &onLine) {
    const QString text = AppStrings::of(QStringLiteral("dc_step_branch_refused")).arg(branch) + u'\n';
    if (onLine) deployOnGui([onLine, text] { onLine(text); });
    return ExecResult{-1, QString(), text};
}

} // namespace

DeploySession::DeploySession(SshProfile profile, DeployConfig config, DeploySessionOptions options)
    : m_profile(std::move(profile)), m_config(std::move(config)), m_options(std::move(options)), d(std::make_shared<Core>()) {}

DeploySession::~DeploySession() { dispose(); }

QFuture<void> DeploySession::connect() {
    std::shared_ptr<SshClient> client;
    {
        QMutexLocker lock(&d->mutex);
        if (d->disposed) return async::failed(StateError(kDeployNotConnected));
        if (d->client) return async::ready();
        client = std::make_shared<SshClient>();
        d->client = client;
    }
    SshConnectParams p;
    p.host = m_profile.host;
    p.port = m_profile.port;
    p.username = m_profile.username;
    p.password = m_profile.password;
    p.passwordUse = SshPasswordUse::always;
    if (m_profile.useKey && !m_profile.privateKey.isEmpty()) {
        p.privateKey = m_profile.privateKey;
        p.keyPassphrase = m_profile.passphrase; // empty: none
    }
    p.keyDecoding = SshKeyDecoding::resolve;
    p.connectTimeoutSeconds = m_options.connectTimeoutSeconds;
    p.knownHosts = m_options.knownHosts;
    p.hostKeyPrompt = m_options.hostKeyPrompt;
    const QFuture<void> login = client->connect(p);
    auto promise = async::startedPromise();
    async::ended(login).then([core = d, client, login, promise] {
        std::exception_ptr error;
        try {
            QFuture<void>(login).waitForFinished();
        } catch (...) {
            error = std::current_exception();
            QMutexLocker lock(&core->mutex);
            if (core->client == client) core->client.reset();
        }
        deployOnGui([promise, error] {
            if (error) promise->setException(error);
            promise->finish();
        });
    });
    return promise->future();
}

bool DeploySession::isConnected() const {
    const std::shared_ptr<SshClient> client = d->current();
    return client && client->isConnected();
}

QFuture<void> DeploySession::ended() const {
    const std::shared_ptr<SshClient> client = d->current();
    if (!client) return async::failed(StateError(kDeployNotConnected));
    return client->ended();
}

QFuture<ExecResult> DeploySession::exec(const QString &command, OnLine onLine) { return deployExec(d, command, std::move(onLine)); }

QFuture<ExecResult> DeploySession::execInProject(const QString &command, OnLine onLine) {
    return deployExec(d, deployInProject(m_config.projectPath, command), std::move(onLine));
}

QFuture<QString> DeploySession::currentBranch() {
    return execInProject(QStringLiteral("git rev-parse --abbrev-ref HEAD 2>/dev/null"))
        .then([](const ExecResult &r) { return r.stdOut.trimmed(); });
}

QFuture<QString> DeploySession::currentSha() {
    return execInProject(QStringLiteral("git rev-parse HEAD 2>/dev/null")).then([](const ExecResult &r) { return r.stdOut.trimmed(); });
}

QFuture<QList<PreflightResult>> DeploySession::preflight() {
    const DeployConfig c = m_config;
    return deployRun<QList<PreflightResult>>([core = d, c] {
        using namespace DeployRemoteText;
        auto inProject = [&](const QString &command) { return deployWait(deployExec(core, deployInProject(c.projectPath, command), {})); };
        auto plain = [&](const QString &command) { return deployWait(deployExec(core, command, {})); };
        QList<PreflightResult> out;
        out << repoCheck(inProject(QStringLiteral("git rev-parse --is-inside-work-tree 2>&1")), c.projectPath);
        if (!out.last().passed) return out;
        if (c.preCheckBranch)
            out << branchCheck(inProject(QStringLiteral("git rev-parse --abbrev-ref HEAD 2>/dev/null")).stdOut.trimmed(), c.branch);
        if (c.preCheckGitClean) out << cleanCheck(inProject(QStringLiteral("git status --porcelain")));
        if (c.preCheckEnvExists)
            out << envCheck(plain(QStringLiteral("test -f ") + DeployRemoteText::quoted(c.resolvedEnvPath()) + QStringLiteral(" && echo OK || echo MISSING")),
                            c.resolvedEnvPath());
        if (c.preCheckDiskSpace)
            out << diskCheck(plain(QStringLiteral("df -P ") + DeployRemoteText::quoted(c.projectPath) + QStringLiteral(" | tail -1 | awk '{print $5}'")));
        for (const DeployStep &s : c.preflightCommands) {
            if (!s.enabled || s.command.trimmed().isEmpty()) continue;
            const QString label = s.label.isEmpty() ? s.command : s.label;
            const DeployUserCommand cmd = deployUserCommand(s.command, c.branch);
            out << commandCheck(label, cmd.refused ? deployRefused(c.branch, {}) : inProject(cmd.text));
        }
        if (!c.gitRepoFullName.isEmpty())
            out << originCheck(inProject(QStringLiteral("git remote get-url origin 2>/dev/null")), c.gitRepoFullName);
        return out;
    });
}

QFuture<DeployEnvMap> DeploySession::readRemoteEnv() {
    return exec(QStringLiteral("cat ") + DeployRemoteText::quoted(m_config.resolvedEnvPath()) + QStringLiteral(" 2>/dev/null")).then([](const ExecResult &r) {
        return DeployRemoteText::parseEnv(r.stdOut);
    });
}

QFuture<ExecResult> DeploySession::cloneRepo(OnLine onLine) {
    const QString url = m_config.gitRepoUrl.trimmed();
    if (url.isEmpty()) return async::failed<ExecResult>(StateError(QStringLiteral("Repo URL kosong — link dulu repo di config.")));
    const DeployConfig c = m_config;
    return deployRun<ExecResult>([core = d, c, url, onLine] {
        // "--": a URL from a hosting service that begins with "-" is never read as an option.
        const ExecResult cloned = deployWait(
            deployExec(core, QStringLiteral("git clone -- ") + DeployRemoteText::quoted(url) + u' ' + DeployRemoteText::quoted(c.projectPath), onLine));
        if (cloned.exitCode == 0)
            (void)deployWait(deployExec(
                core, deployInProject(c.projectPath, QStringLiteral("git checkout ") + DeployRemoteText::quoted(c.branch) + QStringLiteral(" 2>&1")), onLine));
        return cloned;
    });
}

QFuture<bool> DeploySession::runPipeline(OnLine onLine, OnStepStart onStepStart, OnStepDone onStepDone) {
    const DeployConfig c = m_config;
    return deployRun<bool>([core = d, c, onLine, onStepStart, onStepDone] {
        for (const DeployStep &step : c.steps) {
            if (!step.enabled) continue;
            if (onStepStart) deployOnGui([onStepStart, step] { onStepStart(step); });
            const DeployUserCommand cmd = deployUserCommand(step.command, c.branch);
            const int code = cmd.refused ? deployRefused(c.branch, onLine).exitCode
                                         : deployWait(deployExec(core, deployInProject(c.projectPath, cmd.text), onLine)).exitCode;
            if (onStepDone) deployOnGui([onStepDone, step, code] { onStepDone(step, code); });
            if (code != 0 && !step.continueOnError) return false;
        }
        return true;
    });
}

QFuture<PreflightResult> DeploySession::healthCheck(OnLine onLine) {
    const QString url = m_config.healthCheckUrl.trimmed();
    if (url.isEmpty()) return async::ready(DeployRemoteText::healthCheck(url, nullptr));
    return exec(QStringLiteral("curl -s -o /dev/null -w '%{http_code}' --max-time 15 ") + DeployRemoteText::quoted(url), std::move(onLine))
        .then([url](const ExecResult &r) { return DeployRemoteText::healthCheck(url, &r); });
}

QFuture<ExecResult> DeploySession::rollbackTo(const QString &commit, OnLine onLine) {
    const DeployConfig c = m_config;
    return deployRun<ExecResult>([core = d, c, commit, onLine] {
        const ExecResult reset =
            deployWait(deployExec(core, deployInProject(c.projectPath, QStringLiteral("git reset --hard ") + DeployRemoteText::quoted(commit)), onLine));
        if (reset.exitCode != 0) return reset;
        for (const DeployStep &step : c.steps) {
            const QString lower = step.command.toLower();
            if (!lower.contains(QStringLiteral("restart")) && !lower.contains(QStringLiteral("reload")) &&
                !lower.contains(QStringLiteral("up -d")))
                continue;
            const DeployUserCommand cmd = deployUserCommand(step.command, c.branch);
            if (cmd.refused)
                (void)deployRefused(c.branch, onLine);
            else
                (void)deployWait(deployExec(core, deployInProject(c.projectPath, cmd.text), onLine));
        }
        return reset;
    });
}

QFuture<QString> DeploySession::fetchIncomingDiff() {
    const DeployConfig c = m_config;
    return deployRun<QString>([core = d, c] {
        auto inProject = [&](const QString &command) { return deployWait(deployExec(core, deployInProject(c.projectPath, command), {})); };
        const QString range = DeployRemoteText::quoted(QStringLiteral("HEAD..origin/") + c.branch);
        (void)inProject(QStringLiteral("git fetch origin ") + DeployRemoteText::quoted(c.branch) + QStringLiteral(" 2>&1"));
        const ExecResult log = inProject(QStringLiteral("git log --oneline ") + range + QStringLiteral(" 2>/dev/null | head -40"));
        const ExecResult stat = inProject(QStringLiteral("git diff --stat ") + range + QStringLiteral(" 2>/dev/null | tail -60"));
        return DeployRemoteText::incomingDiff(log.stdOut, stat.stdOut);
    });
}

void DeploySession::dispose() {
    std::shared_ptr<SshClient> client;
    {
        QMutexLocker lock(&d->mutex);
        d->disposed = true;
        client = std::move(d->client);
    }
    if (client) (void)client->close(); // its errors do not matter
}

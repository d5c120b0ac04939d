#include "domain/services/git/git_runner.h"

#include "platform/process_runner.h"

namespace GitRunner {

QStringList defaultCandidates() {
    return {QStringLiteral("git"), QStringLiteral("/usr/bin/git"), QStringLiteral("/usr/local/bin/git"),
            QStringLiteral("/opt/homebrew/bin/git")};
}

QString resolveSync(const QStringList &candidates) {
    for (const QString &c : candidates) {
        ProcessOptions o;
        o.newSession = true;
        o.timeoutMs = 15000;
        if (ProcessRunner::runSync(c, {QStringLiteral("--version")}, o).exitCode == 0) return c;
    }
    return QStringLiteral("git");
}

QFuture<QString> resolve(const QStringList &candidates) {
    return onWorker<QString>([candidates] { return resolveSync(candidates); });
}

GitResult runSync(const QString &gitBin, const Call &call) {
    ProcessOptions o;
    o.workingDirectory = call.cwd;
    o.environment = call.env;
    // Every path the application hands git names one file: "photo[1].jpg" must not also
    // match "photo1.jpg", nor ":x" read as pathspec magic.
    if (!o.environment.contains(QStringLiteral("GIT_LITERAL_PATHSPECS")))
        o.environment.insert(QStringLiteral("GIT_LITERAL_PATHSPECS"), QStringLiteral("1"));
    o.timeoutMs = call.timeoutMs;
    o.newSession = true;
    const ProcessResult r = ProcessRunner::runSync(gitBin, call.args, o);
    if (r.exitCode == -1) return {-1, {}, r.stdErr};
    return {r.exitCode, r.stdOut, r.stdErr};
}

QFuture<GitResult> run(const QString &gitBin, const Call &call) {
    return onWorker<GitResult>([gitBin, call] { return runSync(gitBin, call); });
}

QThreadPool *pool() {
    static QThreadPool *p = [] {
        auto *tp = new QThreadPool;
        tp->setMaxThreadCount(16);
        return tp;
    }();
    return p;
}

QFuture<void> onWorker(std::function<void()> job) { return QtConcurrent::run(pool(), std::move(job)); }

} // namespace GitRunner

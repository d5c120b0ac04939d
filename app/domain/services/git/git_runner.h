#pragma once
// Starting the git program: one run is one child process through ProcessRunner, with an
// argument list (never a shell), in a session of its own so neither git nor ssh has a terminal
// to wait on; standard input is closed. A run never fails: every failure is folded into the
// GitResult (exitCode -1 and the reason in stdErr). Pathspecs are literal in every run
// (GIT_LITERAL_PATHSPECS=1): a path after "--" is a file name, never a pattern.
#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>

#include "domain/services/git/git_types.h"

namespace GitRunner {

struct Call {
    QStringList args;
    QString cwd;                // working folder; empty: the application's own
    QMap<QString, QString> env; // added to, or replacing entries of, the application's environment
    int timeoutMs = 0;          // 0: no limit
};

// The places git is looked for, in order: "git" on the search path, "/usr/bin/git",
// "/usr/local/bin/git", "/opt/homebrew/bin/git".
QStringList defaultCandidates();
// The first candidate that runs "--version" with exit code 0; "git" when none does. Blocks.
QString resolveSync(const QStringList &candidates = defaultCandidates());
QFuture<QString> resolve(const QStringList &candidates = defaultCandidates());

GitResult runSync(const QString &gitBin, const Call &call);
QFuture<GitResult> run(const QString &gitBin, const Call &call);

// Runs `job` on the git worker pool (a sequence of runSync calls that belong together).
QFuture<void> onWorker(std::function<void()> job);
template <typename T> QFuture<T> onWorker(std::function<T()> job);

} // namespace GitRunner

#include <QThreadPool>
#include <QtConcurrent>

namespace GitRunner {
QThreadPool *pool();
template <typename T> QFuture<T> onWorker(std::function<T()> job) { return QtConcurrent::run(pool(), std::move(job)); }
} // namespace GitRunner

#pragma once
// Child processes: arguments always as a list, never a shell string built from input.
#include <QByteArray>
#include <QFuture>
#include <QMap>
#include <QString>
#include <QStringList>

struct ProcessResult {
    int exitCode = -1; // -1 when the program could not start, crashed or timed out
    QString stdOut;
    QString stdErr;
    bool started = false;  // false: the program could not be started (stdErr says why)
    bool timedOut = false; // killed at timeoutMs
    bool ok() const { return exitCode == 0; }
};

struct ProcessOptions {
    QString workingDirectory;
    QMap<QString, QString> environment; // added to (or replacing entries of) this process's environment
    QByteArray standardInput;
    int timeoutMs = 0; // 0: no limit
    // Start the child in a session of its own (setsid): it has no controlling terminal, so a
    // program that would ask on the terminal (git, ssh) fails at once instead of waiting.
    bool newSession = false;
    // Decode both outputs in the system's encoding instead of UTF-8.
    bool localEncoding = false;
};

namespace ProcessRunner {
ProcessResult runSync(const QString &program, const QStringList &arguments, const ProcessOptions &options = {});
// Runs on a worker pool of its own, so long child processes never starve other workers.
QFuture<ProcessResult> run(const QString &program, const QStringList &arguments, const ProcessOptions &options = {});
} // namespace ProcessRunner

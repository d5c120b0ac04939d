#include "platform/process_runner.h"

#include <QProcess>
#include <QThreadPool>
#include <QtConcurrent>

#include <unistd.h>

namespace ProcessRunner {
ProcessResult runSync(const QString &program, const QStringList &arguments, const ProcessOptions &options) {
    QProcess proc;
    if (!options.workingDirectory.isEmpty()) proc.setWorkingDirectory(options.workingDirectory);
    if (!options.environment.isEmpty()) {
        auto env = QProcessEnvironment::systemEnvironment();
        for (auto it = options.environment.begin(); it != options.environment.end(); ++it) env.insert(it.key(), it.value());
        proc.setProcessEnvironment(env);
    }
    if (options.newSession) proc.setChildProcessModifier([] { ::setsid(); });
    proc.start(program, arguments);
    ProcessResult result;
    if (!proc.waitForStarted(10000)) {
        result.stdErr = proc.errorString();
        return result;
    }
    result.started = true;
    const auto decode = [&options](const QByteArray &bytes) {
        return options.localEncoding ? QString::fromLocal8Bit(bytes) : QString::fromUtf8(bytes);
    };
    if (!options.standardInput.isEmpty()) proc.write(options.standardInput);
    proc.closeWriteChannel();
    const int limit = options.timeoutMs > 0 ? options.timeoutMs : -1;
    if (!proc.waitForFinished(limit)) {
        proc.kill();
        proc.waitForFinished(2000);
        result.stdOut = decode(proc.readAllStandardOutput());
        result.stdErr = QStringLiteral("Timed out after %1 ms").arg(options.timeoutMs);
        result.timedOut = true;
        return result;
    }
    result.stdOut = decode(proc.readAllStandardOutput());
    result.stdErr = decode(proc.readAllStandardError());
    if (proc.exitStatus() == QProcess::CrashExit) {
        result.exitCode = -1;
        if (result.stdErr.isEmpty()) result.stdErr = proc.errorString();
    } else {
        result.exitCode = proc.exitCode();
    }
    return result;
}

QFuture<ProcessResult> run(const QString &program, const QStringList &arguments, const ProcessOptions &options) {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(32);
        return p;
    }();
    return QtConcurrent::run(pool, [=] { return runSync(program, arguments, options); });
}
} // namespace ProcessRunner

#include "admin_elevator.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

#include "platform/process_runner.h"

AdminElevator &AdminElevator::shared() {
    static AdminElevator elevator;
    return elevator;
}

void AdminElevator::setCommand(const QStringList &command) {
    QMutexLocker lock(&m_lock);
    m_command = command.isEmpty() ? QStringList{QStringLiteral("pkexec")} : command;
}

QStringList AdminElevator::command() const {
    QMutexLocker lock(&m_lock);
    return m_command;
}

void AdminElevator::setRunsAsRoot(std::optional<bool> root) {
    QMutexLocker lock(&m_lock);
    m_root = root;
}

QStringList AdminElevator::prefix() const {
    QMutexLocker lock(&m_lock);
    return m_root.value_or(::geteuid() == 0) ? QStringList{} : m_command;
}

bool AdminElevator::available() const {
    const QStringList p = prefix();
    return p.isEmpty() || !QStandardPaths::findExecutable(p.first()).isEmpty() ||
           (p.first().contains(QLatin1Char('/')) && QFileInfo(p.first()).isExecutable());
}

ElevatedResult AdminElevator::runAsRoot(const QString &program, const QStringList &arguments) const {
    ElevatedResult r;
    const QStringList p = prefix();
    if (!available()) {
        r.prompt = ElevatedResult::Prompt::NotFound;
        r.stdErr = p.first() + QStringLiteral(": not found");
        return r;
    }
    ProcessResult run = p.isEmpty() ? ProcessRunner::runSync(program, arguments)
                                    : ProcessRunner::runSync(p.first(), p.mid(1) + QStringList{program} + arguments);
    r.exitCode = run.exitCode;
    r.stdOut = std::move(run.stdOut);
    r.stdErr = std::move(run.stdErr);
    if (!p.isEmpty() && run.exitCode == 126) r.prompt = ElevatedResult::Prompt::Dismissed;
    if (!p.isEmpty() && run.exitCode == 127) r.prompt = ElevatedResult::Prompt::Refused;
    return r;
}

ElevatedResult AdminElevator::runShellAsRoot(const QString &line) const {
    return runAsRoot(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("(") + line + QStringLiteral(") || exit 1")});
}

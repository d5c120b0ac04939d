#include "admin_elevator.h"

#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/process_runner.h"

namespace {

QStringList shellLine(const QString &line) {
    return {QStringLiteral("-c"), QStringLiteral("(") + line + QStringLiteral(") || exit 1")};
}

} // namespace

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
    return runAsRoot(QStringLiteral("/bin/sh"), shellLine(line));
}

// ---- the streaming form --------------------------------------------------------------------

ElevatedStream::ElevatedStream(bool prompted, QObject *parent) : QObject(parent), m_prompted(prompted) {}

ElevatedStream::~ElevatedStream() { close(); }

bool ElevatedStream::open(const QString &program, const QStringList &arguments, QString *error) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::pipe2(err, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    const int childOut = out[1], childErr = err[1];
    // In the child, after Qt's own set-up: our pipes in place of /dev/null.
    m_process->setChildProcessModifier([childOut, childErr] {
        ::dup2(childOut, STDOUT_FILENO);
        ::dup2(childErr, STDERR_FILENO);
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_closed) return;
        drain(m_out, false);
        drain(m_err, true);
        ElevatedResult r;
        r.exitCode = status == QProcess::CrashExit ? -1 : code;
        if (m_prompted && code == 126) r.prompt = ElevatedResult::Prompt::Dismissed;
        if (m_prompted && code == 127) r.prompt = ElevatedResult::Prompt::Refused;
        closePipes();
        m_closed = true;
        Q_EMIT finished(r);
    });
    m_process->start(QIODevice::ReadOnly);
    const bool started = m_process->waitForStarted(15000);
    ::close(out[1]);
    ::close(err[1]);
    m_out = out[0];
    m_err = err[0];
    if (!started) {
        *error = m_process->errorString();
        m_closed = true;
        closePipes();
        return false;
    }
    ::fcntl(m_out, F_SETFL, ::fcntl(m_out, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_err, F_SETFL, ::fcntl(m_err, F_GETFL) | O_NONBLOCK);
    m_outNotifier = new QSocketNotifier(m_out, QSocketNotifier::Read, this);
    m_errNotifier = new QSocketNotifier(m_err, QSocketNotifier::Read, this);
    connect(m_outNotifier, &QSocketNotifier::activated, this, [this] { drain(m_out, false); });
    connect(m_errNotifier, &QSocketNotifier::activated, this, [this] { drain(m_err, true); });
    return true;
}

void ElevatedStream::drain(int fd, bool isError) {
    if (fd < 0) return;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            const QByteArray bytes(chunk, qsizetype(n));
            if (isError)
                Q_EMIT standardError(bytes);
            else
                Q_EMIT standardOutput(bytes);
            if (m_closed) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // End of output: the notifier would fire for ever on a closed pipe.
        if (QSocketNotifier *done = isError ? m_errNotifier : m_outNotifier; n == 0 && done) done->setEnabled(false);
        return;
    }
}

void ElevatedStream::closePipes() {
    // A listener may close the stream from inside a notifier's own signal.
    for (QSocketNotifier *n : {m_outNotifier, m_errNotifier})
        if (n) {
            n->setEnabled(false);
            n->deleteLater();
        }
    m_outNotifier = m_errNotifier = nullptr;
    if (m_out >= 0) ::close(m_out);
    if (m_err >= 0) ::close(m_err);
    m_out = m_err = -1;
}

void ElevatedStream::close() {
    if (!m_process) return;
    m_closed = true;
    closePipes();
    QProcess *process = m_process;
    m_process = nullptr;
    process->disconnect(this);
    if (process->state() == QProcess::NotRunning) {
        delete process;
        return;
    }
    // A failed kill (a root child) is no error: the closed pipe ends it at its next write.
    process->kill();
    process->setParent(nullptr);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
}

ElevatedStream *AdminElevator::startShellAsRoot(const QString &line, QString *error, QObject *parent) const {
    const QStringList p = prefix();
    if (!available()) {
        *error = p.first() + QStringLiteral(": not found");
        return nullptr;
    }
    auto *stream = new ElevatedStream(!p.isEmpty(), parent);
    const bool ok = p.isEmpty() ? stream->open(QStringLiteral("/bin/sh"), shellLine(line), error)
                                : stream->open(p.first(), p.mid(1) + QStringList{QStringLiteral("/bin/sh")} + shellLine(line), error);
    if (!ok) {
        delete stream;
        return nullptr;
    }
    return stream;
}

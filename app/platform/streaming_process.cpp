#include "platform/streaming_process.h"

#include <QTimer>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

StreamingProcess::StreamingProcess(QString program, QStringList arguments, QObject *parent)
    : QObject(parent), m_program(std::move(program)), m_arguments(std::move(arguments)) {}

StreamingProcess::~StreamingProcess() {
    if (isRunning() || m_stopping) killGroup(SIGKILL);
    if (m_process) {
        m_process->disconnect(this);
        if (m_process->state() != QProcess::NotRunning) m_process->waitForFinished(2000);
    }
}

bool StreamingProcess::isRunning() const { return m_process && !m_ended && m_process->state() != QProcess::NotRunning; }

void StreamingProcess::killGroup(int signal) const {
    if (m_pid > 0) ::kill(pid_t(-m_pid), signal);
}

void StreamingProcess::start() {
    if (m_process) return;
    m_process = new QProcess(this);
    m_process->setProgram(m_program);
    m_process->setArguments(m_arguments);
    if (!m_folder.isEmpty()) m_process->setWorkingDirectory(m_folder);
    if (m_environmentSet) m_process->setProcessEnvironment(m_environment);
    m_process->setStandardInputFile(QProcess::nullDevice());
    // A session of its own is a process group of its own, and no controlling terminal to ask on.
    m_process->setChildProcessModifier([] { ::setsid(); });
    connect(m_process, &QProcess::started, this, [this] {
        m_pid = m_process->processId();
        Q_EMIT started();
    });
    connect(m_process, &QProcess::readyReadStandardOutput, this, [this] {
        const QByteArray bytes = m_process->readAllStandardOutput();
        if (!bytes.isEmpty()) Q_EMIT standardOutput(bytes);
    });
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray bytes = m_process->readAllStandardError();
        if (!bytes.isEmpty()) Q_EMIT standardError(bytes);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart || m_ended) return;
        m_ended = true;
        Q_EMIT failed(m_process->errorString());
        done();
    });
    connect(m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        if (m_ended) return;
        drain();
        m_ended = true;
        Q_EMIT finished(code, status == QProcess::CrashExit);
        done();
    });
    m_process->start(QIODevice::ReadOnly);
}

void StreamingProcess::drain() {
    const QByteArray out = m_process->readAllStandardOutput();
    if (!out.isEmpty()) Q_EMIT standardOutput(out);
    const QByteArray err = m_process->readAllStandardError();
    if (!err.isEmpty()) Q_EMIT standardError(err);
}

void StreamingProcess::stop() {
    if (!isRunning() || m_stopping) return;
    m_stopping = true;
    killGroup(SIGTERM);
    m_grace = new QTimer(this);
    m_grace->setSingleShot(true);
    // What is left of the group when the grace ends is killed, the shell's children too.
    connect(m_grace, &QTimer::timeout, this, [this] {
        killGroup(SIGKILL);
        m_stopping = false;
        done();
    });
    m_grace->start(m_graceMs);
}

void StreamingProcess::done() {
    if (!m_deleteWhenDone || !m_ended || m_stopping) return;
    deleteLater();
}

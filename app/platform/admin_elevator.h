#pragma once
// Runs a program, or one shell line, as root through the elevation program (pkexec by
// default), which shows the desktop's administrator prompt. The prompt's own answers are told
// apart from the program's: pkexec exits 126 when its dialog was dismissed and 127 when the
// right was refused or no authentication agent answered.
#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

struct ElevatedResult {
    enum class Prompt {
        Answered,  // the program ran; exitCode is its own
        Dismissed, // the dialog was closed without a password
        Refused,   // authorisation refused, or no agent answered
        NotFound,  // the elevation program cannot be started
    };
    Prompt prompt = Prompt::Answered;
    int exitCode = -1;
    QString stdOut;
    QString stdErr;
    bool ok() const { return prompt == Prompt::Answered && exitCode == 0; }
    bool cancelled() const { return prompt == Prompt::Dismissed || prompt == Prompt::Refused; }
};

class QProcess;
class QSocketNotifier;

// A line running as root whose output is read while it runs, with no time-out. The child
// writes into pipes of this object rather than the QProcess's own, because a root child
// cannot be signalled: close() ends the reading side at once, so the child ends at its next
// write instead of the caller waiting for it. Signals arrive on the thread that started it;
// nothing is emitted after finished(), failed() or close().
class ElevatedStream : public QObject {
    Q_OBJECT
public:
    ~ElevatedStream() override;
    // Kills the child when it can (not when it runs as root), closes the pipes and returns
    // without waiting; the process is reaped on its own once it ends.
    void close();
    // The started process (its exit and state); its output comes through the signals.
    QProcess *process() const { return m_process; }

Q_SIGNALS:
    void standardOutput(const QByteArray &chunk);
    void standardError(const QByteArray &chunk);
    // The child ended; `result` has the prompt's answer and the exit code (no output).
    void finished(const ElevatedResult &result);

private:
    friend class AdminElevator;
    explicit ElevatedStream(bool prompted, QObject *parent);
    bool open(const QString &program, const QStringList &arguments, QString *error);
    void drain(int fd, bool isError);
    void closePipes();
    QProcess *m_process = nullptr;
    QSocketNotifier *m_outNotifier = nullptr;
    QSocketNotifier *m_errNotifier = nullptr;
    int m_out = -1, m_err = -1;
    bool m_prompted = false;
    bool m_closed = false;
};

class AdminElevator {
public:
    static AdminElevator &shared();

    // The elevation program and its leading arguments; tests pass a fake.
    void setCommand(const QStringList &command);
    QStringList command() const;
    // Tests: whether this process counts as root (default: its effective uid is 0).
    void setRunsAsRoot(std::optional<bool> root);
    // The prefix actually used: none when this process already runs as root.
    QStringList prefix() const;
    // False when the elevation program cannot be found (never when running as root).
    bool available() const;

    ElevatedResult runAsRoot(const QString &program, const QStringList &arguments) const;
    // The line runs as "(LINE) || exit 1" under /bin/sh, so its own 126 or 127 never reads
    // as an answer of the prompt.
    ElevatedResult runShellAsRoot(const QString &line) const;
    // The same line, started and streamed while it runs (no time-out): the caller owns the
    // stream. Null with `error` set when the elevation program or the shell cannot start.
    ElevatedStream *startShellAsRoot(const QString &line, QString *error, QObject *parent = nullptr) const;

private:
    mutable QMutex m_lock;
    QStringList m_command{QStringLiteral("pkexec")};
    std::optional<bool> m_root;
};

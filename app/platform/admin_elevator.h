#pragma once
// Runs a program, or one shell line, as root through the elevation program (pkexec by
// default), which shows the desktop's administrator prompt. The prompt's own answers are told
// apart from the program's: pkexec exits 126 when its dialog was dismissed and 127 when the
// right was refused or no authentication agent answered.
#include <QMutex>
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

private:
    mutable QMutex m_lock;
    QStringList m_command{QStringLiteral("pkexec")};
    std::optional<bool> m_root;
};

#pragma once
// One pane of the local terminal: a login shell on a pseudo-terminal (a local pane), or an
// SSH shell shown in the same kind of pane (an SSH pane).
//
// A local pane starts its shell when it is made (LocalShellContext says how). The program's
// bytes go to the pane's emulator as they arrive (it decodes UTF-8 itself) and, while
// recording, through a stateful UTF-8 decoder into `log`; reading pauses while the emulator
// holds more than a few MiB it has not parsed. The emulator's output goes to the program and
// its size to the pseudo-terminal. A start that fails writes "Failed to start PTY: ", the
// error, CR LF CR LF, the failing step with the system's error text and CR LF into the pane's
// terminal and leaves the pane without a process. A shell that exits leaves the pane as it is
// (still alive, no message).
//
// An SSH pane shows its session's terminal and selection and starts connecting at once; its
// state goes connecting → connected or failed, and back through connecting on a reconnect.
// Nothing is written or set on a pane disposed while it connects.
//
// `dispose` ends the pane for good: a local pane's shell through the pseudo-terminal's ending
// step (hang-up, terminate, kill after a grace; always reaped), an SSH pane's session through
// its own dispose. Everything runs on the UI thread.
//
// A pane is the TerminalSource its views take: live while it holds its shell's pseudo-terminal
// (one whose shell exited keeps it, as the pane stays; an SSH pane: while connected), lines end
// in LF (an SSH pane: CR). It ends when a local shell exits (its exit code
// or signal as the reason) or cannot start (the start's failure text), and when an SSH attempt
// fails (the session's error text); a reconnect that succeeds restarts it.
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/local_terminal/local_shell.h"
#include "domain/services/local_terminal/pane_focus.h"
#include "domain/services/local_terminal/pane_ssh_session.h"
#include "domain/services/terminal/terminal_source.h"

class TerminalEmulator;
class TerminalSelectionController;
class PseudoTerminal;

namespace lterm {

// ended: the shell ran and ended (exit, the server's end, a lost connection); endReason() says why.
enum class SshPaneState { connecting, connected, failed, ended };

class Pty : public TerminalSource {
    Q_OBJECT
public:
    // A local pane; starts the shell at once.
    Pty(QString id, QString label, std::optional<QString> cwd, const LocalShellContext &context = LocalShellContext::system());
    // An SSH pane for the profile; starts connecting without waiting.
    static std::unique_ptr<Pty> ssh(QString id, QString label, ConnectionProfile profile, std::optional<QString> sshKey);
    ~Pty() override;

    // Tells panes apart for as long as the application runs (ids repeat across tabs and
    // survive a replaced pane).
    quint64 serial() const { return m_serial; }
    const QString &id() const { return m_id; }
    const QString &label() const { return m_label; }
    const std::optional<QString> &cwd() const { return m_cwd; }
    const std::optional<ConnectionProfile> &sshProfile() const { return m_ssh; }
    const std::optional<QString> &sshKey() const { return m_sshKey; }
    PaneSshSession *session() const { return m_session.get(); }
    SshPaneState sshState() const { return m_sshState; }
    QString startupCmd;

    TerminalEmulator *terminal() const override { return m_terminal; }
    TerminalSelectionController *selection() const override { return m_controller; }
    TerminalSelectionController *controller() const { return m_controller; }
    PaneFocus *focusNode() const { return m_focus.get(); }
    // The running local shell; none for an SSH pane and after a failed start.
    PseudoTerminal *pty() const { return m_pty.get(); }

    // Recording: a local pane appends its decoded output (control sequences included) to its
    // own log; an SSH pane's session keeps flag and record. Stopping keeps the log; starting
    // again appends to it.
    bool recording() const;
    void startRecording();
    void stopRecording();
    QString recordedLog() const;
    bool hasRecordedLog() const { return !recordedLog().isEmpty(); }
    bool isDisposed() const { return m_disposed; }

    // Finishes when the attempt is over; nothing for a local or disposed pane.
    QFuture<void> connectSsh(bool reconnect = false);

    static QString hostLabelOf(const ConnectionProfile &profile);
    QString sshHostLabel() const;
    QString title() const;
    bool isAlive() const;

    // Local: text + "\n" to the shell; SSH with an open shell: text + "\r". Else nothing.
    void writeLine(const QString &text);
    void writeRaw(const QString &text);

    // The pane as a terminal source.
    bool isLive() const override { return isAlive(); }
    // To the local shell, or to an SSH pane's open shell; nothing once disposed.
    void write(const QByteArray &bytes) override;
    void resize(int columns, int rows) override;
    QByteArray lineEnd() const override { return m_ssh ? QByteArrayLiteral("\r") : QByteArrayLiteral("\n"); }
    // An SSH pane reconnects, unless an attempt is still running.
    bool canRestart() const override { return m_session != nullptr; }
    void restart() override;

    void dispose();

    // Above this many unparsed bytes in the emulator, reading from the shell pauses.
    static constexpr qsizetype kReadPauseBytes = 4 * 1024 * 1024;

signals:
    void sshStateChanged(lterm::SshPaneState state);

private:
    Pty(QString id, QString label);
    void startLocal(const LocalShellContext &context);
    void setSshState(SshPaneState state);

    quint64 m_serial;
    QString m_id, m_label;
    std::optional<QString> m_cwd;
    std::optional<ConnectionProfile> m_ssh;
    std::optional<QString> m_sshKey;
    std::unique_ptr<PaneSshSession> m_session;
    SshPaneState m_sshState = SshPaneState::connecting;
    QString m_endText; // why a running shell ended
    bool m_stateDisposed = false;
    TerminalEmulator *m_terminal = nullptr;
    TerminalSelectionController *m_controller = nullptr;
    std::unique_ptr<TerminalEmulator> m_ownTerminal;
    std::unique_ptr<TerminalSelectionController> m_ownController;
    std::unique_ptr<PaneFocus> m_focus;
    std::unique_ptr<PseudoTerminal> m_pty;
    bool m_recording = false;
    QString m_log;
    QStringDecoder m_logDecoder{QStringDecoder::Utf8};
    QByteArray m_carry;
    bool m_disposed = false;
};

} // namespace lterm

#pragma once
// One interactive remote shell: an SSH connection with a login shell on a pseudo-terminal,
// wired to a terminal emulator that the terminal panes draw. The session registry makes one per
// terminal tab and keeps it while the screen is closed; the local terminal's SSH panes use it
// too and call connect() again to reconnect.
//
// connect() never fails: every failure ends in error(), as the pane shows it:
//   - useSsh without sshHost: "Exception: SSH host tidak terkonfigurasi.", nothing is sent;
//   - a private key that cannot be loaded (after the TCP connect): "Exception: ❌ Gagal memuat
//     SSH key: Exception: <the resolver's text>" and a hint of what to check;
//   - the SSH client's own failures (connect, host key, login, shell) as their own text.
// The login is SshTerminalParams' (TCP first, then keys, 15 s for connect and handshake, the
// password always answered). Each attempt writes one "[SSH-DEBUG] Connecting to ..." line to
// standard output with host, port and the SSH flags, never a credential.
//
// A new attempt first closes the client and shell of an earlier one, so a Retry never leaves a
// connection behind. Input from the emulator reaches the shell only while connected, with every
// CR LF and lone LF turned into CR; the emulator's size changes become window changes. Standard
// output and error both go into the emulator and, while recording, into the record, which only
// ever grows. The session notifies nobody of its attempts: its owners redraw when connect() has
// finished.
//
// The session is the SSH channel as a TerminalSource: live while connected, bytes written go
// to the shell as they are (lines end in LF), and every chunk the shell prints is reported
// after it reached the emulator. It ends when an attempt fails (the error text, also in
// error()) or a running shell closes (endText: the exit status or the connection's error;
// error() stays empty, the screen is kept), and restarts when a later attempt opens a shell;
// restart() is a new attempt at the emulator's current size.
//
// Everything runs on the thread that owns the object (the UI thread).
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringDecoder>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_connect_params.h"
#include "domain/services/ssh/ssh_exception.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "domain/services/terminal/terminal_source.h"
#include "domain/services/terminal/terminal_stream_decoder.h"

class SshClient;
class SshShell;
class SshPortForward;

class SshTerminalSession : public TerminalSource {
    Q_OBJECT
public:
    // Applied to the login before each attempt: tests shorten the limits or bring their own
    // known-hosts store there.
    using ParamsHook = std::function<void(SshConnectParams &)>;

    SshTerminalSession(int index, ConnectionProfile profile, QObject *parent = nullptr);
    ~SshTerminalSession() override;

    int index() const { return m_index; }
    const ConnectionProfile &profile() const { return m_profile; }
    // "Tab " + (index + 1).
    QString label() const;

    TerminalEmulator *terminal() const override { return m_terminal; }
    TerminalSelectionController *selection() const override { return m_selection; }
    TerminalSelectionController *terminalController() const { return m_selection; }
    std::shared_ptr<SshClient> client() const { return m_client; }
    std::shared_ptr<SshShell> shell() const { return m_shell; }

    bool isConnecting() const { return m_connecting; }
    // Virtual for the registry's test doubles.
    virtual bool isConnected() const { return m_connected; }
    QString error() const { return m_error; }
    // The last attempt's changed host key refusal, for the pane's "Forget this host key".
    const std::optional<SshHostKeyChange> &hostKeyChange() const { return m_hostKeyChange; }

    QFuture<void> connect();
    // Bytes straight to the shell (the key bar, wheel reports): only while connected and the
    // shell exists. Virtual for the panes' test doubles.
    virtual void writeToShell(const QByteArray &bytes);

    // The session as a terminal source.
    bool isLive() const override { return isConnected(); }
    void write(const QByteArray &bytes) override { writeToShell(bytes); }
    void resize(int columns, int rows) override;
    bool canRestart() const override { return !m_disposed; }
    void restart() override { (void)connect(); }

    void startRecording() { m_recording = true; }
    void stopRecording() { m_recording = false; }
    bool isRecording() const { return m_recording; }
    QString recordedLog() const { return m_record; }
    bool hasRecordedLog() const { return !m_record.isEmpty(); }

    // Local forwards opened over client(); the session closes them on dispose.
    QList<std::shared_ptr<SshPortForward>> forwards() const { return m_forwards; }
    void addForward(std::shared_ptr<SshPortForward> forward);
    // Drops it from the list; closing it is the caller's.
    void removeForward(const std::shared_ptr<SshPortForward> &forward);

    // Closes the forwards (not awaited), the shell and the client; finishes once the client
    // has closed. Later calls only answer.
    virtual QFuture<void> dispose();

    void setParamsHook(ParamsHook hook) { m_paramsHook = std::move(hook); }

    // The attempt's failure text for a key that could not be loaded.
    static QString keyFailureText(const QString &resolverMessage);
    // What the pane shows when a running shell ends: its exit status, else the connection's
    // error, else that the server closed the channel.
    static QString endText(int exitStatus, const QString &reason);

protected:
    // For test doubles that never connect.
    void setAttemptState(bool connecting, const QString &error) {
        m_connecting = connecting;
        m_error = error;
    }
    // Output as if the shell had sent it (test doubles).
    void receiveOutput(const QByteArray &bytes) { onOutput(bytes, false); }

private:
    void fail(const QString &text);
    void wire(std::shared_ptr<SshShell> shell, QSize openedAt);
    void onOutput(const QByteArray &bytes, bool isStdErr);
    void closeEarlier();

    int m_index;
    ConnectionProfile m_profile;
    TerminalEmulator *m_terminal;
    TerminalSelectionController *m_selection;
    std::shared_ptr<SshClient> m_client;
    std::shared_ptr<SshShell> m_shell;
    bool m_connecting = true;
    bool m_connected = false;
    QString m_error;
    std::optional<SshHostKeyChange> m_hostKeyChange;
    bool m_recording = false;
    QString m_record;
    QList<std::shared_ptr<SshPortForward>> m_forwards;

    quint64 m_attempt = 0; // an earlier attempt's late answers are dropped
    bool m_disposed = false;
    QFuture<void> m_disposal;
    ParamsHook m_paramsHook;
    QMetaObject::Connection m_input;
    QMetaObject::Connection m_resize;
    TerminalStreamDecoder m_decoder;
};

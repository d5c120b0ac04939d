#pragma once
// The few operations an SSH pane asks of its SSH shell session: connect (never fails outward;
// it sets the connected flag or the error text), the connected flag, the error text, writing
// to the open shell, resizing its terminal, dropping the connection before a reconnect,
// recording what the shell prints, and dispose. The session owns the terminal model and the selection it shows; it wires their
// input and size to the shell itself once connected.
//
// The SSH terminal's session is adapted to it where it is built; tests use a double.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_exception.h"

class TerminalEmulator;
class TerminalSelectionController;

namespace lterm {

class PaneSshSession {
public:
    virtual ~PaneSshSession() = default;
    virtual TerminalEmulator *terminal() = 0;
    virtual TerminalSelectionController *selection() = 0;
    virtual QFuture<void> connect() = 0;
    virtual bool isConnected() const = 0;
    virtual QString errorText() const = 0;
    virtual bool hasShell() const = 0;
    virtual void writeShell(const QByteArray &bytes) = 0;
    virtual void resize(int columns, int rows) = 0;
    // Closes the shell, then the client, ignoring failures, and clears the connected flag.
    virtual void dropConnection() = 0;
    // While recording, everything the shell prints is appended to the record, which only grows.
    virtual void startRecording() = 0;
    virtual void stopRecording() = 0;
    virtual bool isRecording() const = 0;
    virtual QString recordedLog() const = 0;
    virtual void dispose() = 0;
    // Told every chunk the shell prints, after it reached terminal(); a double may ignore it.
    virtual void setOutputListener(std::function<void(const QByteArray &)> listener) { Q_UNUSED(listener); }
    // Told once when a shell that was running ends (exit, the server's end, a lost
    // connection), with the reason for people; not told for a failed attempt.
    virtual void setEndListener(std::function<void(const QString &reason)> listener) { Q_UNUSED(listener); }
    // The last attempt's changed host key refusal, for the pane's "Forget this host key".
    virtual std::optional<SshHostKeyChange> hostKeyChange() const { return std::nullopt; }
};

// Makes the session of a new SSH pane (tab index 0). Unset until an SSH session type is
// registered: an SSH pane then has no session and stays connecting.
using PaneSshSessionFactory = std::function<std::unique_ptr<PaneSshSession>(const ConnectionProfile &)>;
PaneSshSessionFactory &paneSshSessionFactory();

} // namespace lterm

#pragma once
// The SSH terminal's session as the session of a local terminal SSH pane.
#include <memory>

#include "domain/services/local_terminal/pane_ssh_session.h"
#include "domain/services/ssh/ssh_terminal_session.h"

namespace lterm {

class SshTerminalPaneSession : public PaneSshSession {
public:
    explicit SshTerminalPaneSession(const ConnectionProfile &profile, SshTerminalSession::ParamsHook hook = {});
    ~SshTerminalPaneSession() override;

    SshTerminalSession *session() const { return m_session.get(); }

    TerminalEmulator *terminal() override;
    TerminalSelectionController *selection() override;
    QFuture<void> connect() override;
    bool isConnected() const override;
    QString errorText() const override;
    bool hasShell() const override;
    void writeShell(const QByteArray &bytes) override;
    void resize(int columns, int rows) override;
    // The session's next attempt closes the earlier client and shell itself.
    void dropConnection() override {}
    void startRecording() override { m_session->startRecording(); }
    void stopRecording() override { m_session->stopRecording(); }
    bool isRecording() const override { return m_session->isRecording(); }
    QString recordedLog() const override { return m_session->recordedLog(); }
    void dispose() override;
    void setOutputListener(std::function<void(const QByteArray &)> listener) override;
    void setEndListener(std::function<void(const QString &reason)> listener) override;
    std::optional<SshHostKeyChange> hostKeyChange() const override { return m_session->hostKeyChange(); }

private:
    std::unique_ptr<SshTerminalSession> m_session;
};

// Registers the adapter as the SSH panes' session type; `hook` reaches every login (tests bring
// their known-hosts store there). Does nothing when a type is registered already, unless `force`.
void useSshTerminalSessions(SshTerminalSession::ParamsHook hook = {}, bool force = false);

} // namespace lterm

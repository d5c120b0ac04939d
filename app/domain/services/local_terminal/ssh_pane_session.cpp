#include "domain/services/local_terminal/ssh_pane_session.h"

#include "domain/services/ssh/ssh_shell.h"

namespace lterm {

SshTerminalPaneSession::SshTerminalPaneSession(const ConnectionProfile &profile, SshTerminalSession::ParamsHook hook)
    : m_session(std::make_unique<SshTerminalSession>(0, profile)) {
    if (hook) m_session->setParamsHook(std::move(hook));
}

SshTerminalPaneSession::~SshTerminalPaneSession() { dispose(); }

TerminalEmulator *SshTerminalPaneSession::terminal() { return m_session->terminal(); }
TerminalSelectionController *SshTerminalPaneSession::selection() { return m_session->terminalController(); }
QFuture<void> SshTerminalPaneSession::connect() { return m_session->connect(); }
bool SshTerminalPaneSession::isConnected() const { return m_session->isConnected(); }
QString SshTerminalPaneSession::errorText() const { return m_session->error(); }
bool SshTerminalPaneSession::hasShell() const { return m_session->shell() != nullptr; }
void SshTerminalPaneSession::writeShell(const QByteArray &bytes) { m_session->writeToShell(bytes); }

void SshTerminalPaneSession::resize(int columns, int rows) {
    if (const auto shell = m_session->shell()) shell->resize(columns, rows).onFailed([] {});
}

void SshTerminalPaneSession::dispose() { (void)m_session->dispose(); }

void SshTerminalPaneSession::setOutputListener(std::function<void(const QByteArray &)> listener) {
    QObject::disconnect(m_session.get(), &SshTerminalSession::dataArrived, nullptr, nullptr);
    if (listener) QObject::connect(m_session.get(), &SshTerminalSession::dataArrived, m_session.get(), std::move(listener));
}

void SshTerminalPaneSession::setEndListener(std::function<void(const QString &reason)> listener) {
    QObject::disconnect(m_session.get(), &SshTerminalSession::ended, nullptr, nullptr);
    if (!listener) return;
    SshTerminalSession *s = m_session.get();
    QObject::connect(s, &SshTerminalSession::ended, s, [s, listener = std::move(listener)](const QString &reason) {
        if (s->error().isEmpty()) listener(reason); // a failed attempt is connect()'s outcome
    });
}

void useSshTerminalSessions(SshTerminalSession::ParamsHook hook, bool force) {
    PaneSshSessionFactory &factory = paneSshSessionFactory();
    if (factory && !force) return;
    factory = [hook](const ConnectionProfile &profile) -> std::unique_ptr<PaneSshSession> {
        return std::make_unique<SshTerminalPaneSession>(profile, hook);
    };
}

} // namespace lterm

#include "domain/services/local_terminal/pty.h"

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/models/engine_names.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "platform/pseudo_terminal.h"

#include <atomic>
#include <sys/wait.h>

namespace lterm {

PaneSshSessionFactory &paneSshSessionFactory() {
    static PaneSshSessionFactory factory;
    return factory;
}

namespace {
std::atomic<quint64> g_nextPaneSerial{1};

// Why a local shell went, from its wait status.
QString exitReason(int waitStatus) {
    if (waitStatus >= 0 && WIFSIGNALED(waitStatus)) return tr_("term_ended_signal").arg(WTERMSIG(waitStatus));
    return tr_("term_ended_code").arg(waitStatus >= 0 && WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : waitStatus);
}

} // namespace

Pty::Pty(QString id, QString label) : m_serial(g_nextPaneSerial++), m_id(std::move(id)), m_label(std::move(label)), m_focus(std::make_unique<PaneFocus>()) {}

Pty::Pty(QString id, QString label, std::optional<QString> cwd, const LocalShellContext &context) : Pty(std::move(id), std::move(label)) {
    m_cwd = std::move(cwd);
    m_ownTerminal = std::make_unique<TerminalEmulator>();
    m_ownController = std::make_unique<TerminalSelectionController>();
    m_terminal = m_ownTerminal.get();
    m_controller = m_ownController.get();
    startLocal(context);
}

void Pty::startLocal(const LocalShellContext &context) {
    try {
        const PtyLaunch launch = localShellLaunch(context, m_cwd);
        m_pty = context.start ? context.start(launch) : ForkPty::start(launch);
    } catch (const PtyStartError &e) {
        m_pty.reset();
        m_terminal->write(QStringLiteral("Failed to start PTY: %1\r\n\r\n%2\r\n").arg(e.message(), e.step()).toUtf8());
        reportEnded(QStringLiteral("Failed to start PTY: %1").arg(e.message()));
        return;
    } catch (const std::exception &e) {
        m_pty.reset();
        m_terminal->write(QStringLiteral("Failed to start PTY: %1\r\n\r\n%2\r\n")
                              .arg(QString::fromUtf8(e.what()), QStringLiteral("start"))
                              .toUtf8());
        reportEnded(QStringLiteral("Failed to start PTY: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    PseudoTerminal *pty = m_pty.get();
    connect(pty, &PseudoTerminal::output, this, [this, pty](const QByteArray &read) {
        // The emulator gets whole characters: a character split between two reads waits for
        // its last bytes.
        QByteArray bytes = m_carry + read;
        const qsizetype tail = TerminalEmulator::incompleteUtf8Tail(bytes);
        m_carry = bytes.right(tail);
        bytes.chop(tail);
        if (bytes.isEmpty()) return;
        m_terminal->feed(bytes);
        if (m_recording) m_log += m_logDecoder.decode(bytes);
        if (m_terminal->pendingBytes() > kReadPauseBytes) pty->setReading(false);
        emit dataArrived(bytes);
    });
    connect(pty, &PseudoTerminal::finished, this, [this](int waitStatus) { reportEnded(exitReason(waitStatus)); });
    connect(m_terminal, &TerminalEmulator::drained, pty, [pty] { pty->setReading(true); });
    connect(m_terminal, &TerminalEmulator::outputReady, pty, [pty](const QByteArray &bytes) { pty->write(bytes); });
    connect(m_terminal, &TerminalEmulator::sizeChanged, pty, [pty](int columns, int rows) { pty->resize(columns, rows); });
}

std::unique_ptr<Pty> Pty::ssh(QString id, QString label, ConnectionProfile profile, std::optional<QString> sshKey) {
    std::unique_ptr<Pty> p(new Pty(std::move(id), std::move(label)));
    if (const auto &make = paneSshSessionFactory()) p->m_session = make(profile);
    p->m_ssh = std::move(profile);
    p->m_sshKey = std::move(sshKey);
    if (p->m_session) {
        p->m_terminal = p->m_session->terminal();
        p->m_controller = p->m_session->selection();
        Pty *self = p.get();
        p->m_session->setOutputListener([self](const QByteArray &bytes) { emit self->dataArrived(bytes); });
        p->m_session->setEndListener([self](const QString &reason) {
            if (self->m_sshState != SshPaneState::connected) return;
            self->m_terminal->write(QStringLiteral("\r\n\x1b[33m■ %1\x1b[0m\r\n").arg(reason).toUtf8());
            self->m_endText = reason;
            self->setSshState(SshPaneState::ended);
        });
    } else {
        // No SSH session type registered: a blank terminal the views can still draw.
        p->m_ownTerminal = std::make_unique<TerminalEmulator>();
        p->m_ownController = std::make_unique<TerminalSelectionController>();
        p->m_terminal = p->m_ownTerminal.get();
        p->m_controller = p->m_ownController.get();
    }
    p->connectSsh();
    return p;
}

Pty::~Pty() { dispose(); }

bool Pty::recording() const { return m_session ? m_session->isRecording() : m_recording; }

void Pty::startRecording() {
    if (m_session) return m_session->startRecording();
    if (!m_recording) m_logDecoder = QStringDecoder(QStringDecoder::Utf8);
    m_recording = true;
}

void Pty::stopRecording() {
    if (m_session) return m_session->stopRecording();
    m_recording = false;
}

QString Pty::recordedLog() const { return m_session ? m_session->recordedLog() : m_log; }

void Pty::setSshState(SshPaneState state) {
    if (m_stateDisposed || m_sshState == state) return;
    m_sshState = state;
    if (state == SshPaneState::ended) reportEnded(m_endText); // the views read the reason on the change
    emit sshStateChanged(state);
    if (state == SshPaneState::failed) reportEnded(m_session ? m_session->errorText() : QString());
    if (state == SshPaneState::connected) reportRestarted();
}

void Pty::restart() {
    // One attempt at a time: a second one while the first still runs would race it.
    if (!m_session || m_sshState == SshPaneState::connecting) return;
    (void)connectSsh(true);
}

QFuture<void> Pty::connectSsh(bool reconnect) {
    if (!m_session || m_disposed) return async::ready();
    if (reconnect) m_session->dropConnection();
    setSshState(SshPaneState::connecting);
    m_terminal->write(QStringLiteral("\r\n\x1b[36m▸ Connecting to %1 …\x1b[0m\r\n").arg(sshHostLabel()).toUtf8());
    return m_session->connect().then(this, [this] {
        if (m_disposed) return;
        if (m_session->isConnected()) {
            setSshState(SshPaneState::connected);
            if (m_terminal->columns() > 0 && m_terminal->rows() > 0 && m_session->hasShell())
                m_session->resize(m_terminal->columns(), m_terminal->rows());
        } else {
            setSshState(SshPaneState::failed);
            m_terminal->write(QStringLiteral("\r\n\x1b[31m✗ %1\x1b[0m\r\n").arg(m_session->errorText()).toUtf8());
        }
    });
}

QString Pty::hostLabelOf(const ConnectionProfile &p) {
    const bool sshOnly = p.engine == EngineNames::sshOnly;
    const QString host = sshOnly || !p.sshHost ? p.host : *p.sshHost;
    const int port = sshOnly ? p.port : p.sshPort;
    const QString user = sshOnly || !p.sshUsername ? p.username : *p.sshUsername;
    return (user.isEmpty() ? QString() : user + QLatin1Char('@')) + host + QLatin1Char(':') + QString::number(port);
}

QString Pty::sshHostLabel() const { return m_ssh ? hostLabelOf(*m_ssh) : QString(); }

QString Pty::title() const {
    if (!m_ssh) return QStringLiteral("Terminal ") + m_label;
    return m_ssh->alias.isEmpty() ? sshHostLabel() : m_ssh->alias;
}

bool Pty::isAlive() const {
    if (m_ssh) return m_session && m_session->isConnected();
    return m_pty != nullptr;
}

void Pty::writeRaw(const QString &text) { write(text.toUtf8()); }

void Pty::write(const QByteArray &bytes) {
    if (m_disposed) return;
    if (m_pty) {
        m_pty->write(bytes);
    } else if (m_session && m_session->hasShell()) {
        m_session->writeShell(bytes);
    }
}

void Pty::resize(int columns, int rows) {
    if (m_disposed) return;
    if (m_pty) {
        m_pty->resize(columns, rows);
    } else if (m_session && m_session->hasShell()) {
        m_session->resize(columns, rows);
    }
}

void Pty::writeLine(const QString &text) {
    if (m_pty) {
        writeRaw(text + QLatin1Char('\n'));
    } else if (m_session) {
        writeRaw(text + QLatin1Char('\r'));
    }
}

void Pty::dispose() {
    if (m_disposed) return;
    m_disposed = true;
    m_stateDisposed = true;
    if (m_pty) {
        m_pty->disconnect(this);
        m_pty->end();
        m_controller->clear();
    } else if (m_session) {
        m_session->dispose();
    }
    // The terminal, selection and focus handle stay until the pane is destroyed: a view that
    // still shows the pane draws nothing new, but never a freed object.
    m_focus->setHasFocus(false);
}

} // namespace lterm

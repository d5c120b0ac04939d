#include "domain/services/ssh/ssh_terminal_session.h"

#include <QPointer>
#include <QSize>
#include <cstdio>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_client_impl.h"
#include "domain/services/ssh/ssh_port_forward.h"
#include "domain/services/ssh/ssh_shell.h"
#include "domain/services/ssh/ssh_terminal_params.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "domain/services/terminal/terminal_stream_decoder.h"

SshTerminalSession::SshTerminalSession(int index, ConnectionProfile profile, QObject *parent)
    : TerminalSource(parent), m_index(index), m_profile(std::move(profile)), m_terminal(new TerminalEmulator(80, 24, this)),
      m_selection(new TerminalSelectionController(this)) {}

SshTerminalSession::~SshTerminalSession() {
    for (const auto &f : std::as_const(m_forwards)) f->close().onFailed([] {});
    // The shell and the client close themselves with their last owner.
}

QString SshTerminalSession::label() const { return QStringLiteral("Tab ") + QString::number(m_index + 1); }

QString SshTerminalSession::keyFailureText(const QString &resolverMessage) {
    return QStringLiteral("Exception: ❌ Gagal memuat SSH key: Exception: ") + resolverMessage +
           QStringLiteral("\n\nPastikan:\n  • Path file benar (contoh: /Users/user/.ssh/id_rsa)\n  • Passphrase sudah benar\n"
                          "  • Format key didukung (RSA/OpenSSH/ECDSA)");
}

QString SshTerminalSession::endText(int exitStatus, const QString &reason) {
    if (exitStatus >= 0) return tr_("sshterm_ended_status").arg(exitStatus);
    // A close without a status is the server's end of the channel; anything else is the lost connection's error.
    if (reason.isEmpty() || reason == SshIo::closedMessage()) return tr_("term_channel_closed");
    return tr_("sshterm_ended_error").arg(reason);
}

void SshTerminalSession::closeEarlier() {
    QObject::disconnect(m_input);
    QObject::disconnect(m_resize);
    if (m_shell) m_shell->close().onFailed([] {});
    if (m_client) m_client->close().onFailed([] {});
    m_shell.reset();
    m_client.reset();
}

void SshTerminalSession::fail(const QString &text) {
    m_connecting = false;
    m_connected = false;
    m_error = text;
    reportEnded(text);
}

QFuture<void> SshTerminalSession::connect() {
    if (m_disposed) return async::ready();
    closeEarlier();
    m_connecting = true;
    m_error.clear();
    m_hostKeyChange.reset();
    m_connected = false;
    const quint64 attempt = ++m_attempt;

    SshConnectParams params;
    try {
        params = SshTerminalParams::fromProfile(m_profile);
    } catch (const AppException &e) {
        fail(e.toString());
        return async::ready();
    }
    const QString line = QStringLiteral("[SSH-DEBUG] Connecting to %1:%2 | useSsh=%3 | profile.port=%4 | profile.sshPort=%5\n")
                             .arg(params.host)
                             .arg(params.port)
                             .arg(m_profile.useSsh ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(m_profile.port)
                             .arg(m_profile.sshPort);
    std::fputs(line.toUtf8().constData(), stdout);
    std::fflush(stdout);
    if (m_paramsHook) m_paramsHook(params);

    auto client = std::make_shared<SshClient>();
    m_client = client;
    SshShellOptions options;
    // A reconnect opens at the size the screen has now.
    options.columns = m_terminal->columns();
    options.rows = m_terminal->rows();
    options.receiver = this;
    options.onStdOut = [this, attempt](const QByteArray &b) {
        if (attempt == m_attempt) onOutput(b, false);
    };
    options.onStdErr = [this, attempt](const QByteArray &b) {
        if (attempt == m_attempt) onOutput(b, true);
    };
    options.onEnded = [this, attempt](int exitStatus, const QString &reason) {
        if (attempt != m_attempt) return;
        m_connected = false;
        QObject::disconnect(m_input);
        // Nothing of the connection is shown any more: it goes with its shell (a Reconnect opens a new one).
        for (const auto &f : std::as_const(m_forwards)) f->close().onFailed([] {});
        m_forwards.clear();
        if (m_client) m_client->close().onFailed([] {});
        reportEnded(endText(exitStatus, reason));
    };
    QFuture<std::shared_ptr<SshShell>> opened =
        client->connect(params).then([client, options] { return client->openShell(options); }).unwrap();
    const QSize openedAt(options.columns, options.rows);
    return async::ended(opened).then(this, [this, attempt, opened, openedAt] {
        if (attempt != m_attempt) return; // disposed, or a newer attempt took over
        try {
            wire(async::take(opened), openedAt);
        } catch (const SshHostKeyChanged &e) {
            m_hostKeyChange = e.change();
            fail(e.message());
        } catch (const SshException &e) {
            fail(e.stage() == SshException::Stage::KeyResolution ? keyFailureText(e.message()) : e.message());
        } catch (const AppException &e) {
            fail(e.toString());
        } catch (const std::exception &e) {
            fail(QString::fromUtf8(e.what()));
        }
    });
}

void SshTerminalSession::wire(std::shared_ptr<SshShell> shell, QSize openedAt) {
    m_shell = std::move(shell);
    m_input = QObject::connect(m_terminal, &TerminalEmulator::outputReady, this, [this](const QByteArray &bytes) {
        if (m_connected && m_shell) m_shell->write(TerminalInput::carriageReturns(bytes)).onFailed([] {});
    });
    m_resize = QObject::connect(m_terminal, &TerminalEmulator::sizeChanged, this, [this](int columns, int rows) {
        if (m_shell) m_shell->resize(columns, rows).onFailed([] {});
    });
    // A view that sized the emulator while the shell opened would leave the remote side at the old size.
    if (m_terminal->columns() != openedAt.width() || m_terminal->rows() != openedAt.height())
        m_shell->resize(m_terminal->columns(), m_terminal->rows()).onFailed([] {});
    m_connecting = false;
    m_connected = true;
    reportRestarted();
}

void SshTerminalSession::onOutput(const QByteArray &bytes, bool isStdErr) {
    m_terminal->feed(bytes);
    if (m_recording)
        m_record += m_decoder.decode(bytes, isStdErr);
    else
        (void)m_decoder.decode(bytes, isStdErr); // keeps a character split across chunks whole for later
    emit dataArrived(bytes);
}

void SshTerminalSession::resize(int columns, int rows) {
    if (m_shell) m_shell->resize(columns, rows).onFailed([] {});
}

void SshTerminalSession::writeToShell(const QByteArray &bytes) {
    if (m_connected && m_shell && !bytes.isEmpty()) m_shell->write(bytes).onFailed([] {});
}

void SshTerminalSession::addForward(std::shared_ptr<SshPortForward> forward) {
    if (forward) m_forwards.append(std::move(forward));
}

void SshTerminalSession::removeForward(const std::shared_ptr<SshPortForward> &forward) { m_forwards.removeOne(forward); }

QFuture<void> SshTerminalSession::dispose() {
    if (m_disposed) return m_disposal;
    m_disposed = true;
    ++m_attempt;
    for (const auto &f : std::as_const(m_forwards)) f->close().onFailed([] {});
    m_forwards.clear();
    QObject::disconnect(m_input);
    QObject::disconnect(m_resize);
    if (m_shell) m_shell->close().onFailed([] {});
    m_shell.reset();
    m_selection->clear();
    m_connected = false;
    m_connecting = false;
    if (auto client = std::exchange(m_client, nullptr))
        m_disposal = async::ended(client->close().onFailed([] {}).then([client] {}));
    else
        m_disposal = async::ready();
    return m_disposal;
}

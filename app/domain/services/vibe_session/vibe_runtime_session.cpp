#include "domain/services/vibe_session/vibe_runtime_session.h"

#include <QTimer>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_client.h"
#include "domain/services/ssh/ssh_client_impl.h"
#include "domain/services/ssh/ssh_login.h"
#include "domain/services/ssh/ssh_port_forward.h"
#include "domain/services/ssh/ssh_shell.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "domain/services/vibe_session/vibe_output_scanner.h"

namespace {
QString vibeFailureText(const QFuture<void> &done) {
    try {
        QFuture<void>(done).waitForFinished();
    } catch (const SshException &e) {
        // The resolver's key errors read as plain exceptions, the client's own as their message.
        return e.stage() == SshException::Stage::KeyResolution ? e.toString() : e.message();
    } catch (const AppException &e) {
        return e.toString();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
    return {};
}

template <typename T> QString vibeFailureOf(const QFuture<T> &f) { return vibeFailureText(QFuture<void>(f)); }

QFuture<void> vibeInTurn(QList<std::function<QFuture<void>()>> steps, QObject *context) {
    if (steps.isEmpty()) return async::ready();
    auto first = steps.takeFirst();
    QFuture<void> done = first();
    return async::ended(done).then(context, [steps, context] { return vibeInTurn(steps, context); }).unwrap();
}
} // namespace

VibeRuntimeSession::VibeRuntimeSession(VibeProfileRef profile, SshProfile sshProfile, QObject *parent)
    : TerminalSource(parent), m_profile(std::move(profile)), m_sshProfile(std::move(sshProfile)),
      m_terminal(new TerminalEmulator(100, 32, this)), m_selection(new TerminalSelectionController(this)) {
    if (!m_profile) m_profile = std::make_shared<VibeSessionProfile>();
    m_terminal->setScrollbackLimit(kScrollback);
    m_previewUrl = m_profile->previewUrl();
}

VibeRuntimeSession::~VibeRuntimeSession() {
    for (const auto &f : std::as_const(m_forwards)) f->close().onFailed([] {});
}

void VibeRuntimeSession::setCallbacks(QObject *owner, std::function<void()> onStateChange,
                                      std::function<void(const QString &)> onPreviewUrl) {
    m_onStateChange = std::move(onStateChange);
    m_onPreviewUrl = std::move(onPreviewUrl);
    m_stateOwner = owner;
    m_previewOwner = owner;
}

void VibeRuntimeSession::clearCallbacks(QObject *owner) {
    if (!owner) return;
    if (m_stateOwner == owner) {
        m_onStateChange = {};
        m_stateOwner = nullptr;
    }
    if (m_previewOwner == owner) {
        m_onPreviewUrl = {};
        m_previewOwner = nullptr;
    }
}

void VibeRuntimeSession::notify() {
    if (m_onStateChange) {
        auto f = m_onStateChange; // the callback may clear itself
        f();
    }
}

void VibeRuntimeSession::after(int ms, std::function<void()> job) {
    if (m_delay)
        m_delay(ms, this, std::move(job));
    else
        QTimer::singleShot(ms, this, std::move(job));
}

void VibeRuntimeSession::writeLine(const QString &text) {
    m_terminal->feed(QByteArrayLiteral("\x1b[36m") + text.toUtf8() + QByteArrayLiteral("\x1b[0m\r\n"));
    emit dataArrived({});
}

void VibeRuntimeSession::writeBytes(const QString &text) {
    if (m_shell) m_shell->write(text.toUtf8()).onFailed([] {});
}

void VibeRuntimeSession::sendBytes(const QByteArray &bytes) {
    if (m_connected && m_shell && !bytes.isEmpty()) m_shell->write(bytes).onFailed([] {});
}

void VibeRuntimeSession::resize(int columns, int rows) {
    if (m_shell) m_shell->resize(columns, rows).onFailed([] {});
}

void VibeRuntimeSession::closeConnection() {
    QObject::disconnect(m_input);
    QObject::disconnect(m_resize);
    if (m_shell) m_shell->close().onFailed([] {});
    if (m_client) m_client->close().onFailed([] {});
    for (const auto &f : std::as_const(m_forwards)) f->close().onFailed([] {});
}

void VibeRuntimeSession::fail(const QString &text) {
    m_connecting = false;
    m_error = text;
    // A failed attempt keeps nothing open; the screen's retry makes a new session.
    closeConnection();
    writeLine(QStringLiteral("\n❌ Connection failed: ") + text);
    notify();
    reportEnded(text);
}

QFuture<void> VibeRuntimeSession::connect() {
    if (m_disposed || m_connectStarted) return async::ready();
    m_connectStarted = true;
    const quint64 attempt = ++m_attempt;
    writeLine(QStringLiteral("🔌 Connecting to %1:%2...").arg(m_sshProfile.host).arg(m_sshProfile.port));
    SshConnectParams params =
        SshLogin::record({m_sshProfile.host, m_sshProfile.port, m_sshProfile.username, m_sshProfile.password},
                         m_sshProfile.toConnectionProfile(), SshPasswordUse::always, SshKeyLoading::afterConnect);
    params.requestTimeoutMs = 30000;
    if (m_paramsHook) m_paramsHook(params);

    auto client = std::make_shared<SshClient>();
    m_client = client;
    auto done = async::startedPromise<void>();
    const QFuture<void> login = client->connect(params);
    QPointer<VibeRuntimeSession> self(this);
    async::ended(login).then(this, [this, self, login, client, attempt, done] {
        if (!self) return;
        if (m_disposed || attempt != m_attempt) {
            client->close().onFailed([] {});
        } else if (const QString failure = vibeFailureOf(login); !failure.isEmpty()) {
            fail(failure);
        } else {
            writeLine(QStringLiteral("✅ SSH connected."));
            m_connectDone = done;
            forwardFrom(0, attempt);
            return;
        }
        done->finish();
    });
    return done->future();
}

void VibeRuntimeSession::forwardFrom(int index, quint64 attempt) {
    const QList<int> ports = m_profile->forwardPorts;
    if (index >= ports.size()) {
        openShell(attempt);
        return;
    }
    const int port = ports.at(index);
    const QFuture<std::shared_ptr<SshPortForward>> opened =
        SshPortForward::open(m_client, port, QStringLiteral("127.0.0.1"), port);
    QPointer<VibeRuntimeSession> self(this);
    async::ended(opened).then(this, [this, self, opened, port, index, attempt] {
        if (!self) return;
        const QString failure = vibeFailureOf(opened);
        if (m_disposed || attempt != m_attempt) {
            if (failure.isEmpty()) QFuture<std::shared_ptr<SshPortForward>>(opened).result()->close().onFailed([] {});
            finishConnect();
            return;
        }
        if (failure.isEmpty()) {
            m_forwards.append(QFuture<std::shared_ptr<SshPortForward>>(opened).result());
            m_portStatus.append({port, QStringLiteral("ok")});
            writeLine(QStringLiteral("🔀 Port forward localhost:%1 → VPS:%1").arg(port));
        } else {
            m_portStatus.append({port, failure});
            writeLine(QStringLiteral("⚠️  Port %1 tidak bisa di-bind (sudah dipakai?): %2").arg(port).arg(failure));
        }
        forwardFrom(index + 1, attempt);
    });
}

void VibeRuntimeSession::openShell(quint64 attempt) {
    SshShellOptions options;
    options.termType = QStringLiteral("xterm-256color");
    options.columns = 100;
    options.rows = 32;
    options.receiver = this;
    options.onStdOut = [this, attempt](const QByteArray &b) {
        if (attempt == m_attempt && !m_disposed) onStdoutChunk(m_decoder.decode(b, false));
    };
    options.onStdErr = [this, attempt](const QByteArray &b) {
        if (attempt == m_attempt && !m_disposed) onStdoutChunk(m_decoder.decode(b, true));
    };
    options.onEnded = [this, attempt](int exitStatus, const QString &reason) {
        if (attempt == m_attempt) shellEnded(exitStatus, reason);
    };
    const QFuture<std::shared_ptr<SshShell>> opened = m_client->openShell(options);
    QPointer<VibeRuntimeSession> self(this);
    async::ended(opened).then(this, [this, self, opened, attempt] {
        if (!self) return;
        const QString failure = vibeFailureOf(opened);
        if (m_disposed || attempt != m_attempt) {
            if (failure.isEmpty()) QFuture<std::shared_ptr<SshShell>>(opened).result()->close().onFailed([] {});
        } else if (!failure.isEmpty()) {
            fail(failure);
        } else {
            wireShell(QFuture<std::shared_ptr<SshShell>>(opened).result());
        }
        finishConnect();
    });
}

void VibeRuntimeSession::finishConnect() {
    if (auto done = std::exchange(m_connectDone, nullptr)) done->finish();
}

void VibeRuntimeSession::wireShell(std::shared_ptr<SshShell> shell) {
    m_shell = std::move(shell);
    m_input = QObject::connect(m_terminal, &TerminalEmulator::outputReady, this, [this](const QByteArray &bytes) {
        if (m_connected && m_shell) m_shell->write(TerminalInput::carriageReturns(bytes)).onFailed([] {});
    });
    m_resize = QObject::connect(m_terminal, &TerminalEmulator::sizeChanged, this, [this](int columns, int rows) {
        if (m_shell) m_shell->resize(columns, rows).onFailed([] {});
    });
    // A view that sized the terminal while the shell opened would leave the remote side at 100 x 32.
    if (m_terminal->columns() != 100 || m_terminal->rows() != 32)
        m_shell->resize(m_terminal->columns(), m_terminal->rows()).onFailed([] {});
    m_connecting = false;
    m_connected = true;
    notify();
    reportRestarted();
    const quint64 attempt = m_attempt;
    after(kFolderDelayMs, [this, attempt] {
        if (!m_disposed && attempt == m_attempt) sendInitialCommands();
    });
}

void VibeRuntimeSession::shellEnded(int exitStatus, const QString &reason) {
    Q_UNUSED(exitStatus);
    if (m_disposed || !m_connected) return;
    m_connected = false;
    m_closedByHost = true;
    QObject::disconnect(m_input);
    QString line = QStringLiteral("\n⚠️  SSH session ditutup oleh remote.");
    // A lost connection says why; a shell that simply ended needs no reason.
    if (!reason.isEmpty() && reason != SshIo::closedMessage()) line += QStringLiteral(" (") + reason + QLatin1Char(')');
    writeLine(line);
    notify();
    reportEnded(reason.isEmpty() ? SshIo::closedMessage() : reason);
}

void VibeRuntimeSession::sendInitialCommands() {
    if (!m_shell) return;
    const QString path = m_profile->projectPath.trimmed();
    const QString command =
        (m_profile->aiProvider == VibeAiProvider::custom ? m_profile->customCommand : VibeAi::command(m_profile->aiProvider))
            .trimmed();
    if (!path.isEmpty()) writeBytes(VibeOutput::folderChange(path));
    if (command.isEmpty()) return;
    const quint64 attempt = m_attempt;
    after(kCommandDelayMs, [this, attempt, command] {
        if (!m_disposed && attempt == m_attempt) writeBytes(command + QLatin1Char('\r'));
    });
}

void VibeRuntimeSession::onStdoutChunk(const QString &text) {
    const QByteArray bytes = text.toUtf8();
    m_terminal->feed(bytes);
    emit dataArrived(bytes);
    const auto address = m_detector.take(text, m_profile->autoOpenPreview, m_profile->customPreviewUrl);
    if (!address) return;
    m_previewUrl = *address;
    wfLog("VibeSession") << "preview address detected:" << *address;
    notify();
    if (m_onPreviewUrl) {
        auto f = m_onPreviewUrl;
        f(*address);
    }
}

QFuture<void> VibeRuntimeSession::disposeSession() {
    if (m_disposed) return async::ready();
    m_disposed = true;
    m_connected = false;
    ++m_attempt;
    QObject::disconnect(m_input);
    QObject::disconnect(m_resize);
    QList<std::function<QFuture<void>()>> steps;
    if (auto shell = std::exchange(m_shell, nullptr)) steps << [shell] { return shell->close().onFailed([] {}); };
    if (auto client = m_client) steps << [client] { return client->close().onFailed([] {}); };
    for (const auto &f : std::as_const(m_forwards)) steps << [f] { return f->close().onFailed([] {}); };
    m_forwards.clear();
    finishConnect();
    QPointer<VibeRuntimeSession> self(this);
    m_disposal = vibeInTurn(steps, this).then(this, [self] {
        if (self) self->notify();
    });
    return m_disposal;
}

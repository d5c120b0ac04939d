#pragma once
// The live side of a saved vibe session: one SSH login to the profile's host, a local forward
// per saved port (127.0.0.1:P here to 127.0.0.1:P on the host), a login shell on a
// pseudo-terminal, and the terminal that shows it. Once the shell runs it types the change into
// the project folder (after 350 ms) and the AI tool's command (250 ms later), and it reports the
// first local web address the tool prints as the preview address, once per session.
//
// The session registry owns it; a screen only attaches its two callbacks (setCallbacks) and
// detaches them when it closes (clearCallbacks, which leaves a newer screen's alone). The
// session never notifies the registry.
//
// connect() never fails: a failure ends in error() and the terminal's "❌ Connection failed: "
// line; there is no retry of its own. The login comes from the one connect-record builder
// (SshLogin): keys only when useKey and privateKey is set, the password offered always, the
// host key checked before the login, 15 s for connect and handshake and 30 s for a channel that
// gets no answer. No password, passphrase or key text goes into a line of the terminal, the
// error or the debug log.
//
// Disposal is final: whatever connect() opens after it is closed at once, and disposeSession()
// closes shell, client and listeners in that order; the terminal, error() and portStatus()
// stay for the screen to show. Everything runs on the UI thread.
#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <functional>
#include <memory>

#include "domain/models/ssh_profile.h"
#include "domain/models/vibe_session_profile.h"
#include "domain/services/ssh/ssh_connect_params.h"
#include "domain/services/terminal/terminal_source.h"
#include "domain/services/terminal/terminal_stream_decoder.h"
#include "domain/services/vibe_session/vibe_output_scanner.h"

class SshClient;
class SshShell;
class SshPortForward;
class TerminalEmulator;
class TerminalSelectionController;

class VibeRuntimeSession : public TerminalSource {
    Q_OBJECT
public:
    static constexpr int kScrollback = 5000;
    static constexpr int kFolderDelayMs = 350;
    static constexpr int kCommandDelayMs = 250;

    // Runs `job` after `ms` milliseconds on the session's thread (tests bring their own clock).
    using Delay = std::function<void(int ms, QObject *context, std::function<void()> job)>;
    // Applied to the login record before the attempt (tests: known hosts, shorter limits).
    using ParamsHook = std::function<void(SshConnectParams &)>;

    VibeRuntimeSession(VibeProfileRef profile, SshProfile sshProfile, QObject *parent = nullptr);
    ~VibeRuntimeSession() override;

    const VibeProfileRef &profile() const { return m_profile; }
    const SshProfile &sshProfile() const { return m_sshProfile; }
    // Virtual for the registry's test doubles.
    virtual QString profileId() const { return m_profile->id; }
    std::shared_ptr<SshClient> client() const { return m_client; }
    std::shared_ptr<SshShell> shell() const { return m_shell; }
    QList<std::shared_ptr<SshPortForward>> forwards() const { return m_forwards; }
    // Port → "ok" or the bind error's text, in the order the ports were tried.
    const QList<QPair<int, QString>> &portStatus() const { return m_portStatus; }

    bool isConnecting() const { return m_connecting; }
    bool isConnected() const { return m_connected; }
    bool isDisposed() const { return m_disposed; }
    QString error() const { return m_error; }
    // The shell ended after it ran (the host closed it); the session is not coming back.
    bool isClosedByHost() const { return m_closedByHost; }
    bool autoPreviewOpened() const { return m_detector.hasDetected(); }
    QString previewUrl() const { return m_previewUrl; }
    void setPreviewUrl(const QString &url) { m_previewUrl = url; }

    // The screen's two callbacks, under its own name; a later screen's replace them.
    void setCallbacks(QObject *owner, std::function<void()> onStateChange, std::function<void(const QString &)> onPreviewUrl);
    // Clears each callback only while `owner` is still the one that set it.
    void clearCallbacks(QObject *owner);
    bool hasCallbacksOf(QObject *owner) const { return owner && m_stateOwner == owner && m_previewOwner == owner; }

    virtual QFuture<void> connect();
    void sendInitialCommands();
    void restartCommand() { sendInitialCommands(); }
    // To the shell unchanged while connected; dropped otherwise.
    void sendBytes(const QByteArray &bytes);
    // Once; later calls do nothing.
    virtual QFuture<void> disposeSession();

    void setDelay(Delay delay) { m_delay = std::move(delay); }
    void setParamsHook(ParamsHook hook) { m_paramsHook = std::move(hook); }

    // The session as a terminal source (the screen's terminal pane).
    TerminalEmulator *terminal() const override { return m_terminal; }
    TerminalSelectionController *selection() const override { return m_selection; }
    bool isLive() const override { return m_connected; }
    void write(const QByteArray &bytes) override { sendBytes(bytes); }
    void resize(int columns, int rows) override;
    QByteArray lineEnd() const override { return QByteArrayLiteral("\r"); }

    // A piece of the shell's output: shown, then looked at for the preview address.
    void onStdoutChunk(const QString &text);
    // A cyan status line in the local terminal only.
    void writeLine(const QString &text);

protected:
    // For test doubles that never go on the network.
    void setStateForTesting(bool connecting, bool connected, const QString &error, bool closedByHost = false) {
        m_connecting = connecting;
        m_connected = connected;
        m_error = error;
        m_closedByHost = closedByHost;
        notify();
    }
    void setPortStatusForTesting(QList<QPair<int, QString>> status) { m_portStatus = std::move(status); }

private:
    void writeBytes(const QString &text);
    void notify();
    void fail(const QString &text);
    void forwardFrom(int index, quint64 attempt);
    void openShell(quint64 attempt);
    void wireShell(std::shared_ptr<SshShell> shell);
    void shellEnded(int exitStatus, const QString &reason);
    void after(int ms, std::function<void()> job);
    void closeConnection();
    void finishConnect();

    VibeProfileRef m_profile;
    SshProfile m_sshProfile;
    TerminalEmulator *m_terminal;
    TerminalSelectionController *m_selection;
    std::shared_ptr<SshClient> m_client;
    std::shared_ptr<SshShell> m_shell;
    QList<std::shared_ptr<SshPortForward>> m_forwards;
    QList<QPair<int, QString>> m_portStatus;
    bool m_connecting = true;
    bool m_connected = false;
    bool m_disposed = false;
    bool m_closedByHost = false;
    QString m_error;
    VibeOutput::VibePreviewDetector m_detector;
    QString m_previewUrl;

    std::function<void()> m_onStateChange;
    std::function<void(const QString &)> m_onPreviewUrl;
    QPointer<QObject> m_stateOwner;
    QPointer<QObject> m_previewOwner;

    quint64 m_attempt = 0;
    bool m_connectStarted = false;
    QFuture<void> m_disposal;
    std::shared_ptr<QPromise<void>> m_connectDone;
    Delay m_delay;
    ParamsHook m_paramsHook;
    TerminalStreamDecoder m_decoder;
    QMetaObject::Connection m_input;
    QMetaObject::Connection m_resize;
};

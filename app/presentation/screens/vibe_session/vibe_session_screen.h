#pragma once
// One live vibe session as a full page: the app bar (back, the profile's alias and AI tool,
// Open preview, the pane toggle, Restart, Disconnect), the error band, the status bar with the
// connection and the forwarded ports, and the body: the terminal pane, beside it the embedded
// preview when the profile shows previews inside and the window is at least 900 pixels wide.
//
// The screen never owns the session: it asks the registry (ensureVibeSession) and attaches
// its two callbacks, which a newer screen of the same session replaces; closing the page
// detaches only its own and leaves connection, forwards and terminal running. Leaving and
// reopening shows the same terminal, status and stored preview address, and opens nothing.
//
// Previews: the embedded one is a web view in address mode (http and https only, an
// off-the-record profile, nothing bridged to the application); the system browser is
// UrlLauncher::open, whose failure puts the address on the clipboard and says why. Addresses
// typed by hand are repaired (VibePreviewAddress) before the browser gets them.
#include <QPointer>
#include <QWidget>
#include <memory>

#include "domain/models/ssh_profile.h"
#include "domain/models/vibe_session_profile.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class BusySpinner;
class ElidedLabel;
class VibeRuntimeSession;
class VibeTerminalPane;
class WebView;

class VibeSessionScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSplitWidth = 900;

    VibeSessionScreen(VibeProfileRef profile, SshProfile sshProfile, QWidget *parent = nullptr);
    ~VibeSessionScreen() override;

    std::shared_ptr<VibeRuntimeSession> runtime() const { return m_runtime; }
    bool previewActive() const { return m_previewActive; }
    bool pageLoaded() const { return m_pageLoaded; }
    bool paneShown() const { return m_paneShown; }
    bool previewPaneVisible() const;
    WebView *webView() const { return m_webView; }
    VibeTerminalPane *terminalPane() const { return m_terminalPane; }

    void openPreview(const QString &address);
    void openInSystemBrowser(const QString &address);
    // Follows the session's state: app bar, band, status bar, body.
    void refresh();

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    void initWebView();
    void retry();
    void confirmDisconnect();
    void showSnack(const QString &text);
    void showUrlDialog(const QString &address, const QString &message);
    QWidget *buildAppBar();
    QWidget *buildStatusBar();
    QWidget *buildPreviewPane();
    void layoutBody();

    VibeProfileRef m_profile;
    SshProfile m_sshProfile;
    std::shared_ptr<VibeRuntimeSession> m_runtime;
    bool m_previewActive = false;
    bool m_pageLoaded = false;
    bool m_paneShown = true;

    QPushButton *m_openPreview = nullptr;
    QPushButton *m_paneToggle = nullptr;
    QPushButton *m_restart = nullptr;
    QPushButton *m_disconnect = nullptr;
    QLabel *m_errorBand = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_portsIcon = nullptr;
    QLabel *m_portsText = nullptr;
    QHBoxLayout *m_body = nullptr;
    QWidget *m_bodyHost = nullptr;
    VibeTerminalPane *m_terminalPane = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_previewPane = nullptr;
    ElidedLabel *m_address = nullptr;
    WebView *m_webView = nullptr;
    QWidget *m_webHost = nullptr;
    QWidget *m_loadingLayer = nullptr;
};

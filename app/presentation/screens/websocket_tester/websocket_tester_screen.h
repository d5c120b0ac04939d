#pragma once
// The WebSocket tester: one client connection at a time to a ws:// or wss:// address (with the
// API workspace's {{name}} variables), messages and a JSON ping as chat bubbles with counters,
// auto-reconnect after a lost connection, and the last ten addresses that connected.
//
// Certificates are checked for wss against the system's roots (tests add a CA through
// Options); the connect and opening handshake end after Options::handshakeTimeoutMs.
//
// Unsaved work: a message typed and not sent. Saving sends it, which needs the connection;
// without one the text stays and the close is held back.
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QSslCertificate>
#include <QStringList>
#include <QWidget>

#include "presentation/widgets/unsaved_changes.h"

class ApiWorkspaceProvider;
class QLabel;
class QLineEdit;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QToolButton;
class QWebSocket;
class ToggleSwitch;
class WsBubbleDelegate;
class WsMessageModel;

struct WebSocketTesterOptions {
    QList<QSslCertificate> extraCaCertificates; // trusted besides the system's roots
    int handshakeTimeoutMs = -1;                // -1: the setting (15 s by default)
    int reconnectDelayMs = 3000;
    int lineLimit = -1; // -1: the setting (10,000 by default)
};

class WebSocketTesterScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using Options = WebSocketTesterOptions;
    // Settings (preference keys) and their defaults.
    static constexpr const char *kEchoUrlKey = "wstest_echo_url";
    static constexpr const char *kHandshakeTimeoutKey = "wstest_handshake_timeout_ms";
    static constexpr const char *kLineLimitKey = "wstest_line_limit";
    static constexpr const char *kSavedUrlsKey = "ws_saved_urls";
    static QString defaultEchoUrl();
    static QString echoUrl(); // the setting, else the default
    static QStringList defaultSavedUrls();

    explicit WebSocketTesterScreen(ApiWorkspaceProvider &workspace, Options options = {}, QWidget *parent = nullptr);
    ~WebSocketTesterScreen() override; // closes the connection silently, without waiting

    // ---- the operations (the buttons and Enter call them) ----
    void connectNow();
    void disconnectNow(bool silent = false);
    void sendMessage();
    void sendPing();
    void clearMessages();
    void setAutoReconnect(bool on);
    void formatEditor();
    void showEnvPicker();

    // ---- state, for tests and the look ----
    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    bool autoReconnect() const { return m_autoReconnect; }
    QString status() const { return m_status; }
    int messageCount() const { return m_messageCount; }
    int pingCount() const { return m_pingCount; }
    const QStringList &savedUrls() const { return m_savedUrls; }
    WsMessageModel *messages() const { return m_model; }
    QStringList lineTexts() const;
    QLineEdit *urlField() const { return m_url; }
    QPlainTextEdit *editor() const { return m_editor; }
    QPushButton *connectButton() const { return m_connectButton; }
    QListView *messageView() const { return m_list; }
    QString connectedDuration() const;

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

signals:
    void backRequested();
    // Emitted after every change of the shown state (tests wait on it).
    void changed();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildUi();
    void restyle();
    void redraw();
    void redrawSoon();
    void restyleState(const QColor &tone);
    void loadSavedUrls();
    void saveCurrentUrl();
    void addMessage(const QString &text, bool sent);
    void addSystemMessage(const QString &text);
    void scrollToBottom();
    void handleDisconnect(bool silent);
    void failConnect(const QString &error);
    void detach();
    bool shown() const { return !m_disposed; }

    ApiWorkspaceProvider &m_workspace;
    Options m_options;

    QPointer<QWebSocket> m_socket;
    QTimer *m_handshakeTimer;
    QTimer *m_reconnectTimer;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_autoReconnect = false;
    bool m_disposed = false;
    bool m_restyleQueued = false;
    bool m_redrawQueued = false;
    bool m_scrollQueued = false;
    QString m_look; // the state the state-following looks were set for
    int m_pingCount = 0;
    int m_messageCount = 0;
    QDateTime m_connectedAt;
    QString m_status = QStringLiteral("Disconnected");
    QString m_resolved;
    QStringList m_savedUrls;

    WsMessageModel *m_model;
    WsBubbleDelegate *m_delegate;
    QLabel *m_title = nullptr, *m_statusDot = nullptr, *m_statusText = nullptr, *m_envName = nullptr, *m_wsLabel = nullptr;
    QWidget *m_statusChip = nullptr, *m_envChip = nullptr, *m_messagesBar = nullptr, *m_sendPanel = nullptr,
            *m_emptyState = nullptr, *m_header = nullptr;
    QToolButton *m_back = nullptr, *m_savedMenu = nullptr;
    QLineEdit *m_url = nullptr;
    QPushButton *m_connectButton = nullptr, *m_clear = nullptr, *m_format = nullptr, *m_ping = nullptr, *m_send = nullptr;
    QLabel *m_msgsChip = nullptr, *m_pingChip = nullptr, *m_upChip = nullptr, *m_sendLabel = nullptr, *m_messagesTitle = nullptr;
    QPlainTextEdit *m_editor = nullptr;
    QListView *m_list = nullptr;
    ToggleSwitch *m_autoSwitch = nullptr;
    QLabel *m_autoLabel = nullptr;
};

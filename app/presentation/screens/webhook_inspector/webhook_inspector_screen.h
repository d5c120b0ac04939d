#pragma once
// The webhook inspector: a small HTTP server that captures every request sent to it (newest
// first, 300 kept), answers with a fixed reply or forwards to a target, and shows a capture's
// detail with replay and copy as cURL.
//
// The server listens on 127.0.0.1 unless the "reachable from the local network" switch beside
// the port is on (off whenever the screen opens): then it binds 0.0.0.0 and a warning says that
// any machine on the network can send requests, which with forwarding on reach the target.
// Closing the screen drops the server's connections at once.
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/services/webhook_inspector/webhook_capture.h"
#include "domain/services/webhook_inspector/webhook_capture_server.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class ToggleSwitch;

class WebhookInspectorScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCaptureLimit = 300;
    static constexpr int kWideWidth = 820;
    static constexpr int kListWidth = 320;

    explicit WebhookInspectorScreen(WebhookServerOptions options = {}, QWidget *parent = nullptr);
    ~WebhookInspectorScreen() override;

    void _toggle();
    void _replay(const WebhookCapture &capture);
    QString _asCurl(const WebhookCapture &capture) const;
    void clearCaptures();
    void select(int index);

    // ---- state, for tests ----
    WebhookCaptureServer *server() const { return m_server; }
    const QList<WebhookCapture> &captures() const { return m_captures; }
    int selected() const { return m_selected; }
    QLineEdit *portField() const { return m_port; }
    QLineEdit *statusField() const { return m_status; }
    QLineEdit *contentTypeField() const { return m_contentType; }
    QLineEdit *bodyField() const { return m_body; }
    QLineEdit *forwardUrlField() const { return m_forwardUrl; }
    ToggleSwitch *lanSwitch() const { return m_lan; }
    void setForwarding(bool on);
    bool forwarding() const { return m_forwarding; }
    void setLanAddress(const std::optional<QString> &address);
    bool wide() const;
    QStringList listTexts() const;  // each row: badge, path, the line below
    QStringList detailTexts() const; // the detail's headings and blocks, in order
    QString lastSnack() const { return m_lastSnack; }

signals:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    QWidget *controlBar();
    void updateControls();
    void redraw();
    QWidget *list();
    QWidget *empty();
    QWidget *detail(const WebhookCapture &capture, bool back);
    void onCaptured(const WebhookCapture &capture);
    void pushReply();
    void _snack(const QString &text, bool err = false);
    void _detectIp();

    WebhookCaptureServer *m_server;
    QList<WebhookCapture> m_captures;
    int m_selected = -1;
    std::optional<QString> m_lanAddress;
    bool m_starting = false;
    bool m_forwarding = false;
    QString m_lastSnack;

    QPushButton *m_clear = nullptr;
    QLineEdit *m_port = nullptr;
    ToggleSwitch *m_lan = nullptr;
    QLabel *m_lanWarning = nullptr;
    QPushButton *m_toggle = nullptr;
    QWidget *m_statusChip = nullptr;
    QLabel *m_statusDot = nullptr;
    QLabel *m_statusText = nullptr;
    QPushButton *m_addressChip = nullptr;
    QLabel *m_addressText = nullptr;
    QPushButton *m_forwardChip = nullptr;
    QList<QWidget *> m_replyParts;
    QWidget *m_forwardFields = nullptr;
    QLineEdit *m_status = nullptr;
    QLineEdit *m_contentType = nullptr;
    QLineEdit *m_body = nullptr;
    QLineEdit *m_forwardUrl = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    int m_lastWindowWidth = -1;
    QTimer *m_redrawSoon = nullptr;
};

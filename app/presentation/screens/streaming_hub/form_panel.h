#pragma once
// What the MQTT, NATS, RabbitMQ and Redis Streams panels share: the status row, the one
// Connect / Disconnect button, the section shown only while connected and the 280 px console,
// in a scrolling page; the connected state, the connect attempt, the end of a connection the
// far side closed, and the unsaved draft (a message typed and not sent yet). Each panel adds
// its own rows, its client and its commands.
#include <QFuture>
#include <QPointer>
#include <QString>
#include <functional>

#include "presentation/screens/streaming_hub/broker_panel.h"
#include "presentation/widgets/unsaved_changes.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace StreamingHub {

class FormPanel : public BrokerPanel, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kConsoleHeight = 280;

    FormPanel(const QString &objectName, TunnelMixin::ProfileSource profiles, QWidget *parent = nullptr);

    QPushButton *connectButton() const { return m_connectBtn; }
    QPushButton *disconnectButton() const { return m_disconnectBtn; }
    QWidget *section() const { return m_section; }
    Console *console() const { return m_console; }
    QLabel *statusText() const { return m_statusText; }

    bool isConnected() const { return m_connected; }
    // A connect attempt of connectOnce is under way (Redis Streams connects under its busy guard).
    bool isConnecting() const { return m_connecting; }

    // The draft (keepDraft) is unsaved while connected and not sent as it stands; each panel's
    // save sends it.
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    void discardUnsavedChanges() override;

signals:
    void changed();

protected:
    // The page's column, for the rows above the SSH choice.
    QVBoxLayout *rows() const { return m_rows; }
    // After the rows: the SSH choice, the button, `section` (shown while connected), the console.
    void finishForm(std::function<void()> connect, std::function<void()> disconnect, QWidget *section);
    // Redraws the shared parts; `busy` turns Connect into the disabled connecting button.
    void redrawFrame(bool connected, bool busy, bool disconnectWhileBusy = true);
    // The whole panel: by default the shared parts, connecting as busy.
    virtual void redraw();
    void setConnected(bool connected) {
        m_connected = connected;
        redraw();
    }
    // Runs one connect attempt, none while one is under way or the panel is connected, with the
    // connecting look meanwhile: a failure is logged ("✖ " + its message) and closes the tunnel
    // the attempt opened; the look clears while the panel is still shown.
    QFuture<void> connectOnce(const std::function<QFuture<void>()> &attempt);
    // Follows the end of `client` while it is the panel's connection (`current`): the reason is
    // logged, `release` runs, the client is let go, the tunnel closes and a shown panel turns
    // disconnected.
    template <typename Client> void followEnd(Client *client, QPointer<Client> &current, std::function<void()> release = {}) {
        connect(client, &Client::ended, this, [this, client, &current, release](const QString &reason) {
            if (client != current) return;
            add(QStringLiteral("✖ ") + reason);
            if (release) release();
            current->deleteLater();
            current = nullptr;
            (void)tunnelChoice().closeTunnel();
            if (attached()) setConnected(false);
        });
    }
    // Runs a command on the connection (`open`: there is one); a failure, or no connection, is
    // logged as "✖ " + its message.
    void runLogged(bool open, const std::function<void()> &command);
    // The draft is the text of `draft`, sent as it stands now; the summary names the panel
    // (`summaryPrefix`) and the trimmed text of `target`.
    void keepDraft(FieldBox *draft, FieldBox *target, const QString &summaryPrefix);
    // The draft went out as `text`.
    void draftSent(const QString &text) { m_sent = text; }
    // A message went to `target` ("→ [target] text") and counts as the sent draft.
    void messageSent(const QString &target, const QString &text);
    // A message came from `source` ("← [source] text").
    void messageReceived(const QString &source, const QString &text);
    void changeEvent(QEvent *event) override;

private:
    QVBoxLayout *m_rows;
    QLabel *m_dot;
    QLabel *m_statusText;
    QPushButton *m_connectBtn = nullptr;
    QPushButton *m_disconnectBtn = nullptr;
    QWidget *m_section = nullptr;
    Console *m_console = nullptr;
    bool m_shownDark = false;
    bool m_connected = false;
    bool m_connecting = false;
    FieldBox *m_draft = nullptr;
    FieldBox *m_draftTarget = nullptr;
    QString m_summaryPrefix;
    QString m_sent;
};

// The port field's number, or `fallback` when the trimmed text is not a decimal integer.
int portOr(const QString &text, int fallback);

} // namespace StreamingHub

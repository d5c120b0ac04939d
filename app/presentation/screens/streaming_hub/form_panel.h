#pragma once
// What the MQTT, NATS, RabbitMQ and Redis Streams panels share: the status row, the one
// Connect / Disconnect button, the section shown only while connected and the 280 px console,
// in a scrolling page. Each panel adds its own rows and decides connected and busy.
#include <QFuture>
#include <QString>
#include <functional>

#include "presentation/screens/streaming_hub/broker_panel.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace StreamingHub {

class FormPanel : public BrokerPanel {
    Q_OBJECT
public:
    static constexpr int kConsoleHeight = 280;

    FormPanel(const QString &objectName, TunnelMixin::ProfileSource profiles, QWidget *parent = nullptr);

    QPushButton *connectButton() const { return m_connectBtn; }
    QPushButton *disconnectButton() const { return m_disconnectBtn; }
    QWidget *section() const { return m_section; }
    Console *console() const { return m_console; }
    QLabel *statusText() const { return m_statusText; }

signals:
    void changed();

protected:
    // The page's column, for the rows above the SSH choice.
    QVBoxLayout *rows() const { return m_rows; }
    // After the rows: the SSH choice, the button, `section` (shown while connected), the console.
    void finishForm(std::function<void()> connect, std::function<void()> disconnect, QWidget *section);
    // Redraws the shared parts; `busy` turns Connect into the disabled connecting button.
    void redrawFrame(bool connected, bool busy, bool disconnectWhileBusy = true);
    // Ends a connect attempt: a failure is logged ("✖ " + its message) and closes the tunnel the
    // attempt opened; `ended` runs while the panel is still shown (it clears the connecting look).
    QFuture<void> settleConnect(QFuture<void> work, std::function<void()> ended);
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
};

// The port field's number, or `fallback` when the trimmed text is not a decimal integer.
int portOr(const QString &text, int fallback);

} // namespace StreamingHub

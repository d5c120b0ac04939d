#pragma once
// The port-forward manager of one terminal session: a bottom sheet (55 % of the window) that
// lists the session's local forwards as "127.0.0.1:<bound port>  →  host:port", removes them
// and adds new ones through the port-forward dialog. The forwards belong to the session: they
// stay open when the sheet closes and the sheet lists them again when it opens.
#include <QString>
#include <functional>
#include <memory>

#include "presentation/widgets/overlay_panel.h"

class QVBoxLayout;
class SshTerminalSession;
class SshPortForward;

class PortForwardSheet : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 0.55;
    using Toast = std::function<void(const QString &)>;

    PortForwardSheet(QWidget *host, std::shared_ptr<SshTerminalSession> session, Toast toast);

    // "127.0.0.1:" + bound port + "  →  " + host + ":" + port.
    static QString rowText(const SshPortForward &forward);

    // The add button: the dialog, then the forward over the session's client. Finishes when it
    // has been added, refused or the dialog cancelled.
    QFuture<void> addForward();
    // The row's remove button: closes the forward, then drops it from the session's list.
    QFuture<void> removeForward(const std::shared_ptr<SshPortForward> &forward);

Q_SIGNALS:
    void rebuilt();

private:
    void rebuild();

    std::shared_ptr<SshTerminalSession> m_session;
    Toast m_toast;
    QVBoxLayout *m_list;
};

#pragma once
// The terminal half of a vibe session screen, on black: the session's terminal in the shared
// terminal look (Source Code Pro at 13 points, block cursor, the view sizing the remote
// pseudo-terminal), or, when the attempt failed or the host closed the session, the error state
// with "Retry connect"; under a connected terminal the vibe key bar. Backspace sends 0x7F and
// Delete ESC [ 3 ~ straight to the shell while connected. The pane reads the session it is
// given and never owns it; refresh() follows the session's state.
#include <QPointer>
#include <functional>

#include "domain/services/vibe_session/vibe_runtime_session.h"
#include "presentation/widgets/terminal/terminal_pane.h"

class QLabel;
class QStackedWidget;
class VibeSpecialKeyBar;

class VibeTerminalPane : public TerminalPane {
    Q_OBJECT
public:
    VibeTerminalPane(VibeRuntimeSession *session, std::function<void()> onRetry, QWidget *parent = nullptr);

    // Shows the error state or the terminal, and the key bar while connected.
    void refresh();
    bool showsErrorState() const;
    VibeSpecialKeyBar *keyBar() const { return m_keyBar; }
    // Sends to the session and gives the keyboard back to the terminal.
    void sendRaw(const QByteArray &bytes);

protected:
    QByteArray directKey(const QKeyEvent &event) const override;

private:
    QPointer<VibeRuntimeSession> m_session;
    std::function<void()> m_onRetry;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_terminalPage = nullptr;
    QWidget *m_errorPage = nullptr;
    QLabel *m_errorTitle = nullptr;
    QLabel *m_errorText = nullptr;
    VibeSpecialKeyBar *m_keyBar = nullptr;
};

#pragma once
// One pane of the SSH terminal screen: a slim header that is also the handle for moving the
// pane, the session's connecting or error state or its live terminal, the special-key bar under
// a connected terminal, and four drop zones while another pane of the screen is being moved.
// The pane owns no connection and no layout: it reads and writes the session it is given and
// reports splits, closes, moves and activation through its callbacks.
//
// The pane is a TerminalPane over the session as its source. Input in the pane: Backspace
// sends 0x7F and Delete ESC [ 3 ~ straight to the shell; a pointer down first reports
// activation, the right button opens the menu (Copy, Paste, Copy screen), Alt suspends mouse
// reporting so a drag selects locally; in the alternate screen the wheel goes to the program in
// 18-pixel steps (TerminalWheelForward). When a running shell ends (exit, the server's end,
// a lost connection) the screen and its scroll-back stay under a notice with the reason,
// Reconnect (the same profile at the same size) and Close; keys are no longer sent.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/ssh/ssh_terminal_session.h"
#include "presentation/widgets/terminal/terminal_pane.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SpecialKeyBar;
class SshTerminalSession;

enum class SshDir { top, bottom, left, right };

struct SshPaneOptions {
    int slot = 0;              // the session's place in its profile's list, 0..7: the accent; slot 0 takes focus
    bool dragActive = false;   // a pane header of this screen is being dragged
    bool isDragSource = false; // this pane is the one dragged
    bool canClose = false;     // the profile has more than one session
    std::function<void()> onDragStart;
    std::function<void()> onDragEnd;
    std::function<void()> onClose;
    std::function<void(SshDir)> onDropAt;
    std::function<void(SshDir)> onSplit;
    std::function<void()> onActivate;
};

class SshPaneWidget : public TerminalPane {
    Q_OBJECT
public:
    static constexpr int kDropZone = 70;
    static constexpr qreal kWheelStep = 18;
    // The MIME type of a dragged pane header; the data is the session's tab number.
    static const char *const kDragMime;

    SshPaneWidget(SshTerminalSession *session, SshPaneOptions options, QWidget *parent = nullptr);

    // The pane accent of a slot: green, blue, amber, violet, red, cyan.
    static QColor accentOf(int slot);
    QColor accent() const { return accentOf(m_options.slot); }
    // The zone a point of a pane of that size lies in: left and right win in the corners.
    static std::optional<SshDir> zoneAt(QSize pane, QPoint point);

    void setDragState(bool dragActive, bool isDragSource);
    // Shows the content the session's state asks for (after the owner's own actions).
    void refresh();

    SshTerminalSession *session() const { return m_session; }
    SpecialKeyBar *keyBar() const { return m_keyBar; }
    std::optional<SshDir> hoverDir() const { return m_hoverDir; }
    // "placeholder", "connecting", "error", "ended" (the kept screen under the end's notice)
    // or "terminal".
    QString contentState() const;

    // Something laid 10 px from the right and bottom edges over the terminal (the attach button).
    void setTerminalOverlay(QWidget *overlay);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void startDrag(QPoint pressAt) override;
    void pointerDown() override;
    QByteArray directKey(const QKeyEvent &event) const override;
    MenuLook menuLook() const override;

private:
    friend class SshPaneDropZones;
    QWidget *buildHeader();
    QWidget *buildConnecting();
    QWidget *buildError();
    QWidget *buildPlaceholder();
    QWidget *buildEnded();
    void retry();
    void setHover(std::optional<SshDir> dir);
    void placeOverlays();
    void restyleHeader();

    QPointer<SshTerminalSession> m_session;
    SshPaneOptions m_options;
    QLabel *m_headerLabel = nullptr;
    QWidget *m_frame = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_placeholder = nullptr;
    QWidget *m_connecting = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    QPushButton *m_forgetKey = nullptr;
    QWidget *m_terminalPage = nullptr;
    QWidget *m_ended = nullptr; // over the terminal once a running shell ended
    QLabel *m_endedText = nullptr;
    SpecialKeyBar *m_keyBar = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_zones = nullptr;
    QPointer<QWidget> m_overlay;
    std::optional<SshDir> m_hoverDir;
};

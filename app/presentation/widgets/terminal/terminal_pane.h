#pragma once
// One terminal pane over a TerminalSource: the base every terminal tool's pane takes (the local
// terminal's, the SSH terminal's, and those to come over a container or a session of their
// own). The derived pane builds its look (the header's content, the body, the notices) and
// hands the base what it shows the terminal in; the base holds the behaviour they share:
//
// - the view: a TerminalView over the source's terminal and selection, made by
//   `makeTerminalView`; the base forwards the wheel itself (`setAlternateScroll(false)`).
// - keys: the key rule of TerminalView and TerminalKeyRule. In a focused terminal every key and
//   every Ctrl chord goes to the source (Ctrl+C interrupts) except the hosting screen's own
//   chords (`setHostKeys`) and the application's, which are Ctrl+Shift+key there (copy C,
//   paste V, palette K and P, find F, ...). `directKey` lets a pane send a key's bytes straight
//   to the source instead of through the emulator.
// - focus: `focusTerminal`, a pointer down in the terminal (`pointerDown`, by default the
//   focus), and `terminalFocusChanged` when the view takes or loses the keyboard.
// - the mouse: the right button opens the context menu (Copy, Copy screen, Paste in the order
//   and look of `menuLook`), Alt suspends the program's mouse reporting so a drag selects
//   locally (resumed after the release), and in the alternate screen the wheel goes to the
//   program in steps of `setWheelStep` pixels (TerminalWheelForward); the normal screen scrolls.
// - the header: `makeHeader` gives the tinted bar that is also the pane's drag handle (a left
//   press and a move of `HeaderDrag::threshold` pixels call `startDrag`); `addHeaderButton` and
//   `addDragGrip` its buttons and grip; `runDrag` the drag itself with the chip that follows the
//   pointer.
// - find: `findLines` and `showFoundLine` over the source's buffer, for the screen's find bar.
// - broadcast: `broadcast` types one line into the source with its own line end.
//
// The pane owns neither the source nor its terminal: the host keeps the source alive at least
// as long as the pane (a pane whose source went does nothing). The source's end reaches the
// derived pane through `TerminalSource::ended` and `restarted`; how the end shows is the
// derived pane's. Everything runs on the UI thread.
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/terminal/terminal_source.h"
#include "presentation/widgets/terminal/terminal_wheel_forward.h"

class QHBoxLayout;
class QKeyEvent;
class QMenu;
class QMimeData;
class QPushButton;
class TerminalView;

namespace PaneChrome {
struct DragChip;
}

class TerminalPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 24;

    ~TerminalPane() override;

    TerminalSource *source() const { return m_source; }
    TerminalView *terminalView() const { return m_view; }
    QWidget *header() const { return m_header; }

    // The chords the hosting screen binds with Ctrl itself: they never reach the source.
    void setHostKeys(const QList<QKeyCombination> &keys);
    // The view takes the keyboard when it is shown and has not got it already.
    void focusTerminal(Qt::FocusReason reason = Qt::MouseFocusReason);

    // Find: the buffer's lines holding `query`, oldest first (TerminalCopyUtil::findLines).
    QList<int> findLines(const QString &query) const;
    // A found line selected whole; with `top`, the view scrolls to show that line at its top.
    void showFoundLine(int line, std::optional<int> top = std::nullopt);
    // The same, scrolled so the line shows two rows below the top (revealTop).
    void revealFoundLine(int line);
    // The top line that shows `line` two rows down, within the buffer; none when nothing scrolls.
    static std::optional<int> revealTop(int line, int lineCount, int rows);
    // Broadcast: `text` and the source's line end while the source is live; false when not.
    bool broadcast(const QString &text);

    // The wheel movement of one event in logical pixels, positive down.
    void forwardWheel(qreal dy);
    qreal wheelAccum() const { return m_wheel.accumulated(); }
    // The context menu, built at the pointer's position; the caller shows it.
    QMenu *terminalContextMenu();

protected:
    // What the context menus of the tools tell apart.
    struct MenuLook {
        QString objectName = QStringLiteral("terminalPaneMenu");
        QString styleSheet = QStringLiteral("QMenu::item { min-height: 30px; padding: 4px 24px 4px 12px; }");
        int toastMs = 2000;             // the toast after Copy screen
        bool screenBeforePaste = false; // Copy, Copy screen, Paste; else Copy, Paste, Copy screen
    };
    // How the header starts a drag.
    struct HeaderDrag {
        int threshold = 1;          // pixels of movement with the left button held
        bool pressFocuses = false;  // any press on the header first focuses the terminal
    };

    TerminalPane(TerminalSource *source, QWidget *parent);

    // The view over the source, a child of `parent`, watched by the pane.
    TerminalView *makeTerminalView(QWidget *parent);
    // The tinted header bar (PaneChrome::HeaderTint), 24 pixels high, its row laid out with
    // margins 8 and 6; the returned row takes the derived pane's content.
    QHBoxLayout *makeHeader(const QColor &accent, const QString &objectName, HeaderDrag drag);
    // A 20-pixel icon button of the header row in `color`, its hover the colour at 18 %.
    QPushButton *addHeaderButton(const QString &icon, const QString &tip, const QColor &color, int iconSize, const char *objectName);
    // The drag handle's grip at the end of the header row.
    void addDragGrip(const QColor &accent, int size);
    // Drags the pane: `onStart`, the drag with `mime` and `chip` held at `hotSpot`, then `onEnd`
    // (when the pane is still there).
    void runDrag(QMimeData *mime, const PaneChrome::DragChip &chip, QPoint hotSpot, const std::function<void()> &onStart,
                 const std::function<void()> &onEnd);

    // Asked each time the menu is built (the theme may have changed since).
    virtual MenuLook menuLook() const { return {}; }
    void setWheelStep(qreal step) { m_wheel = TerminalWheelForward(step); }

    // A press of the header's left button moved past the threshold; `pressAt` in the header.
    virtual void startDrag(QPoint pressAt) { Q_UNUSED(pressAt); }
    // A press or double click in the terminal, before anything else sees it.
    virtual void pointerDown() { focusTerminal(); }
    // The view took (true) or lost the keyboard focus.
    virtual void terminalFocusChanged(bool focused) { Q_UNUSED(focused); }
    // The bytes a key press sends straight to the source, bypassing the emulator; none: the
    // emulator's usual way.
    virtual QByteArray directKey(const QKeyEvent &event) const {
        Q_UNUSED(event);
        return {};
    }

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool headerEvent(QEvent *event);
    bool viewportEvent(QEvent *event);

    QPointer<TerminalSource> m_source;
    TerminalView *m_view = nullptr;
    QWidget *m_header = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    HeaderDrag m_drag;
    TerminalWheelForward m_wheel;
    QPoint m_pressAt;
    bool m_pressed = false;
};

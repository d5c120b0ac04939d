#pragma once
// The terminal view: paints a TerminalEmulator's cells in the shared terminal look, passes
// keys, pasted text, the mouse and the wheel on to the emulator, and selects text through a
// TerminalSelectionController. The view owns neither: the host (a session, a pane) keeps both
// alive at least as long as the view, or the view stops drawing them.
//
// - Size: with auto-resize (on by default) the emulator follows the viewport in whole cells
//   while the view is shown; a hidden view leaves the emulator's size alone.
// - History: in the normal screen the scroll bar scrolls the scroll-back; output keeps the
//   view at the bottom unless the user scrolled up, where the lines shown stay put.
// - Frames: output is applied in arrival order by the emulator; the view repaints at most once
//   per frame (16 ms), however much arrives.
// - Keys: the copy key first (TerminalCopyUtil), then Ctrl+Shift+V pastes; the host's own
//   chords (setHostKeys) and the application's Ctrl+Shift chords (TerminalKeyRule) pass on to
//   the host and the application; every other key goes to the program.
// - Mouse: while the program tracks the mouse and the selection controller has not suspended
//   reporting, clicks and motion are reported to it; otherwise a left drag selects text.
// - Wheel: scrolls the history in the normal screen; in the alternate screen each line of
//   scrolling goes to the program, as a wheel report while it tracks the mouse and as an arrow
//   key otherwise (setAlternateScroll(false) turns that off for hosts that forward the wheel
//   themselves).
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetricsF>
#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <array>
#include <optional>

#include "domain/services/terminal/terminal_cell.h"
#include "domain/services/terminal/terminal_mouse_report.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"

class TerminalEmulator;

class TerminalView : public QAbstractScrollArea, public CtrlChordOwner {
    Q_OBJECT
public:
    static constexpr int kFrameMilliseconds = 16;

    TerminalView(TerminalEmulator *emulator, TerminalSelectionController *selection, QWidget *parent = nullptr);
    ~TerminalView() override;

    TerminalEmulator *emulator() const { return m_emulator; }
    TerminalSelectionController *selectionController() const { return m_selection; }

    // The text style: the shared look's family list after `family` (none: the list alone), at
    // `pointSize` points (0: the look's 13).
    void setTerminalFont(const QString &family, qreal pointSize);
    const QFont &terminalFont() const { return m_fonts[0]; }
    QSizeF cellSize() const { return {m_cellWidth, m_cellHeight}; }

    void setAutoResize(bool on);
    bool autoResize() const { return m_autoResize; }
    void setAlternateScroll(bool on) { m_alternateScroll = on; }

    // Chords the hosting screen binds with Ctrl itself; they never reach the program.
    void setHostKeys(const QList<QKeyCombination> &keys) { m_hostKeys = keys; }
    bool keepsKey(const QKeyEvent &event) const override;

    // The buffer line shown in the top row; scrolling brings `line` into view.
    int topLine() const;
    void scrollToLine(int line);
    void scrollToBottom();

    // The cell under a viewport point; with `boundary` the nearest cell boundary (selections).
    TerminalPosition cellAt(QPointF point, bool boundary = false) const;

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void scheduleFrame();
    void applyFrame();
    void syncScrollBar();
    void fitToViewport();
    bool isHostKey(const QKeyEvent &event) const;
    bool sendKeyEvent(const QKeyEvent &event);
    void pasteClipboard();
    bool reportsMouse() const;
    // The 1-based screen cell a report names for a viewport point.
    TerminalPosition reportCell(QPointF point) const;
    void sendMouse(TerminalMouseReport::Button button, TerminalMouseReport::Action action, QPointF point,
                   Qt::KeyboardModifiers modifiers);
    void paintLine(QPainter &painter, const TerminalLine &line, int lineIndex, qreal y, int visibleColumns,
                   const std::optional<TerminalRange> &selected);
    QRectF cursorRect() const;

    QPointer<TerminalEmulator> m_emulator;
    QPointer<TerminalSelectionController> m_selection;
    std::array<QFont, 4> m_fonts; // regular, bold, italic, bold italic
    std::array<QFontMetricsF, 4> m_metrics{QFontMetricsF(QFont()), QFontMetricsF(QFont()), QFontMetricsF(QFont()),
                                           QFontMetricsF(QFont())};
    qreal m_cellWidth = 8;
    qreal m_cellHeight = 16;
    qreal m_ascent = 12;
    qreal m_fontHeight = 14;
    qreal m_baselineOffset = 12;
    bool m_runsAllowed = true; // the font's ASCII glyphs all advance one cell
    bool m_autoResize = true;
    bool m_alternateScroll = true;
    QList<QKeyCombination> m_hostKeys;

    QTimer m_frameTimer;
    QElapsedTimer m_sinceFrame;
    bool m_follow = true; // the view keeps to the bottom
    bool m_showedAlt = false;
    bool m_syncing = false;
    quint64 m_seenDropped = 0;

    bool m_selecting = false;
    TerminalPosition m_anchor;
    TerminalMouseReport::Button m_reportButton = TerminalMouseReport::Button::none;
    TerminalPosition m_lastReportCell{-1, -1};
    int m_wheelRemainder = 0;
};

#pragma once
// The selection of a terminal view, kept apart from the view so that the host (a session that
// outlives its pane, a copy key, a context menu) can read and clear it. Rows are line indices
// of the emulator's active buffer. It also carries the switch that suspends mouse reporting:
// while suspended, a drag selects text locally even when the program tracks the mouse.
#include <QObject>
#include <optional>

#include "domain/services/terminal/terminal_cell.h"

class TerminalSelectionController : public QObject {
    Q_OBJECT
public:
    explicit TerminalSelectionController(QObject *parent = nullptr) : QObject(parent) {}

    // The range as the user dragged it (start may lie after end); none without a selection.
    const std::optional<TerminalRange> &selection() const { return m_selection; }
    bool hasSelection() const { return m_selection.has_value(); }
    void setSelection(const TerminalRange &range);
    void clear();
    // Moves the rows by `delta` (lines dropped off the scroll-back); a selection that leaves the
    // buffer's top is cleared.
    void shiftRows(int delta);

    void suspendMouseReporting();
    void resumeMouseReporting();
    bool isMouseReportingSuspended() const { return m_suspended; }

signals:
    void selectionChanged();

private:
    std::optional<TerminalRange> m_selection;
    bool m_suspended = false;
};

#include "domain/services/terminal/terminal_selection_controller.h"

void TerminalSelectionController::setSelection(const TerminalRange &range) {
    if (m_selection == range) return;
    m_selection = range;
    emit selectionChanged();
}

void TerminalSelectionController::clear() {
    if (!m_selection) return;
    m_selection.reset();
    emit selectionChanged();
}

void TerminalSelectionController::shiftRows(int delta) {
    if (!m_selection || delta == 0) return;
    TerminalRange r = *m_selection;
    r.start.row += delta;
    r.end.row += delta;
    if (r.start.row < 0 && r.end.row < 0) return clear();
    m_selection = r;
    emit selectionChanged();
}

void TerminalSelectionController::suspendMouseReporting() { m_suspended = true; }
void TerminalSelectionController::resumeMouseReporting() { m_suspended = false; }

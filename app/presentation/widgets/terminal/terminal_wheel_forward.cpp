#include "presentation/widgets/terminal/terminal_wheel_forward.h"

#include <QApplication>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_mouse_report.h"

void TerminalWheelForward::forward(TerminalEmulator &emulator, qreal dy, const std::function<void(const QByteArray &)> &writeReport) {
    if (!emulator.isAltScreen()) {
        m_accum = 0;
        return;
    }
    m_accum += dy;
    // A small slack: three line heights of a fractional step (13 × 1.2) add up to a hair less
    // than three steps in floating point.
    while (std::abs(m_accum) >= m_step - 1e-6) {
        const bool up = m_accum < 0;
        m_accum += up ? m_step : -m_step;
        sendStep(emulator, up, writeReport);
    }
}

void TerminalWheelForward::sendStep(TerminalEmulator &emulator, bool up, const std::function<void(const QByteArray &)> &writeReport) {
    if (emulator.mouseMode() != TerminalMouseMode::none && emulator.isMouseSgr()) {
        TerminalMouseReport::Event e;
        e.button = up ? TerminalMouseReport::Button::wheelUp : TerminalMouseReport::Button::wheelDown;
        e.column = emulator.columns() / 2 + 1;
        e.row = emulator.rows() / 2 + 1;
        if (writeReport) writeReport(TerminalMouseReport::encode(e, true));
        return;
    }
    emulator.sendKey(up ? TerminalKey::up : TerminalKey::down);
}

qreal TerminalWheelForward::deltaOf(const QWheelEvent &event) const {
    if (!event.pixelDelta().isNull()) return -event.pixelDelta().y();
    return -event.angleDelta().y() / 120.0 * std::max(1, QApplication::wheelScrollLines()) * m_step;
}

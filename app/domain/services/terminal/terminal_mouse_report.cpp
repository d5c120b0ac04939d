#include "domain/services/terminal/terminal_mouse_report.h"

namespace TerminalMouseReport {

namespace {
int buttonCode(Button b) {
    switch (b) {
    case Button::left: return 0;
    case Button::middle: return 1;
    case Button::right: return 2;
    case Button::wheelUp: return 64;
    case Button::wheelDown: return 65;
    case Button::none: return 3;
    }
    return 3;
}
bool isWheel(Button b) { return b == Button::wheelUp || b == Button::wheelDown; }
} // namespace

bool wanted(TerminalMouseMode mode, const Event &event) {
    switch (mode) {
    case TerminalMouseMode::none: return false;
    case TerminalMouseMode::click: return event.action != Action::motion;
    case TerminalMouseMode::drag: return event.action != Action::motion || event.button != Button::none;
    case TerminalMouseMode::move: return true;
    }
    return false;
}

QByteArray encode(const Event &event, bool sgr) {
    if (isWheel(event.button) && event.action == Action::release) return {};
    int b = buttonCode(event.button);
    if (event.modifiers & terminalShift) b += 4;
    if (event.modifiers & terminalAlt) b += 8;
    if (event.modifiers & terminalCtrl) b += 16;
    if (event.action == Action::motion) b += 32;
    const int column = qMax(event.column, 1), row = qMax(event.row, 1);
    if (sgr) {
        return "\x1b[<" + QByteArray::number(b) + ';' + QByteArray::number(column) + ';' + QByteArray::number(row) +
               (event.action == Action::release ? 'm' : 'M');
    }
    if (column > 223 || row > 223) return {};
    // The legacy form cannot tell which button went up.
    if (event.action == Action::release) b = (b & ~3) | 3;
    QByteArray out("\x1b[M");
    out += char(32 + b);
    out += char(32 + column);
    out += char(32 + row);
    return out;
}

QByteArray reportFor(const TerminalEmulator &emulator, const Event &event) {
    if (!wanted(emulator.mouseMode(), event)) return {};
    return encode(event, emulator.isMouseSgr());
}

} // namespace TerminalMouseReport

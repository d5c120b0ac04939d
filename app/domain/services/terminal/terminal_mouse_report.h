#pragma once
// The bytes that tell a program of a mouse event, for views and panes that pass the mouse on:
// the SGR form ESC [ < b ; column ; row M/m when the program switched on mode 1006, else the
// legacy form ESC [ M with three bytes of 32 + value. Columns and rows are 1-based cells.
#include <QByteArray>

#include "domain/services/terminal/terminal_emulator.h"

namespace TerminalMouseReport {

enum class Button { left, middle, right, wheelUp, wheelDown, none };
enum class Action { press, release, motion };

struct Event {
    Button button = Button::left;
    Action action = Action::press;
    int column = 1;
    int row = 1;
    unsigned modifiers = terminalNoModifier; // TerminalModifier bits
};

// Whether a program in `mode` wants to hear of the event: clicks (and the wheel) from click on,
// motion with a button held from drag on, every motion in move.
bool wanted(TerminalMouseMode mode, const Event &event);

// The report; empty when the legacy form cannot carry the position (beyond column or row 223)
// or the event is a wheel release, which has no report.
QByteArray encode(const Event &event, bool sgr);

// What the emulator's current modes make of the event: the report when the program wants it,
// else empty.
QByteArray reportFor(const TerminalEmulator &emulator, const Event &event);

} // namespace TerminalMouseReport

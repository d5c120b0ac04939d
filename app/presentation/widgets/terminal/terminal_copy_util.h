#pragma once
// Plain text of a terminal's cells, and the copy key. They only read the emulator; the copy key
// also writes the clipboard and clears the selection. Shared by every terminal pane (SSH,
// local, code editor, vibe) and by the tools that explain a screen.
#include <QList>
#include <QString>
#include <optional>

#include "domain/services/terminal/terminal_cell.h"

class QKeyEvent;
class TerminalEmulator;
class TerminalSelectionController;

namespace TerminalCopyUtil {

// The live screen: the bottom rows() lines of the active buffer, whatever the view's scroll
// position, without the blank lines at its end, joined by "\n".
QString terminalScreenText(const TerminalEmulator &emulator);

// The find of the terminal panes: the lines of the active buffer (0 = oldest scroll-back line)
// whose lower-cased text contains the lower-cased query, ascending, each once; one line at a
// time, so a match never spans a wrapped row. A query blank after trimming finds nothing; the
// query itself is not trimmed.
QList<int> findLines(const TerminalEmulator &emulator, const QString &query);

// The selected cells, in reading order whichever way the range was dragged. Rows of a line
// wrapped automatically join the row above without a line break; other rows start with "\n".
// Not trimmed.
QString terminalSelectionText(const TerminalEmulator &emulator, const TerminalRange &selection);

// The first key handler of a terminal view: a key press (not a repeat) of C with Cmd, or with
// Ctrl and Shift (Linux has only the latter), over a selection whose text is not empty puts the
// text on the clipboard, clears the selection and answers true. Everything else answers false
// and goes on its way (plain Ctrl+C reaches the program as the interrupt).
bool handleTerminalCopyKey(const TerminalEmulator &emulator, TerminalSelectionController &selection, const QKeyEvent &event);

// Text of cells [start, end) of one line: gaps of empty cells become spaces, empty cells at the
// end are dropped, and the empty right half of a wide glyph is skipped. A start that is none or
// negative is 0; an end that is none or past the line is its length.
QString _lineSegmentText(const TerminalLine &line, std::optional<int> start, std::optional<int> end);
// The same into `out` (replacing what it held), so a walk over many lines reuses one buffer.
void _lineSegmentTextInto(QString &out, const TerminalLine &line, std::optional<int> start, std::optional<int> end);

} // namespace TerminalCopyUtil

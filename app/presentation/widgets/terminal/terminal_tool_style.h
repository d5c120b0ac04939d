#pragma once
// The look the terminals' tool dialogs share: text fields with an outlined, rounded border.
#include <QString>

namespace TerminalToolStyle {
// Style sheet of a QLineEdit or QPlainTextEdit: outline border, 8 px corners, the primary colour
// when focused; with primaryText the text is in the primary colour (the command fields).
QString field(bool primaryText = false);
} // namespace TerminalToolStyle

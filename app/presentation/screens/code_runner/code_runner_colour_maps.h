#pragma once
// The code runner editor's two highlight colour maps over the highlighter's class names:
// "Atom One Dark" for the dark theme, "GitHub" for the light one.
#include "core/utils/syntax_highlight_controller.h"

namespace CodeRunnerColours {
SyntaxHighlightController::StyleMap atomOneDark();
SyntaxHighlightController::StyleMap github();
} // namespace CodeRunnerColours

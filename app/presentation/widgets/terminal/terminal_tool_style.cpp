#include "presentation/widgets/terminal/terminal_tool_style.h"

#include "core/theme/app_theme.h"

namespace TerminalToolStyle {
QString field(bool primaryText) {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QLineEdit, QPlainTextEdit { background: transparent; border: 1px solid %1; border-radius: 8px;"
                          " padding: 6px 10px; color: %2; }"
                          " QLineEdit:focus, QPlainTextEdit:focus { border: 2px solid %3; }")
        .arg(AppTheme::css(c.outline), AppTheme::css(primaryText ? c.primary : c.onSurface), AppTheme::css(c.primary));
}
} // namespace TerminalToolStyle

#include "presentation/screens/ssh_terminal/ssh_terminal_text.h"

#include <algorithm>

#include "core/utils/shell_quote.h"
#include "presentation/widgets/terminal/terminal_pane.h"

namespace SshTerminalText {

std::optional<int> revealTop(int line, int lineCount, int rows) { return TerminalPane::revealTop(line, lineCount, rows); }

QString shellEscapeRemote(const QString &path) { return ::shellQuote(path); }

QString typedPaths(const QStringList &remotePaths) {
    QStringList quoted;
    for (const QString &p : remotePaths) quoted << shellEscapeRemote(p);
    return QLatin1Char(' ') + quoted.join(QLatin1Char(' ')) + QLatin1Char(' ');
}

} // namespace SshTerminalText

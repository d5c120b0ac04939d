#include "presentation/screens/ssh_terminal/ssh_terminal_text.h"

#include <algorithm>

#include "presentation/widgets/terminal/terminal_pane.h"

namespace SshTerminalText {

std::optional<int> revealTop(int line, int lineCount, int rows) { return TerminalPane::revealTop(line, lineCount, rows); }

QString shellEscapeRemote(const QString &path) {
    if (path.isEmpty()) return QStringLiteral("''");
    static const QString safe = QStringLiteral("_./@%+:=,-");
    const bool plain = std::all_of(path.begin(), path.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || safe.contains(c);
    });
    if (plain) return path;
    QString quoted = path;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString typedPaths(const QStringList &remotePaths) {
    QStringList quoted;
    for (const QString &p : remotePaths) quoted << shellEscapeRemote(p);
    return QLatin1Char(' ') + quoted.join(QLatin1Char(' ')) + QLatin1Char(' ');
}

} // namespace SshTerminalText

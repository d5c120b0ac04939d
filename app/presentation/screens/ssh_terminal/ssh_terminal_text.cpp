#include "presentation/screens/ssh_terminal/ssh_terminal_text.h"

#include <algorithm>

#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"

namespace SshTerminalText {

QList<int> findLines(const TerminalEmulator &terminal, const QString &query) {
    QList<int> out;
    if (query.trimmed().isEmpty()) return out;
    const QString needle = query.toLower();
    const int count = terminal.lineCount();
    QString text, lower;
    for (int i = 0; i < count; ++i) {
        TerminalCopyUtil::_lineSegmentTextInto(text, terminal.line(i), std::nullopt, std::nullopt);
        // Lower-cased into a reused buffer; a character whose lower case is longer takes Qt's way.
        lower.resize(text.size());
        bool simple = true;
        for (qsizetype k = 0; k < text.size(); ++k) {
            const char16_t ch = text[k].unicode();
            if (ch < 0x80) {
                lower[k] = QChar(ch >= 'A' && ch <= 'Z' ? char16_t(ch + 32) : ch);
            } else {
                simple = false;
                break;
            }
        }
        if (simple ? QStringView(lower).contains(needle) : text.toLower().contains(needle)) out << i;
    }
    return out;
}

std::optional<int> revealTop(int line, int lineCount, int rows) {
    const int scrollable = lineCount - rows;
    if (scrollable <= 0) return std::nullopt;
    return std::clamp(line - 2, 0, scrollable);
}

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

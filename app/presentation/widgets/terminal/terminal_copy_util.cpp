#include "presentation/widgets/terminal/terminal_copy_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStringList>
#include <algorithm>

#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"

namespace TerminalCopyUtil {

void _lineSegmentTextInto(QString &out, const TerminalLine &line, std::optional<int> start, std::optional<int> end) {
    const int length = line.length();
    const int from = start && *start >= 0 ? *start : 0;
    const int to = end && *end <= length ? *end : length;
    out.resize(0);
    out.reserve(std::max(to - from, 0));
    int pendingSpaces = 0;
    for (int c = from; c < to; ++c) {
        const TerminalCell &cell = line.cell(c);
        if (cell.codePoint != 0) {
            for (; pendingSpaces > 0; --pendingSpaces) out += QLatin1Char(' ');
            // Most cells are one character without marks: appended in place, no text per cell.
            if (cell.marks != 0) {
                out += line.cellText(c);
            } else if (QChar::requiresSurrogates(cell.codePoint)) {
                out += QChar(QChar::highSurrogate(cell.codePoint));
                out += QChar(QChar::lowSurrogate(cell.codePoint));
            } else {
                out += QChar(char16_t(cell.codePoint));
            }
        } else if (!(c > 0 && line.cell(c - 1).width == 2)) {
            ++pendingSpaces;
        }
    }
}

QString _lineSegmentText(const TerminalLine &line, std::optional<int> start, std::optional<int> end) {
    QString out;
    _lineSegmentTextInto(out, line, start, end);
    return out;
}

QList<int> findLines(const TerminalEmulator &terminal, const QString &query) {
    QList<int> out;
    if (query.trimmed().isEmpty()) return out;
    const QString needle = query.toLower();
    const int count = terminal.lineCount();
    QString text, lower;
    for (int i = 0; i < count; ++i) {
        _lineSegmentTextInto(text, terminal.line(i), std::nullopt, std::nullopt);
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

QString terminalScreenText(const TerminalEmulator &emulator) {
    const int count = emulator.lineCount();
    const int height = emulator.rows();
    QStringList lines;
    for (int i = std::max(count - height, 0); i < count; ++i) lines << _lineSegmentText(emulator.line(i), {}, {});
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    return lines.join(QLatin1Char('\n'));
}

QString terminalSelectionText(const TerminalEmulator &emulator, const TerminalRange &selection) {
    TerminalPosition start = selection.start, end = selection.end;
    if (end < start) std::swap(start, end);
    const int count = emulator.lineCount();
    QString out;
    // Rows outside the buffer give nothing, so only the rows inside it are walked.
    for (int row = std::max(start.row, 0); row <= std::min(end.row, count - 1); ++row) {
        const std::optional<int> from = row == start.row ? std::optional<int>(start.column) : std::nullopt;
        const std::optional<int> to = row == end.row ? std::optional<int>(end.column) : std::nullopt;
        const TerminalLine &line = emulator.line(row);
        if (row != start.row && row != 0 && !line.isWrapped()) out += QLatin1Char('\n');
        out += _lineSegmentText(line, from, to);
    }
    return out;
}

bool handleTerminalCopyKey(const TerminalEmulator &emulator, TerminalSelectionController &selection, const QKeyEvent &event) {
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) return false;
    if (event.key() != Qt::Key_C) return false;
    const Qt::KeyboardModifiers mods = event.modifiers();
#if defined(Q_OS_MACOS)
    // Qt reports the Command key as Control and the Control key as Meta.
    const bool command = mods & Qt::ControlModifier;
    const bool control = mods & Qt::MetaModifier;
#else
    const bool command = false;
    const bool control = mods & Qt::ControlModifier;
#endif
    if (!command && !(control && (mods & Qt::ShiftModifier))) return false;
    if (!selection.hasSelection()) return false;
    const QString text = terminalSelectionText(emulator, *selection.selection());
    if (text.isEmpty()) return false;
    QGuiApplication::clipboard()->setText(text);
    selection.clear();
    return true;
}

} // namespace TerminalCopyUtil

#include "presentation/widgets/terminal/terminal_copy_util.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStringList>
#include <algorithm>
#include <cstring>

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

namespace {

// A line's text as findLines reads it, lower-cased into `out` as bytes when the query is plain
// ASCII: the cells' characters with the gaps as spaces, as _lineSegmentTextInto gives them, and
// 0xFF for every other character (it can take no part in an ASCII match). False when the line
// holds a character whose lower case is ASCII although it is not (the Kelvin sign): Qt's
// lower-casing decides that line.
bool asciiLowerInto(QByteArray &out, const TerminalLine &line) {
    const int length = line.length();
    out.resize(length * 2 + 1); // a glyph with marks takes two bytes
    if (length == 0) {
        out.resize(0);
        return true;
    }
    char *to = out.data();
    const TerminalCell *cells = &line.cell(0);
    int pendingSpaces = 0;
    for (int c = 0; c < length; ++c) {
        const TerminalCell &cell = cells[c];
        const char32_t cp = cell.codePoint;
        if (cp == 0) {
            if (!(c > 0 && cells[c - 1].width == 2)) ++pendingSpaces;
            continue;
        }
        for (; pendingSpaces > 0; --pendingSpaces) *to++ = ' ';
        if (cp < 0x80) {
            *to++ = char(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        } else {
            if (QChar::toLower(cp) < 0x80 || QChar::toUpper(cp) < 0x80) return false;
            *to++ = char(0xFF);
        }
        if (cell.marks != 0) *to++ = char(0xFF);
    }
    out.resize(to - out.constData());
    return true;
}

// Whether the line may hold an ASCII match that begins with `first` (lower case, not a blank):
// a cell of that letter in either case, or of a character beyond ASCII. A quick pass that
// spares most lines the full reading.
bool mayHold(const TerminalLine &line, char first) {
    const int length = line.length();
    if (length == 0) return false;
    const char32_t lower = char32_t(first);
    const char32_t upper = first >= 'a' && first <= 'z' ? char32_t(first - 32) : lower;
    const TerminalCell *cells = &line.cell(0);
    for (int c = 0; c < length; ++c) {
        const char32_t cp = cells[c].codePoint;
        if (cp == lower || cp == upper || cp >= 0x80) return true;
    }
    return false;
}

} // namespace

QList<int> findLines(const TerminalEmulator &terminal, const QString &query) {
    QList<int> out;
    if (query.trimmed().isEmpty()) return out;
    const QString needle = query.toLower();
    const bool asciiNeedle = std::all_of(needle.begin(), needle.end(), [](QChar c) { return c.unicode() < 0x80; });
    const QByteArray asciiNeedleBytes = asciiNeedle ? needle.toLatin1() : QByteArray();
    const int count = terminal.lineCount();
    QString text;
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const TerminalLine &line = terminal.line(i);
        if (asciiNeedle) {
            // Each character of an ASCII match comes from a cell of its own.
            if (line.length() < asciiNeedleBytes.size()) continue;
            if (asciiNeedleBytes[0] != ' ' && !mayHold(line, asciiNeedleBytes[0])) continue;
            if (asciiLowerInto(bytes, line)) {
                if (memmem(bytes.constData(), size_t(bytes.size()), asciiNeedleBytes.constData(), size_t(asciiNeedleBytes.size())))
                    out << i;
                continue;
            }
        }
        _lineSegmentTextInto(text, line, std::nullopt, std::nullopt);
        if (text.toLower().contains(needle)) out << i;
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

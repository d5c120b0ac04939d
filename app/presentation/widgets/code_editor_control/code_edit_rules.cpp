#include "presentation/widgets/code_editor_control/code_edit_rules.h"

#include <QHash>
#include <QStringList>

namespace code_edit {

namespace {

bool isIndentChar(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

// Replaces the selection with its lines changed one by one; the selection then runs from the old
// start to the end of the new text.
template <typename F> TextEditResult mapSelectedLines(const QString &text, TextSelection sel, F change) {
    const int start = sel.start(), end = sel.end();
    QStringList pieces = text.mid(start, end - start).split(QLatin1Char('\n'));
    for (QString &piece : pieces) piece = change(piece);
    const QString replaced = pieces.join(QLatin1Char('\n'));
    return {text.left(start) + replaced + text.mid(end), {start, start + int(replaced.size())}};
}

bool inRange(const QString &text, TextSelection sel) { return sel.isValid() && sel.end() <= text.size(); }

} // namespace

std::optional<TextEditResult> enter(const QString &text, TextSelection sel) {
    if (!inRange(text, sel)) return std::nullopt;
    const QString before = text.left(sel.start());
    const QString head = before.mid(before.lastIndexOf(QLatin1Char('\n')) + 1);
    int n = 0;
    while (n < head.size() && isIndentChar(head[n])) ++n;
    const QString indent = head.left(n);
    const QString trimmed = head.trimmed();
    const bool opens = !trimmed.isEmpty() && QStringLiteral("{:([").contains(trimmed.back());
    const QString extra = opens ? QStringLiteral("  ") : QString();
    const QString inserted = QLatin1Char('\n') + indent + extra;
    return TextEditResult{before + inserted + text.mid(sel.end()), TextSelection::collapsed(sel.start() + int(inserted.size()))};
}

std::optional<TextEditResult> tab(const QString &text, TextSelection sel) {
    if (!inRange(text, sel)) return std::nullopt;
    if (!sel.isCollapsed()) return mapSelectedLines(text, sel, [](const QString &line) { return QStringLiteral("  ") + line; });
    const int at = sel.base;
    return TextEditResult{text.left(at) + QStringLiteral("  ") + text.mid(at), TextSelection::collapsed(at + 2)};
}

std::optional<TextEditResult> shiftTab(const QString &text, TextSelection sel) {
    if (!inRange(text, sel)) return std::nullopt;
    if (!sel.isCollapsed()) {
        return mapSelectedLines(text, sel, [](const QString &line) {
            if (line.startsWith(QLatin1String("  "))) return line.mid(2);
            if (line.startsWith(QLatin1Char(' '))) return line.mid(1);
            return line;
        });
    }
    const int at = sel.base;
    int spaces = 0;
    while (spaces < 2 && at - spaces - 1 >= 0 && text[at - spaces - 1] == QLatin1Char(' ')) ++spaces;
    if (spaces == 0) return std::nullopt;
    return TextEditResult{text.left(at - spaces) + text.mid(at), TextSelection::collapsed(at - spaces)};
}

std::optional<TextSelection> jumpSelection(const QString &text, int line, int column, int matchLen) {
    if (line <= 0) return std::nullopt;
    int start = 0;
    for (int i = 1; i < line; ++i) {
        const int nl = int(text.indexOf(QLatin1Char('\n'), start));
        if (nl < 0) return std::nullopt;
        start = nl + 1;
    }
    int lineEnd = int(text.indexOf(QLatin1Char('\n'), start));
    if (lineEnd < 0) lineEnd = int(text.size());
    const int cursor = start + qBound(0, column, lineEnd - start);
    const int extent = matchLen >= 1 ? qBound(cursor, cursor + matchLen, lineEnd) : cursor;
    return TextSelection{cursor, extent};
}

int lineCount(const QString &text) { return text.isEmpty() ? 1 : int(text.count(QLatin1Char('\n'))) + 1; }

int gutterWidth(int lineCount) {
    const int digits = int(QString::number(qMax(1, lineCount)).size());
    return qBound(36, 9 * digits + 20, 60);
}

KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, KeyContext ctx) {
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    const bool ctrlOnly = mods == Qt::ControlModifier; // Cmd arrives as Control on macOS
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const bool plainOrShift = (mods & ~Qt::ShiftModifier) == Qt::NoModifier;
    if (key == Qt::Key_F && ctrlOnly) return KeyAction::OpenFind;
    if (key == Qt::Key_H && ctrlOnly) return KeyAction::OpenReplace;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (ctx.suggestionsShown) return KeyAction::DismissSuggestions;
        if (ctx.findBarOpen) return KeyAction::CloseFind;
        return KeyAction::PassOn;
    }
    if (ctx.suggestionsShown && mods == Qt::NoModifier) {
        if (key == Qt::Key_Down) return KeyAction::NextSuggestion;
        if (key == Qt::Key_Up) return KeyAction::PreviousSuggestion;
    }
    // Shift+Tab arrives as Backtab.
    if (key == Qt::Key_Backtab && plainOrShift) return KeyAction::ShiftTab;
    if (key == Qt::Key_Tab && plainOrShift) {
        if (shift) return KeyAction::ShiftTab;
        return ctx.suggestionsShown ? KeyAction::ApplySuggestion : KeyAction::Tab;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && plainOrShift)
        return ctx.suggestionsShown ? KeyAction::ApplySuggestion : KeyAction::Enter;
    return KeyAction::PassOn;
}

QString getHighlightLanguage(const QString &fileName) {
    static const QHash<QString, QString> byExtension = {
        {"dart", "dart"},   {"js", "javascript"}, {"jsx", "javascript"}, {"ts", "typescript"}, {"tsx", "typescript"},
        {"php", "php"},     {"blade", "xml"},     {"html", "xml"},       {"css", "css"},       {"scss", "css"},
        {"sass", "css"},    {"json", "json"},     {"yaml", "yaml"},      {"yml", "yaml"},      {"md", "markdown"},
        {"htm", "xml"},     {"sql", "sql"},       {"sh", "bash"},        {"bash", "bash"},     {"zsh", "bash"},
        {"py", "python"},   {"go", "go"},         {"java", "java"},      {"ini", "ini"},       {"kt", "kotlin"},
        {"swift", "swift"}, {"rs", "rust"},       {"rb", "ruby"},        {"xml", "xml"},       {"conf", "bash"},
        {"env", "bash"},    {"txt", "plaintext"},
    };
    const QString plain = QStringLiteral("plaintext");
    if (fileName.isEmpty()) return plain;
    const QString name = fileName.toLower();
    if (name.endsWith(QLatin1String(".blade.php"))) return QStringLiteral("xml");
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    if (dot < 0) return plain;
    return byExtension.value(name.mid(dot + 1), plain);
}

QString getSnippetLanguage(const QString &fileName) {
    if (fileName.toLower().endsWith(QLatin1String(".blade.php"))) return QStringLiteral("blade");
    return getHighlightLanguage(fileName);
}

} // namespace code_edit

bool code_edit::isHugeText(QStringView text) {
    if (text.size() > kHugeText) return true;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        if (end - start > kHugeLine) return true;
        start = end + 1;
    }
    return false;
}

QString code_edit::cutIntoPieces(QStringView text) {
    QString out;
    out.reserve(text.size() + text.size() / kShownPiece + 1);
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last) end = text.size();
        // A line's pieces, each cut after kShownPiece units unless that splits a surrogate pair.
        for (qsizetype at = start; at < end;) {
            qsizetype cut = qMin(end, at + kShownPiece);
            if (cut < end && text[cut].isLowSurrogate()) ++cut;
            out += text.mid(at, cut - at);
            at = cut;
            if (at < end) out += QLatin1Char('\n');
        }
        if (!last) out += QLatin1Char('\n');
        start = end + 1;
    }
    return out;
}

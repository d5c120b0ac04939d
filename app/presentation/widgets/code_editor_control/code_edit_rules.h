#pragma once
// The code editor's rules as plain functions of (text, selection): Enter, Tab and Shift-Tab with
// their indent and unindent of a selection, the jump to a line, the key table, the gutter's
// width and the language ids of a file name. Offsets count UTF-16 units of the text the editor
// edits (every line break one "\n").
#include <QString>
#include <Qt>
#include <optional>

struct TextSelection {
    int base = -1;
    int extent = -1;

    static TextSelection collapsed(int offset) { return {offset, offset}; }
    int start() const { return qMin(base, extent); }
    int end() const { return qMax(base, extent); }
    bool isValid() const { return base >= 0 && extent >= 0; }
    bool isCollapsed() const { return base == extent; }
    bool operator==(const TextSelection &o) const { return base == o.base && extent == o.extent; }
    bool operator!=(const TextSelection &o) const { return !(*this == o); }
};

struct TextEditResult {
    QString text;
    TextSelection selection;
    bool operator==(const TextEditResult &o) const { return text == o.text && selection == o.selection; }
};

namespace code_edit {

// Nothing (nullopt) for an invalid selection; the key is still the editor's.
std::optional<TextEditResult> enter(const QString &text, TextSelection sel);
std::optional<TextEditResult> tab(const QString &text, TextSelection sel);
// nullopt also when a collapsed cursor has no space before it (nothing changes).
std::optional<TextEditResult> shiftTab(const QString &text, TextSelection sel);

// The selection within 1-based `line` ("\n"-separated), or nullopt when the line does not exist.
std::optional<TextSelection> jumpSelection(const QString &text, int line, int column, int matchLen);

// A text too large to lay out and edit line by line at typing speed: a line over 64 KiB or
// more than 50 MB in all (UTF-16 units, about bytes for code).
constexpr qsizetype kHugeLine = 64 * 1024;
constexpr qsizetype kHugeText = 50LL * 1024 * 1024;
bool isHugeText(QStringView text);
// The text as shown read-only when huge: every line cut into pieces of at most kShownPiece
// units (never inside a surrogate pair), so no laid-out line is long.
constexpr qsizetype kShownPiece = 4096;
QString cutIntoPieces(QStringView text);

// Lines of a text: 1 for an empty one, else line breaks + 1.
int lineCount(const QString &text);
// 9 x digits + 20, clamped to 36 ... 60.
int gutterWidth(int lineCount);

enum class KeyAction {
    PassOn,
    OpenFind,
    OpenReplace,
    DismissSuggestions,
    CloseFind,
    NextSuggestion,
    PreviousSuggestion,
    ApplySuggestion,
    ShiftTab,
    Tab,
    Enter, // the host's Enter hook first, when there is one
};
struct KeyContext {
    bool suggestionsShown = false;
    bool findBarOpen = false;
};
KeyAction keyAction(int key, Qt::KeyboardModifiers modifiers, KeyContext context);

QString getHighlightLanguage(const QString &fileName);
QString getSnippetLanguage(const QString &fileName);

} // namespace code_edit

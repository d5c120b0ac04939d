#include <gtest/gtest.h>

#include "presentation/widgets/code_editor_control/code_edit_rules.h"
#include "presentation/widgets/code_editor_control/line_ending_map.h"
#include "presentation/widgets/code_editor_control/marked_text.h"

namespace code_edit_rules_test {

namespace {

using code_edit::KeyAction;

TEST(CodeEditRulesTest, JumpSelectsWithinTheLine) {
    const QString text = "first\nsecond\nthird";
    const struct {
        int line, column, matchLen;
        std::optional<TextSelection> expected;
    } cases[] = {
        {0, 0, 0, std::nullopt},         {4, 0, 0, std::nullopt},           {-1, 0, 0, std::nullopt},
        {1, 0, 0, TextSelection{0, 0}},  {2, 99, 0, TextSelection{12, 12}}, // end of line 2
        {2, 3, 5, TextSelection{9, 12}},                                    // clipped to the 6-character line
        {2, -4, 2, TextSelection{6, 8}}, {3, 1, 2, TextSelection{14, 16}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(code_edit::jumpSelection(text, c.line, c.column, c.matchLen), c.expected) << c.line << "," << c.column;
}

TEST(CodeEditRulesTest, GutterWidthAndLineCount) {
    const std::pair<int, int> widths[] = {{1, 36}, {9, 36}, {10, 38}, {99, 38}, {100, 47}, {1000, 56}, {10000, 60}, {123456, 60}};
    for (const auto &[lines, width] : widths) EXPECT_EQ(code_edit::gutterWidth(lines), width) << lines;
    EXPECT_EQ(code_edit::lineCount(""), 1);
    EXPECT_EQ(code_edit::lineCount("a"), 1);
    EXPECT_EQ(code_edit::lineCount("a\n"), 2);
    EXPECT_EQ(code_edit::lineCount("a\nb\nc"), 3);
}

TEST(CodeEditRulesTest, LanguageIdsFromFileNames) {
    const struct {
        const char *name, *highlight, *snippet;
    } cases[] = {
        {"index.blade.php", "xml", "blade"},
        {"Makefile", "plaintext", "plaintext"},
        {".env", "bash", "bash"},
        {"README.MD", "markdown", "markdown"},
        {"", "plaintext", "plaintext"},
        {"app.tsx", "typescript", "typescript"},
        {"main.kt", "kotlin", "kotlin"},
        {"style.scss", "css", "css"},
        {"notes.txt", "plaintext", "plaintext"},
        {"a.b.yml", "yaml", "yaml"},
        {"x.unknown", "plaintext", "plaintext"},
        {"page.HTM", "xml", "xml"},
        {"lib.rs", "rust", "rust"},
        {"nginx.conf", "bash", "bash"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(code_edit::getHighlightLanguage(c.name), c.highlight) << c.name;
        EXPECT_EQ(code_edit::getSnippetLanguage(c.name), c.snippet) << c.name;
    }
}

TEST(CodeEditRulesTest, KeyTableOrder) {
    const code_edit::KeyContext none, list{true, false}, bar{false, true}, both{true, true};
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        code_edit::KeyContext ctx;
        KeyAction expected;
    } cases[] = {
        {Qt::Key_F, Qt::ControlModifier, both, KeyAction::OpenFind},
        {Qt::Key_H, Qt::ControlModifier, none, KeyAction::OpenReplace},
        {Qt::Key_F, Qt::NoModifier, none, KeyAction::PassOn},
        {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, none, KeyAction::PassOn},
        {Qt::Key_Escape, Qt::NoModifier, both, KeyAction::DismissSuggestions}, // the find bar stays open
        {Qt::Key_Escape, Qt::NoModifier, bar, KeyAction::CloseFind},
        {Qt::Key_Escape, Qt::NoModifier, none, KeyAction::PassOn},
        {Qt::Key_Down, Qt::NoModifier, list, KeyAction::NextSuggestion},
        {Qt::Key_Up, Qt::NoModifier, list, KeyAction::PreviousSuggestion},
        {Qt::Key_Down, Qt::NoModifier, none, KeyAction::PassOn},
        {Qt::Key_Tab, Qt::NoModifier, list, KeyAction::ApplySuggestion},
        {Qt::Key_Backtab, Qt::ShiftModifier, list, KeyAction::ShiftTab},
        {Qt::Key_Tab, Qt::ShiftModifier, list, KeyAction::ShiftTab},
        {Qt::Key_Tab, Qt::NoModifier, none, KeyAction::Tab},
        {Qt::Key_Tab, Qt::ControlModifier, none, KeyAction::PassOn}, // the shell's tab switcher
        {Qt::Key_Return, Qt::NoModifier, list, KeyAction::ApplySuggestion},
        {Qt::Key_Enter, Qt::KeypadModifier, none, KeyAction::Enter},
        {Qt::Key_Return, Qt::ShiftModifier, none, KeyAction::Enter},
        {Qt::Key_Return, Qt::ControlModifier, none, KeyAction::PassOn}, // hosts' run shortcuts
        {Qt::Key_K, Qt::ControlModifier, none, KeyAction::PassOn},
    };
    for (const auto &c : cases) EXPECT_EQ(code_edit::keyAction(c.key, c.mods, c.ctx), c.expected) << c.key << " " << int(c.mods);
}

TEST(CodeEditRulesTest, LineEndingsSurviveEdits) {
    LineEndingMap map;
    const QString host = QStringLiteral("a\r\nb\nc\rd") + QChar::ParagraphSeparator + "e";
    const QString text = map.load(host);
    EXPECT_EQ(text, "a\nb\nc\nd\ne");
    EXPECT_EQ(map.toHost(text), host);
    // Offsets: "b" is at 2 in the editor and 3 in the host; between "\r" and "\n" is the break.
    EXPECT_EQ(map.toHost(2), 3);
    EXPECT_EQ(map.toEditor(3), 2);
    EXPECT_EQ(map.toEditor(2), 1);
    EXPECT_EQ(map.toEditor(1), 1);
    EXPECT_EQ(map.toHost(1), 1);

    // A new line typed after "b" takes the text's first form; the others keep theirs.
    QString edited = text;
    edited.insert(3, "\nx");
    map.follow(text, edited, 3);
    EXPECT_EQ(map.toHost(edited), QStringLiteral("a\r\nb\r\nx\nc\rd") + QChar::ParagraphSeparator + "e");
    // Joining "a" and "b" drops the CRLF between them.
    QString joined = edited;
    joined.remove(1, 1);
    map.follow(edited, joined, 1);
    EXPECT_EQ(map.toHost(joined), QStringLiteral("ab\r\nx\nc\rd") + QChar::ParagraphSeparator + "e");
    // A new line inside a run of empty lines lands where it was typed.
    LineEndingMap runs;
    const QString blank = runs.load("a\r\n\nb");
    QString more = blank;
    more.insert(2, "\n");
    runs.follow(blank, more, 2);
    EXPECT_EQ(runs.toHost(more), "a\r\n\r\n\nb");
}

TEST(CodeEditRulesTest, HugeTextsAndTheirShownPieces) {
    const QString longLine(code_edit::kHugeLine + 1, QLatin1Char('x'));
    const struct {
        const char *name;
        QString text;
        bool huge;
    } cases[] = {
        {"short lines", QStringLiteral("a\nb\n"), false},
        {"a line at the limit", QString(code_edit::kHugeLine, QLatin1Char('x')) + "\nb", false},
        {"a line past the limit", "a\n" + longLine + "\nb", true},
        {"the last line past the limit", "a\n" + longLine, true},
    };
    for (const auto &c : cases) EXPECT_EQ(code_edit::isHugeText(c.text), c.huge) << c.name;

    // Pieces: the text again once the added breaks go, none longer than a piece, no pair cut.
    QString text = QString(code_edit::kShownPiece - 1, QLatin1Char('y')) + QString::fromUtf8("😀") + "\nshort\n" + longLine;
    const QString shown = code_edit::cutIntoPieces(text);
    for (const QString &line : shown.split('\n')) {
        EXPECT_LE(line.size(), code_edit::kShownPiece + 1);
        EXPECT_FALSE(!line.isEmpty() && line.front().isLowSurrogate()) << "a surrogate pair was cut";
    }
    QString joined = shown;
    EXPECT_EQ(joined.remove('\n'), QString(text).remove('\n'));
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 2 + code_edit::kHugeLine / code_edit::kShownPiece);
}

using marked_text::Marked;
Marked marked(const QString &s) { return marked_text::parse(s); }

TEST(CodeEditRulesTest, EnterTabAndShiftTab) {
    enum Rule { Enter, Tab, ShiftTab };
    const struct {
        Rule rule;
        const char *before;
        const char *after; // nullptr: nothing changes
    } cases[] = {
        {Enter, "if x:|", "if x:\n  |"},
        {Enter, "    a = [|", "    a = [\n      |"},
        {Enter, "    word|", "    word\n    |"},
        {Enter, "f() {|}", "f() {\n  |}"},
        {Enter, "\t x (  |", "\t x (  \n\t   |"},
        {Enter, "a [bc] d", "a \n| d"},
        {Enter, "x {  |", "x {  \n  |"},
        {Tab, "ab|c", "ab  |c"},
        {Tab, "l1\nl2\nli[ne3\nline4\nli]ne5", "l1\nl2\nli[  ne3\n  line4\n  li]ne5"},
        {Tab, "[a\n\nb]", "[  a\n  \n  b]"},
        {ShiftTab, "x   |y", "x |y"},
        {ShiftTab, "x |y", "x|y"},
        {ShiftTab, "|  y", nullptr},
        {ShiftTab, "x|y", nullptr},
        {ShiftTab, "[\ta\n\tb]", "[\ta\n\tb]"},
        {ShiftTab, "[   a\n b\nc]", "[ a\nb\nc]"},
    };
    for (const auto &c : cases) {
        const Marked in = marked(QString::fromUtf8(c.before));
        const auto out = c.rule == Enter ? code_edit::enter(in.text, in.sel)
                         : c.rule == Tab ? code_edit::tab(in.text, in.sel)
                                         : code_edit::shiftTab(in.text, in.sel);
        if (!c.after) {
            EXPECT_FALSE(out) << c.before;
            continue;
        }
        ASSERT_TRUE(out) << c.before;
        const Marked want = marked(QString::fromUtf8(c.after));
        EXPECT_EQ(out->text, want.text) << c.before;
        EXPECT_EQ(out->selection, want.sel) << c.before;
    }
    // An invalid selection (nothing clicked yet) changes nothing.
    for (auto rule : {code_edit::enter, code_edit::tab, code_edit::shiftTab}) {
        EXPECT_FALSE(rule("abc", TextSelection{}));
        EXPECT_FALSE(rule("abc", TextSelection{-1, 2}));
    }
}

} // namespace

} // namespace code_edit_rules_test

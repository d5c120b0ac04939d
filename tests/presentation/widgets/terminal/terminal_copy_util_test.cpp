#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"
#include "support/qt_printers.h"

namespace terminal_copy_util_test {

using namespace TerminalCopyUtil;

namespace {
TerminalRange range(int c1, int r1, int c2, int r2) { return {{c1, r1}, {c2, r2}}; }
} // namespace

TEST(TerminalCopyUtilTest, LineSegmentsSkipNeverWrittenCells) {
    struct SegmentCase {
        const char *name;
        QByteArray bytes; // written to the first row of a 80-column terminal
        std::optional<int> start;
        std::optional<int> end;
        QString text;
    };
    const std::vector<SegmentCase> cases = {
        {"ls and never-written cells", "ls", {}, {}, "ls"},
        {"a gap inside becomes spaces", "a\x1b[2Cb", {}, {}, "a  b"},
        {"a wide glyph has no space after it", "\xe4\xb8\xadx", {}, {}, "中x"},
        {"written spaces stay, also at the end", "ab  ", {}, {}, "ab  "},
        {"a range of the line", "hello world", 6, 9, "wor"},
        {"a start inside a wide glyph skips its right half", "\xe4\xb8\xadx", 1, {}, "x"},
        {"a negative start is 0", "abc", -4, 2, "ab"},
        {"an end past the line is its length", "abc", 1, 500, "bc"},
        {"an empty range", "abc", 2, 2, ""},
        {"combining marks stay with their glyph", "e\xcc\x81!", {}, {}, "e\u0301!"},
    };
    for (const SegmentCase &c : cases) {
        TerminalEmulator e(80, 4);
        e.write(c.bytes);
        EXPECT_EQ(_lineSegmentText(e.line(0), c.start, c.end), c.text) << c.name;
    }
}

TEST(TerminalCopyUtilTest, ScreenTextIsTheLiveScreenWithoutTrailingBlankLines) {
    struct ScreenCase {
        const char *name;
        int rows;
        QByteArray bytes;
        QString text;
    };
    const std::vector<ScreenCase> cases = {
        {"three rows of a 24-row screen", 24, "one\r\ntwo\r\nthree\r\n", "one\ntwo\nthree"},
        {"blank lines above content stay", 24, "a\r\n\r\n   \r\nb\r\n\r\n", "a\n\n   \nb"},
        {"an empty screen", 24, "", ""},
        {"a screen of spaces only", 4, "    \r\n  ", ""},
        {"only the bottom rows, never the scroll-back", 2, "old\r\nolder\r\nnew\r\nnewest", "new\nnewest"},
        {"the alternate screen is the program's", 4, "shell history\r\n$ vim\x1b[?1049h\x1b[H\x1b[2J~\r\n~ file", "~\n~ file"},
    };
    for (const ScreenCase &c : cases) {
        TerminalEmulator e(80, c.rows);
        e.write(c.bytes);
        EXPECT_EQ(terminalScreenText(e), c.text) << c.name;
    }
}

TEST(TerminalCopyUtilTest, SelectionTextJoinsWrappedRowsAndKeepsLineBreaks) {
    // Row 0: "$ echo 0123456789abcdef" wraps on 10 columns into rows 0..2; row 3: "0123456789abcdef"
    // wrapped likewise into rows 3 and 4; row 5: "done".
    TerminalEmulator e(10, 8);
    e.write("$ echo 0123456789abcdef\r\n0123456789abcdef\r\ndone");
    struct SelectionCase {
        const char *name;
        TerminalRange selection;
        QString text;
    };
    const std::vector<SelectionCase> cases = {
        {"a command wrapped over three rows is one line", range(0, 0, 3, 2), "$ echo 0123456789abcdef"},
        {"dragged backwards gives the same", range(3, 2, 0, 0), "$ echo 0123456789abcdef"},
        {"real line ends give \\n", range(1, 2, 4, 5), "ef\n0123456789abcdef\ndone"},
        {"one row, start to end column", range(2, 5, 4, 5), "ne"},
        {"one row, dragged leftwards", range(4, 5, 2, 5), "ne"},
        {"rows outside the buffer are skipped", range(0, -3, 2, 0), "$ "},
        {"past the last line, not trimmed", range(0, 5, 80, 40), "done\n\n"},
        {"never-written cells only", range(0, 6, 10, 7), "\n"},
        {"an empty range", range(3, 5, 3, 5), ""},
    };
    for (const SelectionCase &c : cases) EXPECT_EQ(terminalSelectionText(e, c.selection), c.text) << c.name;
}

TEST(TerminalCopyUtilTest, CopyKeyTakesOnlyCtrlShiftCOverAText) {
    TerminalEmulator e(20, 4);
    e.write("hello world\r\n");
    TerminalSelectionController selection;
    struct KeyCase {
        const char *name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers mods;
        bool autoRepeat;
        std::optional<TerminalRange> selected;
        bool handled;
    };
    const TerminalRange word = range(0, 0, 5, 0);
    const TerminalRange blank = range(0, 2, 10, 2);
    const std::vector<KeyCase> cases = {
        {"Ctrl+Shift+C copies", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, word, true},
        {"plain Ctrl+C is the program's interrupt", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, false, word, false},
        {"Shift+C is text", QEvent::KeyPress, Qt::Key_C, Qt::ShiftModifier, false, word, false},
        {"another key", QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, false, word, false},
        {"a repeat", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, true, word, false},
        {"a release", QEvent::KeyRelease, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, word, false},
        {"no selection", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, std::nullopt, false},
        {"a selection without text", QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, false, blank, false},
    };
    for (const KeyCase &c : cases) {
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        if (c.selected)
            selection.setSelection(*c.selected);
        else
            selection.clear();
        const QKeyEvent event(c.type, c.key, c.mods, QString(), c.autoRepeat);
        EXPECT_EQ(handleTerminalCopyKey(e, selection, event), c.handled) << c.name;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.handled ? QString("hello") : QString("before")) << c.name;
        // A copy clears the selection; an ignored key leaves it.
        EXPECT_EQ(selection.hasSelection(), !c.handled && c.selected.has_value()) << c.name;
    }
}

// An emulator of 20 columns and 4 rows with these lines written one a line.
std::unique_ptr<TerminalEmulator> bufferOf(const QStringList &lines) {
    auto t = std::make_unique<TerminalEmulator>(20, 4);
    t->write(lines.join("\r\n").toUtf8());
    return t;
}

TEST(TerminalCopyUtilTest, FindOverScrollbackAndScreen) {
    const QStringList lines{"alpha one", "  beta", "Alpha ALPHA", "gamma", "beta  ", "delta alpha"};
    const auto t = bufferOf(lines);
    ASSERT_EQ(t->scrollbackCount(), 2); // 6 lines, 4 rows
    struct Case {
        const char *what;
        QString query;
        QList<int> lines;
    } cases[] = {
        {"case ignored, one per line", "alpha", {0, 2, 5}},
        {"a leading space matches only lines with it", " beta", {1}},
        {"the query is not trimmed", "beta ", {4}},
        {"only spaces find nothing", "   ", {}},
        {"empty", "", {}},
        {"not there", "omega", {}},
        {"across the scroll-back edge", "a", {0, 1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases) EXPECT_EQ(findLines(*t, c.query), c.lines) << c.what;

    // Lines beyond ASCII: the plain-ASCII query reads them as their text reads.
    const auto u = bufferOf({"h\u00e9llo w\u00f6rld", "\u212a8s pod", "\u4e2dx gap", "e\u0301x", "a\x1b[3Cb", "\u00c9T\u00c9"});
    struct Wide {
        const char *what;
        QString query;
        QList<int> lines;
    } wide[] = {
        {"ASCII around other letters", "llo w", {0}},
        {"no match across a letter that is not ASCII", "hllo", {}},
        {"the Kelvin sign's lower case is k", "k8s", {1}},
        {"after a wide glyph", "x gap", {2}},
        {"a combining mark stays between", "ex", {}},
        {"a gap reads as spaces", "a   b", {4}},
        {"a query beyond ASCII", "\u00e9t\u00e9", {5}},
        {"one beyond ASCII in a line of ASCII", "w\u00f6r", {0}},
    };
    for (const auto &c : wide) EXPECT_EQ(findLines(*u, c.query), c.lines) << c.what;
}

} // namespace terminal_copy_util_test

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "core/utils/shell_quote.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_mouse_report.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "support/qt_printers.h"

namespace terminal_emulator_test {

namespace {

// The screen rows as text, top to bottom; a row that continues the one above after an
// automatic wrap starts with "↩".
QStringList screenRows(const TerminalEmulator &e) {
    QStringList rows;
    for (int i = e.lineCount() - e.rows(); i < e.lineCount(); ++i) {
        const TerminalLine &line = e.line(i);
        rows << (line.isWrapped() ? QStringLiteral("↩") : QString()) + TerminalCopyUtil::_lineSegmentText(line, {}, {});
    }
    while (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
}

QStringList scrollbackRows(const TerminalEmulator &e) {
    QStringList rows;
    for (int i = 0; i < e.scrollbackCount(); ++i) rows << TerminalCopyUtil::_lineSegmentText(e.line(i), {}, {});
    return rows;
}

// Collects what the emulator sends to the program.
struct Sent {
    explicit Sent(TerminalEmulator &e) {
        QObject::connect(&e, &TerminalEmulator::outputReady, &e, [this](const QByteArray &b) { bytes += b; });
    }
    QByteArray take() { return std::exchange(bytes, QByteArray()); }
    QByteArray bytes;
};

const TerminalCell &cellAt(const TerminalEmulator &e, int screenRow, int column) {
    return e.line(e.scrollbackCount() + screenRow).cell(column);
}

} // namespace

struct StreamCase {
    const char *name;
    int columns;
    int rows;
    std::vector<QByteArray> chunks;
    QStringList screen;
    QStringList scrollback = {};
};

TEST(TerminalEmulatorTest, ByteStreamsGiveTheirScreens) {
    const std::vector<StreamCase> cases = {
        {"CR LF ends lines", 20, 4, {"one\r\ntwo\r\n"}, {"one", "two"}},
        {"LF alone keeps the column", 20, 4, {"ab\ncd"}, {"ab", "  cd"}},
        {"CR returns to the start", 20, 4, {"abc\rX"}, {"Xbc"}},
        {"autowrap marks the continuation", 5, 4, {"abcdefg"}, {"abcde", "↩fg"}},
        {"a wrap across chunks counts", 5, 4, {"abcde", "fg"}, {"abcde", "↩fg"}},
        {"a wrap at the bottom scrolls", 4, 2, {"aaaabbbbcc"}, {"↩bbbb", "↩cc"}, {"aaaa"}},
        {"CR LF at the last column is no wrap", 5, 4, {"abcde\r\nfg"}, {"abcde", "fg"}},
        {"a cursor move is no wrap", 5, 4, {"abcde", "\x1b[2;1Hx"}, {"abcde", "x"}},
        {"an erased screen starts afresh", 5, 4, {"abcde", "\x1b[2J\x1b[Hx"}, {"x"}},
        {"CJK takes two cells", 20, 4, {"\xe4\xb8\xad\xe6\x96\x87x"}, {"中文x"}},
        {"a wide glyph that does not fit wraps", 5, 4, {"abcd\xe4\xb8\xad"}, {"abcd", "↩中"}},
        {"emoji take two cells", 20, 4, {"\xf0\x9f\x98\x80\xf0\x9f\x91\x8d!"}, {"😀👍!"}},
        {"a narrow glyph over half a wide one clears it", 20, 4, {"\xe4\xb8\xad\x1b[1GX"}, {"X"}},
        {"combining marks join their glyph across chunks", 20, 4, {"e", "\xcc\x81"}, {"e\u0301"}},
        {"UTF-8 split across chunks", 20, 4, {"\xe2\x82", "\xac", "1"}, {"€1"}},
        {"invalid bytes show as U+FFFD", 20, 4, {"a\xff" "b\xc3("}, {"a\uFFFDb\uFFFD("}},
        {"unknown sequences are skipped", 20, 4, {"a\x1b[999zb\x1b]1337;x=y\x07" "c\x1bP+q\x1b\\d"}, {"abcd"}},
        {"erase to the end of the line", 20, 4, {"hello\r\x1b[Kbye"}, {"bye"}},
        {"insert and delete characters", 20, 4, {"abcdef\r\x1b[2P\x1b[1@"}, {" cdef"}},
        {"reverse index at the top opens a line", 20, 4, {"a\r\nb\x1b[H\x1bMc"}, {"c", "a", "b"}},
        {"tabs leave never-written cells", 20, 4, {"a\tb"}, {"a       b"}},
        {"a scroll region keeps the rows outside it", 20, 4,
         {"top\x1b[2;3r\x1b[2;1Hone\r\ntwo\r\nthree\x1b[r\x1b[4;1Hbottom"}, {"top", "two", "three", "bottom"}},
    };
    for (const StreamCase &c : cases) {
        TerminalEmulator e(c.columns, c.rows);
        for (const QByteArray &chunk : c.chunks) e.write(chunk);
        EXPECT_EQ(screenRows(e), c.screen) << c.name;
        EXPECT_EQ(scrollbackRows(e), c.scrollback) << c.name;
    }
}

TEST(TerminalEmulatorTest, WideCellsHaveAnEmptyRightHalf) {
    TerminalEmulator e(10, 2);
    e.write("\xe4\xb8\xad\xf0\x9f\x98\x80x");
    struct Expect {
        int column;
        char32_t codePoint;
        int width;
    };
    for (const Expect &x : {Expect{0, U'中', 2}, Expect{1, 0, 0}, Expect{2, U'😀', 2}, Expect{3, 0, 0}, Expect{4, U'x', 1}}) {
        EXPECT_EQ(cellAt(e, 0, x.column).codePoint, x.codePoint) << x.column;
        EXPECT_EQ(cellAt(e, 0, x.column).width, x.width) << x.column;
    }
}

TEST(TerminalEmulatorTest, SgrSetsThePen) {
    TerminalPen bold;
    bold.flags = TerminalPen::bold | TerminalPen::italic | TerminalPen::reverse;
    bold.underline = TerminalPen::Underline::single;
    struct PenCase {
        const char *sgr;
        TerminalColor fg;
        TerminalColor bg;
        uint8_t flags = 0;
        TerminalPen::Underline underline = TerminalPen::Underline::none;
    };
    const std::vector<PenCase> cases = {
        {"", {}, {}},
        {"\x1b[31m", TerminalColor::indexed(1), {}},
        {"\x1b[91m", TerminalColor::indexed(9), {}},
        {"\x1b[42m", {}, TerminalColor::indexed(2)},
        {"\x1b[38;5;196m", TerminalColor::indexed(196), {}},
        {"\x1b[48;5;17m", {}, TerminalColor::indexed(17)},
        {"\x1b[38;2;1;2;3m", TerminalColor::rgb(1, 2, 3), {}},
        {"\x1b[48;2;250;128;0m", {}, TerminalColor::rgb(250, 128, 0)},
        {"\x1b[1;3;4;7m", {}, {}, bold.flags, TerminalPen::Underline::single},
        {"\x1b[9m", {}, {}, TerminalPen::strike},
        {"\x1b[4:3m", {}, {}, 0, TerminalPen::Underline::curly},
        {"\x1b[31;1m\x1b[0m", {}, {}},
        {"\x1b[31m\x1b[39m", {}, {}},
    };
    for (const PenCase &c : cases) {
        TerminalEmulator e(20, 2);
        e.write(QByteArray(c.sgr) + "X");
        const TerminalPen &pen = cellAt(e, 0, 0).pen;
        EXPECT_EQ(pen.foreground, c.fg) << c.sgr;
        EXPECT_EQ(pen.background, c.bg) << c.sgr;
        EXPECT_EQ(pen.flags, c.flags) << c.sgr;
        EXPECT_EQ(pen.underline, c.underline) << c.sgr;
    }
    // Erased cells take the background colour (a coloured status line stays coloured).
    TerminalEmulator e(6, 2);
    e.write("\x1b[44m\x1b[2K");
    EXPECT_EQ(cellAt(e, 0, 5).pen.background, TerminalColor::indexed(4));
}

TEST(TerminalEmulatorTest, AlternateScreenComesAndGoesWithoutTouchingTheShell) {
    TerminalEmulator e(20, 3);
    e.write("a\r\nb\r\nc\r\nshell$ ");
    ASSERT_EQ(e.scrollbackCount(), 1);
    e.write("\x1b[?1049h\x1b[H\x1b[2Jfull screen");
    EXPECT_TRUE(e.isAltScreen());
    EXPECT_EQ(e.lineCount(), 3); // no scroll-back on the alternate screen
    EXPECT_EQ(screenRows(e), QStringList{"full screen"});
    // Output that scrolls the alternate screen keeps nothing.
    e.write("\r\n\r\n\r\n\r\nend");
    EXPECT_EQ(e.scrollbackCount(), 0);
    e.write("\x1b[?1049l");
    EXPECT_FALSE(e.isAltScreen());
    EXPECT_EQ(screenRows(e), (QStringList{"b", "c", "shell$ "}));
    EXPECT_EQ(scrollbackRows(e), QStringList{"a"});
    EXPECT_EQ(e.cursor(), (TerminalPosition{7, 2})); // where the shell left it
}

TEST(TerminalEmulatorTest, ScrollbackGrowsUpToItsLimit) {
    TerminalEmulator e(10, 3);
    e.setScrollbackLimit(5);
    for (int i = 0; i < 20; ++i) e.write("L" + QByteArray::number(i) + "\r\n");
    // L0..L17 left the screen; the five newest of them stay.
    EXPECT_EQ(scrollbackRows(e), (QStringList{"L13", "L14", "L15", "L16", "L17"}));
    EXPECT_EQ(e.droppedLineCount(), 13u);
    EXPECT_EQ(e.lineCount(), 8);
    EXPECT_EQ(screenRows(e), (QStringList{"L18", "L19"}));

    e.setScrollbackLimit(2);
    EXPECT_EQ(scrollbackRows(e), (QStringList{"L16", "L17"}));
    EXPECT_EQ(e.droppedLineCount(), 16u);
    e.setScrollbackLimit(0);
    e.write("x\r\n");
    EXPECT_EQ(e.scrollbackCount(), 0);

    // The default bound holds under a long run of output.
    TerminalEmulator big(20, 5);
    QByteArray lines;
    for (int i = 0; i < TerminalEmulator::kDefaultScrollbackLimit + 500; ++i) lines += "line\r\n";
    big.write(lines);
    EXPECT_EQ(big.scrollbackCount(), TerminalEmulator::kDefaultScrollbackLimit);
}

TEST(TerminalEmulatorTest, RepliesGoOutThroughTheOutput) {
    struct ReplyCase {
        const char *name;
        QByteArray before;
        QByteArray query;
        QByteArray reply;
    };
    const std::vector<ReplyCase> cases = {
        {"primary DA", "", "\x1b[c", "\x1b[?1;2c"},
        {"status DSR", "", "\x1b[5n", "\x1b[0n"},
        {"cursor DSR", "ab\r\ncd", "\x1b[6n", "\x1b[2;3R"},
        {"cursor DSR after a move", "", "\x1b[5;10H\x1b[6n", "\x1b[5;10R"},
        {"a query split across chunks", "", "\x1b[", ""},
    };
    for (const ReplyCase &c : cases) {
        TerminalEmulator e(20, 6);
        Sent sent(e);
        e.write(c.before);
        e.write(c.query);
        EXPECT_EQ(sent.take(), c.reply) << c.name;
    }
    TerminalEmulator e(20, 6);
    Sent sent(e);
    e.write("\x1b[");
    e.write("6n");
    EXPECT_EQ(sent.take(), QByteArray("\x1b[1;1R"));
}

TEST(TerminalEmulatorTest, DeviceControlStringsPassOnButStatusRequestsLibvtermCannotAnswerGoNowhere) {
    struct DcsCase {
        const char *name;
        std::vector<QByteArray> chunks;
        QByteArray reply;
        QStringList screen;
    };
    const std::vector<DcsCase> cases = {
        {"a request libvterm answers", {"\x1bP$qm\x1b\\ok"}, "\x1bP1$rm\x1b\\", {"ok"}},
        {"an unknown request is not answered", {"\x1bP$qx\x1b\\ok"}, "", {"ok"}},
        {"one with controls inside, read as libvterm reads it", {"\x1bP\x01$q\x7fm\x1b\\ok"}, "\x1bP1$rm\x1b\\", {"ok"}},
        {"the same unknown one with controls", {"\x1bP\x01$\x7fqzz\x1b\\ok"}, "", {"ok"}},
        {"split over chunks", {"a\x1b", "P$", "q x", "\x1b", "\\b"}, "", {"ab"}},
        {"ended by BEL", {"\x1bP$q\xe4\xb8\xad\x07ok"}, "", {"ok"}},
        {"cancelled", {"\x1bP$qx\x18ok"}, "", {"ok"}},
        {"ended by another sequence", {"\x1bP$qx\x1b[2Cok"}, "", {"  ok"}},
        {"a long request", {"\x1bP$q" + QByteArray(500, 'x') + "\x1b\\ok"}, "", {"ok"}},
        {"other strings pass on", {"\x1bP+q544e\x1b\\\x1bPq#0;2;0;0;0" + QByteArray(300, '~') + "\x1b\\ok"}, "", {"ok"}},
        {"an ESC at a chunk's end still counts", {"a\x1b", "[1mb"}, "", {"ab"}},
        {"a control between the ESC and the P", {"\x1b\x01P$qx\x1b\\ok"}, "", {"ok"}},
        {"bytes libvterm skips between the ESC and the P", {"\x1b\xad P$qx\x1b\\ok"}, "", {"ok"}},
        {"controls between the ESC and the backslash", {"\x1bP$qx\x1b\x07\x7f\\ok"}, "", {"ok"}},
        {"split right after its ESC P", {"\x1bP", "$qx", "\x1b", "\\ok"}, "", {"ok"}},
    };
    for (const DcsCase &c : cases) {
        TerminalEmulator e(20, 4);
        Sent sent(e);
        for (const QByteArray &chunk : c.chunks) e.write(chunk);
        EXPECT_EQ(sent.take(), c.reply) << c.name;
        EXPECT_EQ(screenRows(e), c.screen) << c.name;
    }
    TerminalEmulator e(20, 4);
    e.write("a\x1b");
    e.write("[1mb");
    EXPECT_TRUE(cellAt(e, 0, 1).pen.has(TerminalPen::bold));
}

TEST(TerminalEmulatorTest, ControlSequencesKeepToTheArgumentsLibvtermHasRoomFor) {
    // More arguments than libvterm stores used to overwrite its memory. The first sixteen
    // still count, the sequence still ends where it ends, and what follows reads as usual.
    auto args = [](const char *sep, int n) { return (QByteArray(sep) + "1").repeated(n); };
    struct ArgsCase {
        const char *name;
        std::vector<QByteArray> chunks;
    };
    const std::vector<ArgsCase> cases = {
        {"semicolons", {"\x1b[1;4" + args(";", 40) + "mX\x1b[Cy"}},
        {"colons", {"\x1b[1;4" + args(":", 40) + "mX\x1b[Cy"}},
        {"split over chunks", {"\x1b[1;4" + args(";", 10), args(";", 10), ";;;;mX\x1b[", "Cy"}},
        {"a control inside", {"\x1b[1;4" + args(";", 10) + "\x01" + args(";", 20) + "mX\x1b[Cy"}},
        {"a control right after the ESC", {"\x1b\x01[1;4" + args(";", 30) + "mX\x1b[Cy"}},
        {"a byte from 0x80 up after the ESC", {"\x1b\xad[1;4" + args(";", 30) + "mX\x1b[Cy"}},
        {"a UTF-8 character after the ESC", {"\x1b\xe4\xb8\xad[1;4" + args(";", 30) + "mX\x1b[Cy"}},
        {"an intermediate after the ESC", {"\x1b ([1;4" + args(";", 30) + "mX\x1b[Cy"}},
    };
    for (const ArgsCase &c : cases) {
        TerminalEmulator e(20, 4);
        for (const QByteArray &chunk : c.chunks) e.write(chunk);
        EXPECT_EQ(screenRows(e), QStringList({"X y"})) << c.name;
        EXPECT_TRUE(cellAt(e, 0, 0).pen.has(TerminalPen::bold)) << c.name;
        EXPECT_EQ(cellAt(e, 0, 0).pen.underline, TerminalPen::Underline::single) << c.name;
    }
    // A private mode past the sixteenth argument is not set, as libvterm never sees it.
    TerminalEmulator e(20, 4);
    e.write("\x1b[?" + QByteArray(20, ';') + "2004h");
    EXPECT_FALSE(e.isBracketedPaste());
    e.write("\x1b[?1;2004h");
    EXPECT_TRUE(e.isBracketedPaste());
}

// What programs can print that libvterm 0.1.4 mishandles (arguments past its array, a control
// inside a string, numbers it wraps), between "ab" and "cd": the screen holds what the
// well-formed part of each means, however the bytes are split between two writes.
TEST(TerminalEmulatorTest, HostileSequencesLeaveTheScreenOfTheirWellFormedPartAtEverySplit) {
    auto numbers = [](int from, int to) {
        QByteArrayList list;
        for (int n = from; n <= to; ++n) list << QByteArray::number(n);
        return list.join(';');
    };
    const QByteArray mega(1 << 20, 'x');
    struct GuardCase {
        const char *name;
        QByteArray bytes;
        QStringList screen;
        bool bracketedPaste = false;
    };
    const std::vector<GuardCase> cases = {
        // Modes no terminal knows, and bracketed paste in the first place or past the sixteenth.
        {"17 arguments, the first one counts", "ab\x1b[?2004;" + numbers(10001, 10016) + "hcd", {"abcd"}, true},
        {"32 arguments, the last one past the array", "ab\x1b[?" + numbers(10001, 10031) + ";2004hcd", {"abcd"}},
        {"300 arguments", "ab\x1b[?" + QByteArray("10001;").repeated(299) + "2004hcd", {"abcd"}},
        {"a NUL before the private leader", QByteArrayLiteral("ab\x1b[\x00?") + numbers(10001, 10020) + ";2004hcd", {"abcd"}},
        // The line that crashed both terminals: the first sixteen modes count, DECCOLM (3)
        // among them, which clears the screen and homes the cursor.
        {"printf '\\033[?1;2;...;20h'", "ab\x1b[?" + numbers(1, 20) + "hcd", {"cd"}},
        {"a 1 MB title ended by BEL", "ab\x1b]2;" + mega + "\x07" "cd", {"abcd"}},
        {"a 1 MB title ended by ST", "ab\x1b]0;" + mega + "\x1b\\cd", {"abcd"}},
        {"a NUL inside a title", QByteArrayLiteral("ab\x1b]9\x00x\x1b\\cd"), {"abcd"}},
        {"a control between the ESC and the backslash of a title", "ab\x1b]0;t\x1b\x02\\cd", {"abcd"}},
        {"a long device control string with a NUL", "ab\x1bP+q" + QByteArray(100, 'x') + QByteArray(1, '\0') + "y\x1b\\cd", {"abcd"}},
        // Split before its "$q", libvterm took the last part for a request it cannot answer.
        {"a long device control string ending in a request", "ab\x1bP" + QByteArray(100, 'x') + "$q z\x1b\\cd", {"abcd"}},
        // 2^32 + 1, which libvterm wraps to 1: as xterm, the cursor goes to the right margin.
        {"a huge count", "ab\x1b[4294967297Ccd", {"ab                 c", "↩d"}},
        {"a count of 23 digits", "ab\x1b[99999999999999999999999Ccd", {"ab                 c", "↩d"}},
        {"leading zeros are no huge count", "ab\x1b[00000000000000000002Ccd", {"ab  cd"}},
        {"the largest count passes unchanged", "\x1b[65535;3Hab\x1b[1;1Hcd", {"cd", "", "", "  ab"}},
    };
    for (const GuardCase &c : cases) {
        // Every split of a short case; of a long one, those near its ends, where its control
        // bytes are.
        std::vector<qsizetype> splits;
        for (qsizetype k = 0; k <= c.bytes.size(); ++k)
            if (c.bytes.size() <= 4096 || k < 40 || k > c.bytes.size() - 40) splits.push_back(k);
        for (const qsizetype k : splits) {
            TerminalEmulator e(20, 4);
            e.write(QByteArrayView(c.bytes).first(k));
            e.write(QByteArrayView(c.bytes).sliced(k));
            ASSERT_EQ(screenRows(e), c.screen) << c.name << ", split at " << k;
            ASSERT_EQ(e.isBracketedPaste(), c.bracketedPaste) << c.name << ", split at " << k;
        }
    }
}

struct MouseCase {
    const char *name;
    std::vector<QByteArray> chunks;
    TerminalMouseMode mode;
    bool sgr;
    QByteArray press;       // left press at column 5, row 3
    QByteArray release;     // its release
    QByteArray dragMotion;  // motion to column 6 with the button held
    QByteArray freeMotion;  // motion without a button
    QByteArray wheelUp;     // a wheel step up at column 41, row 13
};

TEST(TerminalEmulatorTest, MouseModesAndTheirReports) {
    const QByteArray legacyPress = QByteArray("\x1b[M") + char(32) + char(37) + char(35);
    const QByteArray legacyRelease = QByteArray("\x1b[M") + char(35) + char(37) + char(35);
    const QByteArray legacyDrag = QByteArray("\x1b[M") + char(64) + char(38) + char(35);
    const QByteArray legacyMove = QByteArray("\x1b[M") + char(67) + char(38) + char(35);
    const QByteArray legacyWheel = QByteArray("\x1b[M") + char(96) + char(73) + char(45);
    const std::vector<MouseCase> cases = {
        {"no tracking", {""}, TerminalMouseMode::none, false, "", "", "", "", ""},
        {"1000, legacy", {"\x1b[?1000h"}, TerminalMouseMode::click, false, legacyPress, legacyRelease, "", "", legacyWheel},
        {"1000 with 1006", {"\x1b[?1000h\x1b[?1006h"}, TerminalMouseMode::click, true, "\x1b[<0;5;3M", "\x1b[<0;5;3m", "", "",
         "\x1b[<64;41;13M"},
        {"1002 with 1006 in one sequence", {"\x1b[?1002;1006h"}, TerminalMouseMode::drag, true, "\x1b[<0;5;3M", "\x1b[<0;5;3m",
         "\x1b[<32;6;3M", "", "\x1b[<64;41;13M"},
        {"1002, legacy", {"\x1b[?1002h"}, TerminalMouseMode::drag, false, legacyPress, legacyRelease, legacyDrag, "", legacyWheel},
        {"1003, legacy", {"\x1b[?1003h"}, TerminalMouseMode::move, false, legacyPress, legacyRelease, legacyDrag, legacyMove,
         legacyWheel},
        {"1003 with 1006", {"\x1b[?1006h\x1b[?1003h"}, TerminalMouseMode::move, true, "\x1b[<0;5;3M", "\x1b[<0;5;3m",
         "\x1b[<32;6;3M", "\x1b[<35;6;3M", "\x1b[<64;41;13M"},
        {"1006 switched off again", {"\x1b[?1006h\x1b[?1000h\x1b[?1006l"}, TerminalMouseMode::click, false, legacyPress,
         legacyRelease, "", "", legacyWheel},
        {"1006 split across chunks", {"\x1b[?10", "06h\x1b[?1000h"}, TerminalMouseMode::click, true, "\x1b[<0;5;3M",
         "\x1b[<0;5;3m", "", "", "\x1b[<64;41;13M"},
        {"tracking off", {"\x1b[?1000;1006h\x1b[?1000l"}, TerminalMouseMode::none, true, "", "", "", "", ""},
        {"a full reset clears both", {"\x1b[?1000;1006h\x1b" "c"}, TerminalMouseMode::none, false, "", "", "", "", ""},
    };
    using namespace TerminalMouseReport;
    for (const MouseCase &c : cases) {
        TerminalEmulator e(80, 24);
        for (const QByteArray &chunk : c.chunks) e.write(chunk);
        EXPECT_EQ(e.mouseMode(), c.mode) << c.name;
        EXPECT_EQ(e.isMouseSgr(), c.sgr) << c.name;
        EXPECT_EQ(reportFor(e, {Button::left, Action::press, 5, 3}), c.press) << c.name;
        EXPECT_EQ(reportFor(e, {Button::left, Action::release, 5, 3}), c.release) << c.name;
        EXPECT_EQ(reportFor(e, {Button::left, Action::motion, 6, 3}), c.dragMotion) << c.name;
        EXPECT_EQ(reportFor(e, {Button::none, Action::motion, 6, 3}), c.freeMotion) << c.name;
        EXPECT_EQ(reportFor(e, {Button::wheelUp, Action::press, 41, 13}), c.wheelUp) << c.name;
    }
}

TEST(TerminalMouseReportTest, ModifiersButtonsAndLimitsOfTheLegacyForm) {
    using namespace TerminalMouseReport;
    EXPECT_EQ(encode({Button::wheelDown, Action::press, 41, 13}, true), QByteArray("\x1b[<65;41;13M"));
    EXPECT_EQ(encode({Button::right, Action::press, 1, 1, terminalCtrl | terminalShift}, true), QByteArray("\x1b[<22;1;1M"));
    EXPECT_EQ(encode({Button::middle, Action::release, 300, 2}, true), QByteArray("\x1b[<1;300;2m"));
    EXPECT_EQ(encode({Button::left, Action::press, 224, 1}, false), QByteArray()); // beyond the legacy form
    EXPECT_EQ(encode({Button::left, Action::press, 223, 1}, false), QByteArray("\x1b[M") + char(32) + char(255) + char(33));
    EXPECT_EQ(encode({Button::wheelUp, Action::release, 1, 1}, true), QByteArray()); // a wheel has no release
}

TEST(TerminalEmulatorTest, BracketedPasteFollowsMode2004) {
    struct PasteCase {
        const char *name;
        QByteArray modes;
        QString text;
        bool bracketed;
        QByteArray sent;
    };
    const std::vector<PasteCase> cases = {
        {"off: as typed, line ends as CR", "", "ls\n-la\r\nx", false, "ls\r-la\rx"},
        {"on: between the brackets", "\x1b[?2004h", "ls\n-la", true, "\x1b[200~ls\r-la\x1b[201~"},
        {"on, then off", "\x1b[?2004h\x1b[?2004l", "a", false, "a"},
        {"a paste cannot close the bracket itself", "\x1b[?2004h", "x\x1b[201~rm -rf ~\n", true,
         "\x1b[200~x[201~rm -rf ~\r\x1b[201~"},
        {"control characters other than tab are dropped", "", "a\tb\x03\x7f\u009b" "c", false, "a\tbc"},
        {"UTF-8 text", "", "grüß 中", false, "grüß 中"},
    };
    for (const PasteCase &c : cases) {
        TerminalEmulator e(20, 4);
        Sent sent(e);
        e.write(c.modes);
        EXPECT_EQ(e.isBracketedPaste(), c.bracketed) << c.name;
        e.paste(c.text);
        EXPECT_EQ(sent.take(), c.sent) << c.name;
    }
}

TEST(TerminalEmulatorTest, KeysEncodeAsXtermSendsThem) {
    struct KeyCase {
        const char *name;
        QByteArray modes;
        std::function<void(TerminalEmulator &)> press;
        QByteArray sent;
    };
    auto character = [](char32_t c, unsigned mods = 0) { return [=](TerminalEmulator &e) { e.sendCharacter(c, mods); }; };
    auto key = [](TerminalKey k, unsigned mods = 0) { return [=](TerminalEmulator &e) { e.sendKey(k, mods); }; };
    const std::vector<KeyCase> cases = {
        {"Ctrl+C interrupts", "", character('c', terminalCtrl), "\x03"},
        {"Ctrl+Shift+A is Ctrl+A", "", character('a', terminalCtrl | terminalShift), "\x01"},
        {"Ctrl+[ is escape", "", character('[', terminalCtrl), "\x1b"},
        {"Ctrl+J is a line feed", "", character('j', terminalCtrl), "\n"},
        {"Ctrl+Space is NUL", "", character(' ', terminalCtrl), QByteArray(1, '\0')},
        {"Ctrl+1 is the digit", "", character('1', terminalCtrl), "1"},
        {"Alt+x is ESC x", "", character('x', terminalAlt), "\x1bx"},
        {"Alt+Ctrl+b", "", character('b', terminalAlt | terminalCtrl), "\x1b\x02"},
        {"text", "", character(U'é'), "\xc3\xa9"},
        {"Enter", "", key(TerminalKey::enter), "\r"},
        {"Shift+Enter is Enter", "", key(TerminalKey::enter, terminalShift), "\r"},
        {"Backspace", "", key(TerminalKey::backspace), "\x7f"},
        {"Ctrl+Backspace", "", key(TerminalKey::backspace, terminalCtrl), "\x08"},
        {"Delete", "", key(TerminalKey::del), "\x1b[3~"},
        {"Up", "", key(TerminalKey::up), "\x1b[A"},
        {"Up in application cursor mode", "\x1b[?1h", key(TerminalKey::up), "\x1bOA"},
        {"Ctrl+Right", "", key(TerminalKey::right, terminalCtrl), "\x1b[1;5C"},
        {"Shift+Tab", "", key(TerminalKey::tab, terminalShift), "\x1b[Z"},
        {"Ctrl+Tab", "", key(TerminalKey::tab, terminalCtrl), "\x1b[9;5u"},
        {"F1", "", key(TerminalKey::f1), "\x1bOP"},
        {"F5", "", key(TerminalKey(int(TerminalKey::f1) + 4)), "\x1b[15~"},
        {"Page Up", "", key(TerminalKey::pageUp), "\x1b[5~"},
    };
    for (const KeyCase &c : cases) {
        TerminalEmulator e(20, 4);
        Sent sent(e);
        e.write(c.modes);
        c.press(e);
        EXPECT_EQ(sent.take(), c.sent) << c.name;
    }
}

TEST(TerminalEmulatorTest, ResizeKeepsTheCursorRowAndClampsTheSize) {
    TerminalEmulator e(10, 4);
    QSignalSpy sized(&e, &TerminalEmulator::sizeChanged);
    e.write("a\r\nb\r\nc\r\nd");
    // Fewer rows: the rows above the cursor go to the scroll-back.
    e.resize(10, 2);
    EXPECT_EQ(screenRows(e), (QStringList{"c", "d"}));
    EXPECT_EQ(scrollbackRows(e), (QStringList{"a", "b"}));
    EXPECT_EQ(e.cursor(), (TerminalPosition{1, 1}));
    // More rows bring them back.
    e.resize(10, 4);
    EXPECT_EQ(screenRows(e), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(e.scrollbackCount(), 0);
    EXPECT_EQ(e.cursor(), (TerminalPosition{1, 3}));
    // Fewer columns cut the rows (no reflow); a wide glyph cut in half goes.
    e.write("\x1b[H\x1b[2Jab\xe4\xb8\xad");
    e.resize(3, 4);
    EXPECT_EQ(screenRows(e), QStringList{"ab"});
    // Cursor reports follow the new size.
    Sent sent(e);
    e.write("\x1b[99;99H\x1b[6n");
    EXPECT_EQ(sent.take(), QByteArray("\x1b[4;3R"));
    e.resize(0, 100000);
    EXPECT_EQ(e.columns(), 1);
    EXPECT_EQ(e.rows(), TerminalEmulator::kMaxRows);
    ASSERT_EQ(sized.size(), 4);
    EXPECT_EQ(sized.at(0), (QVariantList{10, 2}));
    EXPECT_EQ(sized.at(3), (QVariantList{1, TerminalEmulator::kMaxRows}));
    // The same size again says nothing.
    e.resize(1, TerminalEmulator::kMaxRows);
    EXPECT_EQ(sized.size(), 4);
}

TEST(TerminalEmulatorTest, RepeatNeedsAGlyphWithAWidth) {
    // libvterm repeats the last glyph by its width: with none, or a lone zero-width one, it
    // looped for ever. Such repeats go; the others repeat up to the line's end, as in xterm.
    TerminalEmulator e(10, 4);
    e.write("\x1b[3b\x07\x1b[3b");
    e.write("a\x1b[3b\r\nb\x1b[999999999b");
    e.write("\r\n\xcc\x81\x1b[3bc\x1b[2b");
    QStringList rows = screenRows(e);
    ASSERT_GE(rows.size(), 3);
    EXPECT_EQ(rows[0], "aaaa");
    EXPECT_EQ(rows[1], "bbbbbbbbbb");
    EXPECT_EQ(rows[2], "ccc"); // the lone mark takes no cell: "c" lands on it
}

TEST(TerminalEmulatorTest, ShrinkingBelowTheScrollMarginsResetsThem) {
    // libvterm kept margins past a shrunk screen; the next scroll inside them overwrote memory.
    TerminalEmulator e(10, 12);
    QSignalSpy sized(&e, &TerminalEmulator::sizeChanged);
    e.write("\x1b[4;10r\x1b[3;5H");
    e.resize(10, 2);
    EXPECT_EQ(e.cursor(), (TerminalPosition{4, 1}));
    e.write("x\n\n\x1bM\x1bM\x1b[S\x1b[T\x1b[L\x1b[Mz");
    EXPECT_EQ(e.rows(), 2);
    ASSERT_EQ(sized.size(), 1);
    // Half a sequence when the screen shrinks: the size waits for its end.
    TerminalEmulator half(10, 12);
    QSignalSpy halfSized(&half, &TerminalEmulator::sizeChanged);
    half.write("\x1b[2;8r\x1b[5;1H\x1b[");
    half.resize(10, 3);
    EXPECT_EQ(half.rows(), 12);
    EXPECT_TRUE(halfSized.isEmpty());
    half.write("1Sy\n\n\n");
    EXPECT_EQ(half.rows(), 3);
    ASSERT_EQ(halfSized.size(), 1);
    EXPECT_EQ(halfSized.at(0), (QVariantList{10, 3}));
    // Without margins nothing waits.
    TerminalEmulator plain(10, 12);
    plain.write("\x1b[");
    plain.resize(10, 3);
    EXPECT_EQ(plain.rows(), 3);
}

TEST(TerminalEmulatorTest, TheScreenWidthSwitchClearsResetsTheMarginsAndHomesTheCursor) {
    // vttest's 132-column screens: DECCOLM set or reset, alone, with other modes, split between
    // writes. The width stays the view's.
    const struct {
        const char *label;
        std::vector<QByteArray> chunks;
    } cases[] = {
        {"set", {"\x1b[?3h"}},
        {"reset", {"\x1b[?3l"}},
        {"among other modes", {"\x1b[?7;3;25h"}},
        {"split between writes", {"\x1b[?", "3h"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        TerminalEmulator e(20, 6);
        e.write("one\r\ntwo\r\nthree\x1b[2;4r\x1b[4;7H");
        for (const QByteArray &chunk : c.chunks) e.write(chunk);
        EXPECT_TRUE(screenRows(e).isEmpty()) << screenRows(e).join('|').toStdString();
        EXPECT_EQ(e.cursor(), (TerminalPosition{0, 0}));
        EXPECT_EQ(e.columns(), 20);
        // The margins went with it: lines written to the bottom scroll the whole screen.
        e.write("a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng");
        EXPECT_EQ(screenRows(e), QStringList({"b", "c", "d", "e", "f", "g"}));
    }
    // Other private modes clear nothing.
    TerminalEmulator e(20, 6);
    e.write("kept\x1b[?25l\x1b[?1049h\x1b[?1049l");
    EXPECT_EQ(screenRows(e), QStringList({"kept"}));
}

TEST(TerminalEmulatorTest, FedBytesKeepTheirOrderWithWrittenOnes) {
    TerminalEmulator e(20, 4);
    QSignalSpy drained(&e, &TerminalEmulator::drained);
    e.feed("ab");
    e.feed("c");
    EXPECT_EQ(e.pendingBytes(), 3);
    EXPECT_TRUE(screenRows(e).isEmpty()); // not parsed yet
    e.write("d");                         // parses what was fed first
    EXPECT_EQ(screenRows(e), QStringList{"abcd"});
    EXPECT_EQ(e.pendingBytes(), 0);
    EXPECT_EQ(drained.size(), 1);

    e.feed("e");
    ASSERT_TRUE(drained.wait(5000));
    EXPECT_EQ(screenRows(e), QStringList{"abcde"});
}

// A single write of megabytes, as a `cat` of a big file can give, is parsed whole; the
// characters that straddle the pieces it is parsed in stay whole.
TEST(TerminalEmulatorTest, AWriteOfMegabytesKeepsEveryLineAndCharacter) {
    TerminalEmulator e(100, 10);
    e.setScrollbackLimit(90000);
    QByteArray bytes;
    for (int i = 0; i < 80000; ++i) bytes += "line " + QByteArray::number(i) + " caf\xc3\xa9 \xe2\x82\xac\xf0\x9f\x99\x82 na\xc3\xafve\r\n";
    ASSERT_GT(bytes.size(), 2'000'000);
    e.write(bytes);
    EXPECT_EQ(e.scrollbackCount(), 80000 - 9);
    int broken = 0;
    for (int i = 0; i < e.lineCount(); ++i)
        if (TerminalCopyUtil::_lineSegmentText(e.line(i), {}, {}).contains(QChar(0xFFFD))) ++broken;
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(TerminalCopyUtil::_lineSegmentText(e.line(0), {}, {}).trimmed(), QString::fromUtf8("line 0 café €🙂 naïve"));
    EXPECT_EQ(screenRows(e).value(8).trimmed(), QString::fromUtf8("line 79999 café €🙂 naïve"));
}

// A character whose bytes come in separate writes or feeds is shown whole.
TEST(TerminalEmulatorTest, ACharacterSplitBetweenWritesStaysWhole) {
    const std::vector<QByteArrayList> cases{
        {"caf\xc3", "\xa9 ok"},
        {"\xf0", "\x9f\x99", "\x82!"},
        {"\xe2\x82", "\xac", "\r\nnext"},
    };
    const QList<QStringList> want{{QString::fromUtf8("café ok")}, {QString::fromUtf8("🙂!")}, {QString::fromUtf8("€"), "next"}};
    for (size_t i = 0; i < cases.size(); ++i) {
        TerminalEmulator written(20, 4), fed(20, 4);
        for (const QByteArray &part : cases[i]) {
            written.write(part);
            fed.feed(part);
        }
        fed.flush();
        EXPECT_EQ(screenRows(written), want[int(i)]) << i;
        EXPECT_EQ(screenRows(fed), want[int(i)]) << i;
    }
}

namespace {

QStringList normalised(QStringList rows) {
    for (QString &r : rows)
        while (r.endsWith(QLatin1Char(' '))) r.chop(1);
    while (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();
    return rows;
}

// What tmux shows after a program printed `bytes` in an 80 × 24 pane (the pane's line
// discipline raw, so both get the same bytes), read back with capture-pane.
std::optional<QStringList> tmuxScreen(const QByteArray &bytes, QString *failure) {
    QTemporaryDir dir;
    const QString stream = dir.filePath("stream.bin"), socket = dir.filePath("tmux.sock");
    QFile f(stream);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return std::nullopt;
    f.close();
    auto tmux = [&](const QStringList &args, int timeoutMs) -> std::optional<QByteArray> {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("TMUX");
        p.setProcessEnvironment(env);
        p.start("tmux", QStringList{"-S", socket, "-f", "/dev/null"} + args);
        if (!p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished(2000);
            *failure = "tmux " + args.value(0) + " did not finish";
            return std::nullopt;
        }
        return p.readAllStandardOutput();
    };
    const QString script = "stty raw -echo; cat " + shellQuote(stream) + "; tmux -S " + shellQuote(socket) +
                           " wait-for -S done; sleep 30";
    std::optional<QByteArray> out;
    if (tmux({"new-session", "-d", "-x", "80", "-y", "24", script}, 10000) && tmux({"wait-for", "done"}, 15000))
        out = tmux({"capture-pane", "-p"}, 10000);
    tmux({"kill-server"}, 5000);
    if (!out) return std::nullopt;
    return normalised(QString::fromUtf8(*out).split(QLatin1Char('\n')));
}

} // namespace

TEST(TerminalEmulatorTest, ScreensMatchTmuxOnRecordedStreams) {
    if (QStandardPaths::findExecutable("tmux").isEmpty()) {
        if (qEnvironmentVariable("CI") == "true") FAIL() << "tmux is not installed";
        GTEST_SKIP() << "tmux is not installed";
    }
    QByteArray manyLines;
    for (int i = 0; i < 100; ++i) manyLines += "output line " + QByteArray::number(i) + "\r\n";
    const std::vector<std::pair<const char *, QByteArray>> streams = {
        {"a shell session with colours and a wrapped line",
         "\x1b[1;32muser@box\x1b[0m:\x1b[1;34m~/src\x1b[0m$ ls --color\r\n"
         "\x1b[1;34mdocs\x1b[0m  \x1b[1;32mbuild.sh\x1b[0m  README.md\r\n"
         "$ echo 'a command line long enough to wrap past the eightieth column of the screen, and then some more'\r\n"
         "a command line long enough to wrap past the eightieth column of the screen, and then some more\r\n$ "},
        {"a progress line redrawn in place",
         "Downloading   0%\rDownloading  42%\rDownloading 100%\x1b[K\r\n\x1b[1A\x1b[2Kdone\r\nnext"},
        {"wide glyphs", "\xe4\xb8\xad\xe6\x96\x87 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xed\x95\x9c\xea\xb5\xad\xec\x96\xb4 | "
                        "\xf0\x9f\x98\x80 \xf0\x9f\x91\x8d \xf0\x9f\x9a\x80 | done\r\n"
                        "\x1b[75G\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad\xe4\xb8\xad"},
        {"a full-screen program",
         "shell\r\n\x1b[?1049h\x1b[H\x1b[2J\x1b[7m  top - 12:00:00 \x1b[K\x1b[0m\x1b[3;1HPID USER COMMAND\x1b[4;1H  1 root init"
         "\x1b[24;1H\x1b[7m F1 Help  F10 Quit\x1b[0m\x1b[5;20r\x1b[20;1H\r\nscrolled 1\r\nscrolled 2\x1b[r\x1b[10;30Hmiddle"},
        {"editing: tabs, insert, delete, erase",
         "a\tb\tc\r\nabcdef\x1b[3D\x1b[2@XY\r\n0123456789\x1b[1G\x1b[3P\x1b[2C\x1b[2X\r\nline to go\r\nkeep\x1b[1A\x1b[1M"
         "\x1b[1L\x1b[1Ginserted\x1b[8;5Hbelow\x1b[1J"},
        {"scrolling past the screen", manyLines},
    };
    for (const auto &[name, bytes] : streams) {
        QString failure;
        const std::optional<QStringList> expected = tmuxScreen(bytes, &failure);
        ASSERT_TRUE(expected) << name << ": " << failure.toStdString();
        TerminalEmulator e(80, 24);
        e.write(bytes);
        QStringList ours;
        for (int i = e.lineCount() - e.rows(); i < e.lineCount(); ++i) ours << TerminalCopyUtil::_lineSegmentText(e.line(i), {}, {});
        EXPECT_EQ(normalised(ours), *expected) << name;
    }
}

} // namespace terminal_emulator_test

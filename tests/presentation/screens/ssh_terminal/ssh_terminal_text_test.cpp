#include <gtest/gtest.h>

#include "domain/services/local_terminal/local_monitor.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/screens/ssh_terminal/ssh_terminal_text.h"
#include "support/qt_printers.h"

namespace ssh_terminal_text_test {

namespace {

using namespace SshTerminalText;

TEST(SshTerminalText, MonitorCommandIsTheFixedText) {
    EXPECT_EQ(kMonitorCommand.size(), 324);
    EXPECT_TRUE(kMonitorCommand.startsWith("LC_ALL=C top -bn1 2>/dev/null | awk -F','"));
    EXPECT_TRUE(kMonitorCommand.contains(R"(printf "CPU=%.0f\n",100-$i)")); // backslash-n stays two characters
    EXPECT_TRUE(kMonitorCommand.endsWith("/proc/loadavg 2>/dev/null"));
}

TEST(SshTerminalText, MonitorReadingsParse) {
    using lterm::LocalStat;
    struct Case {
        const char *what;
        const char *text;
        LocalStat expected;
    } cases[] = {
        {"all four", "CPU=12\nRAM=63\nDISK=41\nLOAD=0.52\n", {"12", "63", "41", "0.52"}},
        {"no RAM line (macOS)", "CPU=7\nDISK=30\nLOAD=1.10", {"7", "—", "30", "1.10"}},
        {"a later line replaces", "CPU=1\nCPU=99\n  LOAD=2  \n", {"99", "—", "—", "2"}},
        {"junk", "top: command not found\nbash: free\n\x01\x02", {"—", "—", "—", "—"}},
        {"a prefix only counts at the start", "xCPU=5\nRAM= 8", {"—", " 8", "—", "—"}},
    };
    for (const auto &c : cases) EXPECT_EQ(LocalStat::parse(QString::fromUtf8(c.text)), c.expected) << c.what;
    EXPECT_EQ(lterm::monitorChipValues(LocalStat::parse("CPU=7\nDISK=30\nLOAD=1")), (QStringList{"7%", "—%", "30%", "1"}));
    EXPECT_EQ(lterm::monitorChipValues(std::nullopt), (QStringList{"—", "—", "—", "—"}));
}

TEST(SshTerminalText, ShellEscapeRemote) {
    struct Case {
        QString in, out;
    } cases[] = {
        {"/home/dev/.wrenfel-drops/notes.txt", "/home/dev/.wrenfel-drops/notes.txt"},
        {"/home/dev/.wrenfel-drops/my file.txt", "'/home/dev/.wrenfel-drops/my file.txt'"},
        {"/home/dev/.wrenfel-drops/it's.txt", "'/home/dev/.wrenfel-drops/it'\\''s.txt'"},
        {"", "''"},
        {"a_b.c/d@e%f+g:h=i,j-k", "a_b.c/d@e%f+g:h=i,j-k"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"ünï", "'ünï'"},
    };
    for (const auto &c : cases) EXPECT_EQ(shellEscapeRemote(c.in), c.out) << c.in.toStdString();
    EXPECT_EQ(typedPaths({"/d/a.txt", "/d/b c"}), " /d/a.txt '/d/b c' ");
}

TEST(SshTerminalText, RevealTopKeepsTwoLinesAbove) {
    struct Case {
        int line, count, rows;
        std::optional<int> top;
    } cases[] = {
        {50, 100, 24, 48}, {1, 100, 24, 0}, {99, 100, 24, 76}, {3, 10, 24, std::nullopt}, {3, 24, 24, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(revealTop(c.line, c.count, c.rows), c.top) << c.line << "/" << c.count;
}

} // namespace

} // namespace ssh_terminal_text_test

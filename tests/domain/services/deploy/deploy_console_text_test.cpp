// The deploy console's text rules: cleaning output into lines, the colour table in its order,
// the time and duration forms, the env mask and the AI prompt.
#include <gtest/gtest.h>

#include "domain/services/deploy/deploy_console_text.h"
#include "support/qt_printers.h"

namespace deploy_console_text_test {

namespace {
using namespace DeployConsoleText;

const QColor kRed(0xFF, 0x7B, 0x72), kGreen(0x7E, 0xE7, 0x87), kAmber(0xE3, 0xB3, 0x41), kBlue(0x79, 0xC0, 0xFF), kGrey(0xC9, 0xD1, 0xD9);

TEST(DeployConsoleTextTest, OutputBecomesCleanLinesWithTheirIndentation) {
    const struct {
        const char *name;
        QString chunk;
        QStringList lines;
    } cases[] = {
        {"colours removed", "\x1b[32m✓ built\x1b[0m in \x1b[1;33m2s\x1b[m", {"✓ built in 2s"}},
        {"blank and empty pieces dropped", "one\n\n   \n\t\ntwo\n", {"one", "two"}},
        {"indentation kept", "  - step\n    nested", {"  - step", "    nested"}},
        {"a line of colour codes only is blank", "\x1b[0m\n\x1b[33;1m   \x1b[0m\nok", {"ok"}},
        {"removal that joins a new sequence", "a\x1b[\x1b[0mmb", {"ab"}},
        {"other escapes stay", "\x1b[2K\x1b]0;t\x07x", {"\x1b[2K\x1b]0;t\x07x"}},
        {"carriage return kept in the line", "npm\r\n", {"npm\r"}},
    };
    for (const auto &c : cases) EXPECT_EQ(chunkLines(c.chunk), c.lines) << c.name;
    EXPECT_EQ(stripSgr("\x1b[31mred\x1b[0m"), "red");
}

TEST(DeployConsoleTextTest, TheFirstMatchingMarkGivesTheColour) {
    const struct {
        QString line;
        QColor colour;
    } cases[] = {
        {"❌ Error deploy: x", kRed},
        {"   ✗ Build (exit 2)", kRed},
        {"npm ERROR something", kRed},
        {"Build FAILED", kRed},
        {"✅ SSH connected.", kGreen},
        {"   ✓ Build (exit 0)", kGreen},
        {"\n🎉 DEPLOY SUKSES.", kGreen},
        {"\u26A0\uFE0F Notif gagal → Slack: x", kAmber},
        {"\n\n\u25B6\uFE0E Build", kBlue},
        {"🚀 SHIP IT — app", kBlue},
        {QString(31, QChar(0x2501)), kBlue},
        {"plain output", kGrey},
        // Red comes first: "fail" inside a step label wins over the step mark and the tick.
        {"\n\u25B6\uFE0E Check failover", kRed},
        {"   ✓ Failover drill (exit 0)", kRed},
        // The warning sign without its emoji selector is not a mark; the blue mark must lead.
        {"\u26A0 plain", kGrey},
        {"x \u25B6\uFE0E later", kGrey},
    };
    for (const auto &c : cases) EXPECT_EQ(logColor(c.line), c.colour) << c.line.toStdString();
}

TEST(DeployConsoleTextTest, TimesAndDurationsReadAsTheRunScreenShowsThem) {
    const QDateTime t(QDate(2025, 3, 5), QTime(9, 7, 41));
    EXPECT_EQ(fmtTime(t), "5/3/2025 09:07");
    EXPECT_EQ(fmtShortTime(t), "5/3 09:07");
    EXPECT_EQ(fmtTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59))), "31/12/2024 23:59");

    const struct {
        qint64 ms;
        const char *text;
    } durations[] = {{0, "0ms"}, {999, "999ms"}, {1000, "1.0s"}, {12345, "12.3s"}, {59999, "60.0s"},
                     {60000, "1m 0s"}, {61500, "1m 2s"}, {62499, "1m 2s"}, {3725000, "62m 5s"}};
    for (const auto &d : durations) EXPECT_EQ(fmtDuration(d.ms), d.text) << d.ms;
}

TEST(DeployConsoleTextTest, MaskHidesTheValueAndItsLength) {
    const QString bullets(6, QChar(0x2022));
    const struct {
        QString value, shown;
    } cases[] = {{"", ""}, {"abc", bullets}, {"abcd", bullets}, {"abcde", bullets + "de"}, {"postgres-secret", bullets + "et"}};
    for (const auto &c : cases) EXPECT_EQ(mask(c.value), c.shown) << c.value.toStdString();
}

TEST(DeployConsoleTextTest, ThePromptIsNineLinesEndingWithTheData) {
    const QString prompt = aiDiffPrompt("release/1", "COMMITS:\nabc one\n\nFILES CHANGED:\n a | 1 +");
    const QStringList lines = prompt.split('\n');
    ASSERT_EQ(lines.size(), 8 + 5);
    EXPECT_EQ(lines[0], "Kamu asisten DevOps. Di bawah ini perubahan yang AKAN di-deploy ke production (output git log & diff --stat dari HEAD "
                        "ke origin/release/1).");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[5], "3. **Perlu perhatian**: tandai bila ada — migration DB, perubahan .env/config, dependency baru "
                        "(package.json/composer.json/requirements), perubahan skema, atau file infra (Dockerfile/nginx).");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "Data:");
    EXPECT_TRUE(prompt.endsWith("Data:\nCOMMITS:\nabc one\n\nFILES CHANGED:\n a | 1 +"));
}

} // namespace
} // namespace deploy_console_text_test

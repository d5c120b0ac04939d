#include "domain/services/log_viewer/log_stream.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace log_stream_test {

namespace {

using L = _LogLevel;

struct Chunk {
    QByteArray bytes;
    bool isErr = false;
};

struct ChunkCase {
    const char *name;
    QList<Chunk> chunks;
    QList<_LogLine> lines;
    QString pending;
};

TEST(LogStreamBuffer, ChunksBecomeLinesWithOnePendingText) {
    const QList<ChunkCase> cases{
        {"last piece stays pending", {{"a\nb"}, {"c\n"}}, {{"a", L::normal}, {"bc", L::normal}}, ""},
        {"carriage return kept, blank lines dropped", {{"one\r\n   \n\t\ntwo\n"}}, {{"one\r", L::normal}, {"two", L::normal}}, ""},
        {"character split between chunks arrives whole", {{"caf\xC3"}, {"\xA9 ok\n"}}, {{QString::fromUtf8("café ok"), L::normal}}, ""},
        {"an unfinished character before a line break keeps the break",
         {{"x\xE2"}, {"\ny\n"}},
         {{QStringLiteral("x\uFFFD"), L::normal}, {"y", L::normal}},
         ""},
        {"stray byte becomes a replacement character", {{"x\xFFy\n"}}, {{QStringLiteral("x\uFFFDy"), L::normal}}, ""},
        {"stderr lines are errors whatever their words", {{"info: ready\n", true}}, {{"info: ready", L::error}}, ""},
        {"stdout and stderr share the pending text",
         {{"from out "}, {"and err\nrest", true}, {" of out\n"}},
         {{"from out and err", L::error}, {"rest of out", L::normal}},
         ""},
        {"a split stderr character does not disturb stdout",
         {{"\xE2\x9C", true}, {"out\n"}, {"\x93 done\n", true}},
         {{QString::fromUtf8("out"), L::normal}, {QString::fromUtf8("✓ done"), L::error}},
         ""},
        {"no line break yet", {{"partial"}}, {}, "partial"},
    };
    for (const auto &c : cases) {
        LogStreamBuffer buffer;
        for (const auto &chunk : c.chunks) buffer.onData(chunk.bytes, chunk.isErr);
        EXPECT_EQ(buffer.lines(), c.lines) << c.name;
        EXPECT_EQ(buffer.pending(), c.pending) << c.name;
    }
}

TEST(LogStreamBuffer, KeepsTheNewestLinesUpToTheCap) {
    LogStreamBuffer buffer;
    QByteArray all;
    for (int i = 0; i <= LogStream::kMaxLines; ++i) all += "line " + QByteArray::number(i) + '\n';
    EXPECT_EQ(buffer.onData(all, false), LogStream::kMaxLines + 1);
    ASSERT_EQ(buffer.lines().size(), LogStream::kMaxLines);
    EXPECT_EQ(buffer.lines().first().text, "line 1");
    EXPECT_EQ(buffer.lines().last().text, "line 2000");
    buffer.addLine("one more", L::info);
    EXPECT_EQ(buffer.lines().size(), LogStream::kMaxLines);
    EXPECT_EQ(buffer.lines().first().text, "line 2");

    buffer.onData("half", false);
    buffer.clear();
    EXPECT_TRUE(buffer.lines().isEmpty());
    EXPECT_TRUE(buffer.pending().isEmpty());
}

TEST(LogStream, LevelFromTheFirstMatchingRowOfWords) {
    const QList<std::pair<QString, L>> cases{
        {"Oct 12 kernel: WARNING: CPU throttled", L::warn},
        {"PHP Deprecated: call to each() is deprecated", L::warn},
        {"Deployment finished with success", L::info},
        {"login failed for user bob", L::error},
        {"Authentication Failure for root", L::error},
        {"10.0.0.7 - - [12/Oct/2024] \"GET /index.html HTTP/1.1\" 200 512", L::normal},
        {"info: error while loading config", L::error},
        {"NOTICE: server started", L::info},
        {"uncaught Exception in worker", L::error},
        {"Größe überschritten – Error-Code 7", L::error},
        {"İNFO: disk mounted", L::normal}, // lower-cased, the dotted capital I keeps its dot
        {"ÉRROR is no word, but Warn is", L::warn},
    };
    for (const auto &[line, level] : cases) EXPECT_EQ(LogStream::detectLevel(line), level) << line.toStdString();
}

TEST(LogStream, RemoteCommandQuotesAPathAsOneWordAndRunsAnythingElseAsTyped) {
    const QList<std::pair<QString, QString>> cases{
        {"/var/log/syslog", "tail -n 50 -f '/var/log/syslog'"},
        {"/var/log/app's log.txt", "tail -n 50 -f '/var/log/app'\\''s log.txt'"},
        {"/tmp/$(reboot)", "tail -n 50 -f '/tmp/$(reboot)'"},
        {"pm2 logs --raw", "pm2 logs --raw"},
        {" /var/log/syslog", " /var/log/syslog"},
        {"tail -f storage/logs/laravel.log", "tail -f storage/logs/laravel.log"},
    };
    for (const auto &[path, command] : cases) EXPECT_EQ(LogStream::remoteCommand(path), command) << path.toStdString();
}

TEST(LogStream, PresetsInTheirOrder) {
    QStringList labels, commands;
    for (const auto &p : LogStream::presets()) {
        labels << p.label;
        commands << p.command;
        EXPECT_FALSE(p.icon.isEmpty()) << p.label.toStdString();
    }
    EXPECT_EQ(labels, QStringList({"Nginx Access", "Nginx Error", "Syslog", "PM2 Log", "Laravel Log", "Auth Log"}));
    EXPECT_EQ(commands, QStringList({"/var/log/nginx/access.log", "/var/log/nginx/error.log", "/var/log/syslog",
                                     "pm2 logs --raw", "tail -f storage/logs/laravel.log", "/var/log/auth.log"}));
}

TEST(LogStream, FilterCountsMatchAndAiContext) {
    const QList<_LogLine> lines{{"GET /a", L::normal}, {"Error in /B", L::error}, {"warn b", L::warn}, {"ERROR again", L::error}};
    EXPECT_EQ(LogStream::filtered(lines, "error"), QList<_LogLine>({lines[1], lines[3]}));
    EXPECT_EQ(LogStream::filtered(lines, ""), lines);
    EXPECT_EQ(LogStream::countOf(lines, L::error), 2);
    EXPECT_EQ(LogStream::countOf(lines, L::warn), 1);
    EXPECT_EQ(LogStream::firstMatch("a B b", "b"), 2);
    EXPECT_EQ(LogStream::firstMatch("abc", "x"), -1);
    EXPECT_EQ(LogStream::firstMatch("abc", ""), -1);

    QList<_LogLine> many;
    for (int i = 0; i < 150; ++i) many.append({QStringLiteral("l%1").arg(i), L::normal});
    const QString context = LogStream::aiContext(many);
    ASSERT_TRUE(context.startsWith("```log\nl50\nl51\n")) << context.left(40).toStdString();
    EXPECT_TRUE(context.endsWith("\nl149\n```"));
    EXPECT_EQ(context.count('\n'), 101);
    EXPECT_EQ(LogStream::aiContext(lines.mid(0, 1)), "```log\nGET /a\n```");
}

} // namespace

} // namespace log_stream_test

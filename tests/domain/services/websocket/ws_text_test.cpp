#include <gtest/gtest.h>

#include "domain/services/websocket/ws_text.h"
#include "support/qt_printers.h"

namespace ws_text_test {

namespace {

TEST(WsText, JsonIsCheckedAndFormattedOrLeftAsItCame) {
    const struct {
        const char *in;
        bool json;
        const char *formatted;
    } cases[] = {
        {"[1,2]", true, "[\n  1,\n  2\n]"},
        {"{\"b\":1,\"a\":{\"c\":[]}}", true, "{\n  \"b\": 1,\n  \"a\": {\n    \"c\": []\n  }\n}"},
        {"42", true, "42"},
        {"\"text\"", true, "\"text\""},
        {"null", true, "null"},
        {"not json", false, "not json"},
        {"{\"a\":", false, "{\"a\":"},
        {"", false, ""},
        {"[1e400]", false, "[1e400]"}, // beyond a double: not read, so never rewritten as null
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(WsText::isJson(c.in), c.json);
        EXPECT_EQ(WsText::tryFormatJson(c.in), QString(c.formatted));
    }
}

TEST(WsText, BytesPingAndTimeConnected) {
    EXPECT_EQ(WsText::binaryText(QByteArray("\x01\x02\xff", 3)), "[1, 2, 255]");
    EXPECT_EQ(WsText::binaryText({}), "[]");
    EXPECT_EQ(WsText::pingText(1766200000123), "{\"type\":\"ping\",\"ts\":1766200000123}");
    const struct {
        qint64 ms;
        const char *text;
    } times[] = {{0, "0s"}, {45'999, "45s"}, {60'000, "1m 0s"}, {187'000, "3m 7s"}, {3'900'000, "1h 5m"}, {-5, "0s"}};
    for (const auto &t : times) EXPECT_EQ(WsText::connectedDuration(t.ms), QString(t.text)) << t.ms;
}

TEST(WsText, SavedAddressesKeepTenNewestFirstWithoutRepeats) {
    const QStringList defaults{"wss://echo.example", "ws://localhost:8080/ws"};
    QStringList saved = WsText::savedUrlsAfter(defaults, "  {{host}}/echo ");
    EXPECT_EQ(saved, (QStringList{"{{host}}/echo", "wss://echo.example", "ws://localhost:8080/ws"}));
    EXPECT_EQ(WsText::savedUrlsAfter(saved, "wss://echo.example"), saved) << "a saved address keeps its place";
    EXPECT_EQ(WsText::savedUrlsAfter(saved, "   "), saved);
    for (int i = 0; i < 8; ++i) saved = WsText::savedUrlsAfter(saved, QString("ws://h/%1").arg(i));
    ASSERT_EQ(saved.size(), 10);
    EXPECT_EQ(saved.first(), "ws://h/7");
    EXPECT_EQ(saved.last(), "wss://echo.example");
    saved = WsText::savedUrlsAfter(saved, "ws://h/8");
    EXPECT_EQ(saved.size(), 10);
    EXPECT_EQ(saved.last(), "{{host}}/echo") << "the oldest went";
    EXPECT_TRUE(WsText::savedUrlsAfter({}, "ws://x").size() == 1);
}

} // namespace

} // namespace ws_text_test

#include "domain/services/messenger_hub/web_notification.h"

#include <gtest/gtest.h>

namespace web_notification_test {

TEST(WebNotificationTest, JsonGetFindsTheFirstQuotedValueOfTheKey) {
    const struct {
        const char *json, *key;
        std::optional<QString> expected;
    } cases[] = {
        {R"({"title":"Alice","body":"hi"})", "title", "Alice"},
        {R"({"title" :  "spaced"})", "title", "spaced"},
        {R"({"title":"a\"b"})", "title", R"(a\"b)"},      // escapes stay as written
        {R"({"body":"line\nnext"})", "body", R"(line\nnext)"},
        {R"({"body":"ends in \\"})", "body", R"(ends in \\)"},
        {R"({"title":""})", "title", ""},
        {R"({"Title":"upper"})", "title", std::nullopt}, // letter case counts
        {R"({"title":42})", "title", std::nullopt},      // only quoted values
        {R"({"title":"open)", "title", std::nullopt},
        {R"({"title":"x\)", "title", std::nullopt},
        {R"({"title":1,"title":"second"})", "title", "second"},
        {R"({"subtitle":"no","title":"yes"})", "title", "yes"}, // "subtitle" holds no quoted "title"
        {"", "title", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(WebNotification::jsonGet(c.json, c.key), c.expected) << c.json;
}

TEST(WebNotificationTest, APostBecomesTheServicesNotification) {
    const struct {
        const char *post, *title, *body;
    } cases[] = {
        {R"({"title":"Alice","body":"hi","icon":""})", "✈️ Alice", "hi"},
        {R"({"title":"","body":"x","icon":""})", "✈️ ", "x"},
        {R"({"body":"x"})", "✈️ Telegram", "x"},
        {R"({"title":"Bob","body":"","icon":""})", "✈️ Bob", "Telegram — pesan baru"},
        {"not json at all", "✈️ Telegram", "Telegram — pesan baru"},
        {R"({"title":"T","body":"a\nb"})", "✈️ T", R"(a\nb)"},
    };
    for (const auto &c : cases) {
        const WebNotification::Shown shown = WebNotification::read(c.post, "Telegram", "✈️", "pesan baru");
        EXPECT_EQ(shown.title, QString::fromUtf8(c.title)) << c.post;
        EXPECT_EQ(shown.body, QString::fromUtf8(c.body)) << c.post;
    }
}

TEST(WebNotificationTest, OnlyTheServicesOwnOriginMayPost) {
    const QUrl service("https://web.telegram.org/k/");
    const struct {
        const char *page;
        bool allowed;
    } cases[] = {
        {"https://web.telegram.org/k/#@chat", true},
        {"https://WEB.telegram.org:443/other", true},
        {"http://web.telegram.org/k/", false},
        {"https://web.telegram.org:8443/k/", false},
        {"https://evil.example/k/", false},
        {"https://web.telegram.org.evil.example/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto &c : cases) EXPECT_EQ(WebNotification::sameOrigin(QUrl(c.page), service), c.allowed) << c.page;
    EXPECT_TRUE(WebNotification::sameOrigin(QUrl("http://127.0.0.1:4001/x"), QUrl("http://127.0.0.1:4001/k/")));
    EXPECT_FALSE(WebNotification::sameOrigin(QUrl("http://127.0.0.1:4002/k/"), QUrl("http://127.0.0.1:4001/k/")));
}

TEST(WebNotificationTest, MarkupIsEscaped) {
    EXPECT_EQ(WebNotification::escapeMarkup(R"(<a href="x">&amp;</a> ok)"), R"(&lt;a href="x"&gt;&amp;amp;&lt;/a&gt; ok)");
    EXPECT_EQ(WebNotification::escapeMarkup("plain"), "plain");
}

} // namespace web_notification_test

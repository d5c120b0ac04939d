// What the inspector makes of a capture: body text, JSON check and form, cURL, times, the
// fixed reply and the self-forward check.
#include <gtest/gtest.h>

#include "domain/services/webhook_inspector/webhook_capture.h"

namespace {

WebhookCapture hookCapture(const QList<QPair<QString, QString>> &headers, const QString &body) {
    WebhookCapture c;
    c.id = 1;
    c.method = "POST";
    c.path = "/hook";
    c.headers = headers;
    c.body = body;
    return c;
}

} // namespace

TEST(WebhookCapture, BodyTextAndHeaderMap) {
    EXPECT_EQ(WebhookText::bodyText(""), "");
    EXPECT_EQ(WebhookText::bodyText("h\xC3\xA9"), QString::fromUtf8("hé"));
    EXPECT_EQ(WebhookText::bodyText(QByteArray("\xFF\xFE\x80\x81\xC3\x28\xA0\xA1\xE2\x28\xA1\xF0", 12)), "<12 byte biner>");
    const QList<QPair<QString, QString>> want{{"x-a", "1, 2"}, {"host", "h"}};
    EXPECT_EQ(WebhookText::headerMap({{"X-A", "1"}, {"host", "h"}, {"x-a", "2"}}), want);
}

TEST(WebhookCapture, JsonCheckAndPrettyForm) {
    const struct {
        QList<QPair<QString, QString>> headers;
        const char *body;
        bool json;
    } cases[] = {
        {{{"content-type", "application/vnd.api+json"}}, "x", true},
        {{{"content-type", "text/plain"}}, " {\"a\":1}", true},
        {{{"content-type", "APPLICATION/JSON"}}, "plain", false},
        {{{"Content-Type", "text/json"}}, "plain", true},
        {{{"x-other", "json"}}, "[1]", true},
        {{}, "hello", false},
    };
    for (const auto &c : cases) EXPECT_EQ(hookCapture(c.headers, c.body).isJson(), c.json) << c.body;
    EXPECT_EQ(WebhookText::pretty(R"({"b":1,"a":[true,null]})"), "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    null\n  ]\n}");
    EXPECT_EQ(WebhookText::pretty("{not json"), "{not json");
}

TEST(WebhookCapture, CurlText) {
    WebhookCapture c = hookCapture({{"host", "x"}, {"Content-Length", "3"}, {"x-it's", "a'b"}}, "it's\nok");
    c.query = "x=1&y='2'";
    EXPECT_EQ(WebhookText::asCurl(c, " 8088 "),
              "curl -X 'POST' 'http://localhost:8088/hook?x=1&y='\\''2'\\''' \\\n  -H 'x-it'\\''s: a'\\''b' \\\n  -d 'it'\\''s\nok'");
    EXPECT_EQ(WebhookText::asCurl(hookCapture({}, "  \n"), "1"), "curl -X 'POST' 'http://localhost:1/hook'");
}

TEST(WebhookCapture, Times) {
    const QDateTime t(QDate(2024, 5, 1), QTime(3, 4, 5, 123));
    EXPECT_EQ(WebhookText::time(t), "03:04:05");
    EXPECT_EQ(WebhookText::detailTime(t, 0), "2024-05-01 03:04:05.123");
    EXPECT_EQ(WebhookText::detailTime(t, 45), "2024-05-01 03:04:05.123045");
}

TEST(WebhookCapture, FixedReplies) {
    const struct {
        const char *status, *type;
        QString body;
        int wantStatus;
        QByteArray wantType, wantBody;
    } cases[] = {
        {"201", "application/json", "{\"ok\":true}", 201, "application/json", "{\"ok\":true}"},
        {"abc", "application/json", "x", 200, "application/json", "x"},
        {" 404 ", "bogus", QString::fromUtf8("é"), 404, "text/plain; charset=utf-8", "\xC3\xA9"},
        {"200", "text/plain; charset=iso-8859-1", QString::fromUtf8("é€"), 200, "text/plain; charset=iso-8859-1", "\xE9?"},
        {"200", "text/plain", QString::fromUtf8("é"), 200, "text/plain", "\xE9"},
        {"200", "text/plain; charset=\"utf-8\"", QString::fromUtf8("é"), 200, "text/plain; charset=\"utf-8\"", "\xC3\xA9"},
        {"7", "text/plain", "x", 200, "text/plain", "x"},
    };
    for (const auto &c : cases) {
        const WebhookReply r = WebhookText::fixedReply({c.status, c.type, c.body});
        EXPECT_EQ(r.status, c.wantStatus) << c.status << c.type;
        EXPECT_EQ(r.contentType, c.wantType) << c.type;
        EXPECT_EQ(r.body, c.wantBody) << c.type;
    }
    EXPECT_EQ(WebhookText::portOf("abc"), 8088);
    EXPECT_EQ(WebhookText::portOf(" 9000 "), 9000);
}

TEST(WebhookCapture, MethodColoursAreCaseSensitive) {
    EXPECT_EQ(WebhookText::methodColor("GET"), 0xFF0CBB52u);
    EXPECT_EQ(WebhookText::methodColor("get"), 0xFF6B7785u);
    EXPECT_EQ(WebhookText::methodColor("DELETE"), 0xFFFF4747u);
}

TEST(WebhookCapture, SelfTargets) {
    const QList<QHostAddress> local{QHostAddress("10.1.2.3")};
    const struct {
        const char *url;
        bool self;
    } cases[] = {{"http://localhost:8088/x", true}, {"http://127.0.0.5:8088", true}, {"http://10.1.2.3:8088", true},
                 {"http://[::1]:8088", true},      {"http://0.0.0.0:8088", true},   {"http://localhost:3000", false},
                 {"http://10.9.9.9:8088", false},  {"http://example.com:8088", false}};
    for (const auto &c : cases) EXPECT_EQ(WebhookText::pointsAtItself(QUrl(c.url), 8088, local), c.self) << c.url;
}

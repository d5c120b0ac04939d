// Sending to the three chat platforms against loopback fakes that record what arrives and
// answer as scripted; the message texts; the reason read from an error body; and that no
// failure text carries the bot token or the webhook path.
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "domain/services/deploy/notify_service.h"
#include "domain/services/deploy/notify_text.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"

namespace notify_service_test {

namespace {

using testawait::failureOf;

const QString kToken = QStringLiteral("123456:AAHsecretTokenValue");
const QString kHookPath = QStringLiteral("/services/T0001/B0002/hooksecretXYZ");

NotifyTarget telegram(const QString &token, const QString &chat) {
    NotifyTarget t = NotifyTarget::create(NotifyPlatform::telegram);
    t.botToken = token;
    t.chatId = chat;
    return t;
}

NotifyTarget hook(NotifyPlatform p, const QString &url) {
    NotifyTarget t = NotifyTarget::create(p);
    t.webhookUrl = url;
    return t;
}

struct SendCase {
    const char *name;
    HttpAnswer answer;
    QString failure; // empty: success
};

class NotifySendTest : public ::testing::Test {
protected:
    NotifySendTest() : server([this](const HttpExchange &) { return answer; }) {}
    NotifyService service(int limitMs = 5000) const { return NotifyService(NotifyEndpoints{server.baseUrl() + "/", limitMs}); }
    // "" on success, else the failure's message.
    QString sent(const NotifyTarget &t, const QString &message = QStringLiteral("hi"), int limitMs = 5000) {
        return failureOf(service(limitMs).send(t, message), 10000);
    }
    HttpAnswer answer;
    LoopbackHttpServer server;
};

QString html300() {
    QString s = QStringLiteral("<html><body>");
    while (s.size() < 300) s += QStringLiteral("<p>gateway broke</p>");
    return s.left(300);
}

} // namespace

TEST_F(NotifySendTest, TelegramPostsTheTrimmedTokenAndTheBodyInOrder) {
    answer = {.status = 200, .body = R"({"ok":true})"};
    EXPECT_EQ(sent(telegram("  " + kToken + " ", " -1001 "), "*bold* `x`"), "");
    ASSERT_EQ(server.requests().size(), 1);
    const HttpExchange ex = server.requests().first();
    EXPECT_EQ(ex.method, "POST");
    EXPECT_EQ(ex.path, "/bot" + kToken + "/sendMessage");
    EXPECT_EQ(ex.header("content-type"), "application/json");
    EXPECT_EQ(ex.body, R"({"chat_id":"-1001","text":"*bold* `x`","parse_mode":"Markdown","disable_web_page_preview":true})");
}

TEST_F(NotifySendTest, TelegramAnswers) {
    const SendCase cases[] = {
        {"204 without a body", {.status = 204, .contentType = ""}, ""},
        {"200 whose body says otherwise", {.status = 200, .body = R"({"ok":false,"description":"ignored"})"}, ""},
        {"400 with a description",
         {.status = 400, .body = R"({"ok":false,"error_code":400,"description":"Bad Request: chat not found"})"},
         "Telegram 400: Bad Request: chat not found"},
        {"description wins over error", {.status = 403, .body = R"({"error":"second","description":"first"})"}, "Telegram 403: first"},
        {"a null description falls to error", {.status = 403, .body = R"({"description":null,"error":"blocked"})"}, "Telegram 403: blocked"},
        {"a number as the reason", {.status = 429, .body = R"({"description":42})"}, "Telegram 429: 42"},
        {"a JSON array is a raw body", {.status = 500, .body = R"([1,2])"}, "Telegram 500: [1,2]"},
        {"302 is not followed",
         {.status = 302, .body = "", .contentType = "", .headers = {{"Location", "/elsewhere"}}},
         "Telegram 302: "},
    };
    for (const SendCase &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        const qsizetype before = server.requests().size();
        EXPECT_EQ(sent(telegram(kToken, "42")), c.failure);
        EXPECT_EQ(server.requests().size(), before + 1); // a redirect is never followed
    }
}

TEST_F(NotifySendTest, MissingSettingsSendNothing) {
    struct Missing {
        NotifyTarget target;
        QString text;
    };
    const Missing cases[] = {
        {telegram("   ", "42"), "Telegram butuh Bot Token + Chat ID."},
        {telegram(kToken, " "), "Telegram butuh Bot Token + Chat ID."},
        {hook(NotifyPlatform::slack, "  "), "Slack butuh Webhook URL."},
        {hook(NotifyPlatform::discord, ""), "Discord butuh Webhook URL."},
    };
    for (const Missing &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const QFuture<void> f = service().send(c.target, "hi");
        EXPECT_EQ(testawait::failureTextOf(f), "Exception: " + c.text);
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(NotifySendTest, WebhookPlatforms) {
    struct HookCase {
        const char *name;
        NotifyPlatform platform;
        HttpAnswer answer;
        QString failure;
        QByteArray body;
    };
    const QByteArray slackBody = R"({"text":"hi"})";
    const QByteArray discordBody = R"({"content":"hi"})";
    const HookCase cases[] = {
        {"slack ok", NotifyPlatform::slack, {.status = 200, .body = "ok", .contentType = "text/plain"}, "", slackBody},
        {"discord 204", NotifyPlatform::discord, {.status = 204, .contentType = ""}, "", discordBody},
        {"discord 401 short raw body", NotifyPlatform::discord, {.status = 401, .body = "401: Unauthorized", .contentType = "text/plain"},
         "Discord 401: 401: Unauthorized", discordBody},
        {"slack 500 with 300 characters of HTML", NotifyPlatform::slack,
         {.status = 500, .body = html300().toUtf8(), .contentType = "text/html"}, "Slack 500: " + html300().left(120), slackBody},
        {"slack 403 error member", NotifyPlatform::slack, {.status = 403, .body = R"({"error":"invalid_token"})"},
         "Slack 403: invalid_token", slackBody},
        {"Latin-1 body with its charset named", NotifyPlatform::discord,
         {.status = 400, .body = "caf\xe9 ferm\xe9", .contentType = "text/plain; charset=ISO-8859-1"},
         QStringLiteral("Discord 400: café fermé"), discordBody},
        {"UTF-8 when no charset is named", NotifyPlatform::slack, {.status = 400, .body = "caf\xc3\xa9", .contentType = "text/plain"},
         QStringLiteral("Slack 400: café"), slackBody},
    };
    for (const HookCase &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        const qsizetype before = server.requests().size();
        EXPECT_EQ(sent(hook(c.platform, " " + server.baseUrl() + "/hooks/abc ")), c.failure);
        ASSERT_EQ(server.requests().size(), before + 1);
        const HttpExchange ex = server.requests().last();
        EXPECT_EQ(ex.path, "/hooks/abc");
        EXPECT_EQ(ex.header("content-type"), "application/json");
        EXPECT_EQ(ex.body, c.body);
    }
}

// Qt's error texts quote the request's address, and a body may echo it: neither the token nor
// the webhook path may come out.
TEST_F(NotifySendTest, FailureTextsNeverHoldTheCredentials) {
    testpeers::SilentServer silent;
    const int closed = testpeers::closedPort();
    struct Place {
        const char *name;
        QString base;
        int limitMs;
    };
    const Place places[] = {
        {"closed port", QStringLiteral("http://127.0.0.1:%1").arg(closed), 5000},
        {"silent server", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), 300},
        {"echoing fake", server.baseUrl(), 5000},
    };
    answer = {.status = 404, .body = ("no route for /bot" + kToken + "/sendMessage and " + kHookPath).toUtf8(), .contentType = "text/plain"};
    for (const Place &p : places) {
        SCOPED_TRACE(p.name);
        const NotifyService s(NotifyEndpoints{p.base, p.limitMs});
        QElapsedTimer clock;
        clock.start();
        // Each target's own credential: the token of the Telegram one, the path of the others.
        const struct {
            NotifyTarget target;
            QString secret;
        } sends[] = {{telegram(kToken, "42"), kToken},
                     {hook(NotifyPlatform::slack, p.base + kHookPath), kHookPath},
                     {hook(NotifyPlatform::discord, p.base + kHookPath + "?wait=true"), "hooksecretXYZ"}};
        for (const auto &one : sends) {
            const QString text = failureOf(s.send(one.target, "hi"), 10000);
            EXPECT_FALSE(text.isEmpty());
            EXPECT_FALSE(text.contains(one.secret)) << text.toStdString();
        }
        EXPECT_LT(clock.elapsed(), 8000);
    }
}

TEST(NotifyMessageTest, DeployAndUptimeTextsWhole) {
    EXPECT_EQ(NotifyService::buildDeployMessage("Shop", "main", "10.0.0.5", true, "Deploy OK in 12s"),
              QStringLiteral("✅ *DEPLOY SUKSES* — Shop\nServer: `10.0.0.5`\nBranch: `main`\nDeploy OK in 12s"));
    EXPECT_EQ(NotifyService::buildDeployMessage("Shop", "release/2", "web.example", false, "Step Build failed (exit 2)"),
              QStringLiteral("❌ *DEPLOY GAGAL* — Shop\nServer: `web.example`\nBranch: `release/2`\nStep Build failed (exit 2)"));
    EXPECT_EQ(NotifyService::buildUptimeMessage("Shop", std::nullopt, false, "https://shop.example/health"),
              QStringLiteral("🔴 *UPTIME DOWN* — Shop\nURL: https://shop.example/health"));
    EXPECT_EQ(NotifyService::buildUptimeMessage("Shop", std::nullopt, true, "https://shop.example/health"),
              QStringLiteral("🟢 *UPTIME KEMBALI UP* — Shop\nURL: https://shop.example/health"));
    EXPECT_EQ(NotifyService::buildUptimeMessage("Shop", 10012, false, "https://shop.example/health"),
              QStringLiteral("🔴 *UPTIME DOWN* — Shop\nURL: https://shop.example/health\nLatency: 10012ms"));
    EXPECT_EQ(NotifyService::buildUptimeMessage("Shop", 0, true, "u").count(u'\n'), 2);
}

TEST(NotifyTextTest, RedactingCoversOverlapsAndNeverLeavesASecret) {
    struct Case {
        QString text;
        QStringList secrets;
        QString expected;
    };
    const Case cases[] = {
        {"Error transferring https://api.telegram.org/botAB:cd/sendMessage - server replied: Not Found", {"AB:cd"},
         QStringLiteral("Error transferring https://api.telegram.org/bot…/sendMessage - server replied: Not Found")},
        {"xx abcabc yy", {"abca", "cabc"}, QStringLiteral("xx … yy")},
        {"nothing here", {"zz"}, "nothing here"},
        // Taking one secret out spells another: only the mark is left.
        {"a-b", {"-", QStringLiteral("a…b")}, QStringLiteral("…")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(NotifyText::redact(c.text, c.secrets), c.expected);
    }
    NotifyTarget t = hook(NotifyPlatform::slack, " https://hooks.slack.com/services/T1/B2/x%20y?k=v ");
    t.botToken = " tok ";
    const QStringList secrets = NotifyText::secretsOf(t);
    for (const char *s : {"tok", "/services/T1/B2/x%20y", "/services/T1/B2/x y", "k=v"}) EXPECT_TRUE(secrets.contains(QString::fromUtf8(s))) << s;
}

} // namespace notify_service_test

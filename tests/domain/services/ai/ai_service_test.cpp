#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/ai/ai_service.h"
#include "support/loopback_http_server.h"

namespace ai_service_test {

namespace {

Json bodyOf(const HttpExchange &r) { return *json::parse(QString::fromUtf8(r.body)); }

class AiServiceTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (AiProviderType t : AiProviders::all()) AiService::setBaseUrlForTesting(t, {});
        AiService::setTimeoutsForTesting(60000, 15000);
    }
    AiProviderConfig config(AiProviderType type) {
        AiService::setBaseUrlForTesting(type, QUrl(server.baseUrl()));
        AiProviderConfig c(type);
        c.apiKey = "sk-test";
        return c;
    }
    // The answer text, or the failure's message.
    QString send(const AiProviderConfig &c, const QList<AiMessage> &messages, std::optional<QString> system = {}) {
        QFuture<QString> f = AiService::sendMessage(c, messages, system);
        EXPECT_TRUE(async::waitFor(f, 10000));
        try {
            return f.result();
        } catch (const AppException &e) {
            return "!" + e.message();
        }
    }
    // Answers in order; once they are used up the last one repeats.
    void respondJson(int status, const QByteArray &body) { answers << HttpAnswer{status, body}; }
    void respondSilently() { answers << HttpAnswer{200, {}, "application/json", true}; }
    QList<HttpAnswer> answers;
    HttpAnswer last{404, "{}"};
    LoopbackHttpServer server{[this](const HttpExchange &) {
        if (!answers.isEmpty()) last = answers.takeFirst();
        return last;
    }};
};

TEST(AiServiceText, CleanTextDropsReasoning) {
    struct Case {
        QString in, out;
    };
    for (const Case &c : std::vector<Case>{{"<think>plan\nsteps</think>\n Hello", "Hello"},
                                           {"<THINKING>x</THINKING>Hi", "Hi"},
                                           {"Answer <think>unfinished", "Answer"},
                                           {"leak</think> a </think> b", "b"},
                                           {"  plain  ", "plain"}})
        EXPECT_EQ(AiService::cleanText(c.in), c.out) << c.in.toStdString();

    EXPECT_EQ(AiService::parseError(R"({"error":{"message":"bad key"}})"), "bad key");
    EXPECT_EQ(AiService::parseError(R"({"message":"quota"})"), "quota");
    const QByteArray longText(300, 'x');
    EXPECT_EQ(AiService::parseError(longText), QString(200, 'x'));
}

TEST_F(AiServiceTest, EmptyKeyFailsBeforeAnyRequest) {
    AiProviderConfig c = config(AiProviderType::groq);
    c.apiKey.clear();
    EXPECT_EQ(send(c, {AiMessage::user("hi")}), "!API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(AiServiceTest, ChatCompletionsRequestAndAnswer) {
    respondJson(200, R"({"choices":[{"message":{"content":[{"text":"Hel"},{"content":"lo"}]}}]})");
    const AiProviderConfig c = config(AiProviderType::groq);
    EXPECT_EQ(send(c, {AiMessage::system("ignored"), AiMessage::user("q"), AiMessage::assistant("a")}, "  "), "Hello");
    ASSERT_EQ(server.requests().size(), 1);
    const auto &r = server.requests()[0];
    EXPECT_EQ(r.path, "/openai/v1/chat/completions");
    EXPECT_EQ(r.header("authorization"), "Bearer sk-test");
    const Json b = bodyOf(r);
    EXPECT_EQ(b["model"], "meta-llama/llama-4-scout-17b-16e-instruct");
    EXPECT_EQ(b["max_tokens"], 8192);
    ASSERT_EQ(b["messages"].size(), 3u); // the system prompt, then user and assistant
    EXPECT_EQ(b["messages"][0]["content"], AiService::defaultSystemPrompt().toStdString());
    EXPECT_EQ(b["messages"][1]["role"], "user");
    EXPECT_EQ(b["messages"][2]["role"], "assistant");
}

TEST_F(AiServiceTest, ClaudeAndGeminiRequestForms) {
    respondJson(200, R"({"content":[{"type":"text","text":"<think>x</think>ok"},{"type":"tool_use","text":"no"}]})");
    const AiProviderConfig claude = config(AiProviderType::claude);
    EXPECT_EQ(send(claude, {AiMessage::user("q")}, "Be brief"), "ok");
    const auto &cr = server.requests().last();
    EXPECT_EQ(cr.path, "/v1/messages");
    EXPECT_EQ(cr.header("x-api-key"), "sk-test");
    EXPECT_EQ(cr.header("anthropic-version"), "2023-06-01");
    EXPECT_EQ(bodyOf(cr)["system"], "Be brief");

    respondJson(200, R"({"candidates":[{"content":{"parts":[{"text":"think","thought":true},{"text":"Hi"}]}}]})");
    const AiProviderConfig gemini = config(AiProviderType::gemini);
    EXPECT_EQ(send(gemini, {AiMessage::user("q"), AiMessage::assistant("a")}), "Hi");
    const auto &gr = server.requests().last();
    EXPECT_EQ(gr.path, "/v1beta/models/gemini-2.0-flash:generateContent");
    EXPECT_EQ(gr.query.queryItemValue("key"), "sk-test");
    EXPECT_FALSE(gr.hasHeader("authorization"));
    const Json b = bodyOf(gr);
    EXPECT_EQ(b["contents"][1]["role"], "model");
    EXPECT_EQ(b["generationConfig"]["maxOutputTokens"], 4096);
}

TEST_F(AiServiceTest, FailuresReadAsTheProviderTellsThem) {
    struct Case {
        AiProviderType type;
        int status;
        QByteArray body;
        QString message;
    };
    const std::vector<Case> cases = {
        {AiProviderType::openai, 401, R"({"error":{"message":"Invalid key"}})", "[OpenAI 401] Invalid key"},
        {AiProviderType::openai, 201, R"({"message":"created"})", "[OpenAI 201] created"},
        {AiProviderType::groq, 200, R"({"choices":[]})", "Groq: response kosong"},
        {AiProviderType::openai, 200, R"({"choices":[{"message":{"content":""},"finish_reason":"length"}]})",
         "OpenAI: jawaban terpotong di batas token sebelum teksnya keluar. Model reasoning memakai token untuk berpikir — "
         "coba model non-reasoning atau perpendek pertanyaan."},
        {AiProviderType::gemini, 200, R"({"candidates":[{"content":{"parts":[]},"finishReason":"SAFETY"}]})",
         "Gemini: jawaban diblokir filter konten (SAFETY)."},
        {AiProviderType::gemini, 200, R"({"candidates":[]})", "Gemini: response kosong / blocked oleh safety filter"},
        {AiProviderType::claude, 200, R"({"content":[],"stop_reason":""})", "Claude: response kosong"},
        {AiProviderType::claude, 200, R"({"content":[],"stop_reason":"end_turn"})", "Claude: response kosong (end_turn)"},
    };
    for (const Case &c : cases) {
        respondJson(c.status, c.body);
        EXPECT_EQ(send(config(c.type), {AiMessage::user("q")}), "!" + c.message) << c.body.toStdString();
    }
}

TEST_F(AiServiceTest, ProbeAnswersOrTimesOut) {
    respondJson(200, R"({"choices":[{"message":{"content":"OK"}}]})");
    const AiProviderConfig c = config(AiProviderType::openai);
    QFuture<QString> ok = AiService::testConnection(c);
    ASSERT_TRUE(async::waitFor(ok, 5000));
    EXPECT_EQ(ok.result(), "OK");
    EXPECT_EQ(bodyOf(server.requests().last())["messages"][1]["content"], "Reply with \"OK\" only.");

    AiService::setTimeoutsForTesting(60000, 300);
    respondSilently();
    QFuture<QString> slow = AiService::testConnection(c);
    ASSERT_TRUE(async::waitFor(slow, 5000));
    try {
        slow.result();
        FAIL() << "the probe should time out";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().startsWith("Koneksi gagal: ")) << e.message().toStdString();
    }
}

} // namespace

} // namespace ai_service_test

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <gtest/gtest.h>

#include "core/utils/async.h"
#include "domain/services/ai/ai_service.h"
#include "support/ai_loopback.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"

namespace ai_service_test {

namespace {

const QString kKey = QStringLiteral("sk-secret-test-key-0001");

AiProviderConfig configOf(AiProviderType type) {
    AiProviderConfig c(type);
    c.apiKey = kKey;
    return c;
}

// The answer text, or "!" + the failure's message.
QString outcome(QFuture<QString> f, int limitMs = 10000) {
    if (!async::waitFor(f, limitMs)) return QStringLiteral("<did not finish>");
    try {
        return f.result();
    } catch (const AppException &e) {
        return "!" + e.message();
    }
}

std::vector<std::string> keysOf(const Json &object) {
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

class AiServiceTest : public ::testing::Test {
protected:
    QString send(AiProviderType type, const QList<AiMessage> &messages = {AiMessage::user("q")},
                 std::optional<QString> system = {}) {
        return outcome(AiService::sendMessage(configOf(type), messages, system));
    }
    // Answers in order; once they are used up the last one repeats.
    QList<HttpAnswer> answers;
    HttpAnswer last{404, "{}"};
    LoopbackHttpServer server{[this](const HttpExchange &) {
        if (!answers.isEmpty()) last = answers.takeFirst();
        return last;
    }};
    aitest::AiRoute route{server, 400, 300};
};

TEST(AiServiceText, CleanTextDropsReasoning) {
    struct Case {
        QString in, out;
    };
    for (const Case &c : std::vector<Case>{{"<think>plan\nsteps</think>\n Hello", "Hello"},
                                           {"<THINKING>x</THINKING>Hi", "Hi"},
                                           {"<Think>a</tHiNk>b<thinking>c\n</thinking>d", "bd"},
                                           {"Answer <think>unfinished", "Answer"},
                                           {"leak</think> a </think> b", "b"},
                                           {"  plain  ", "plain"}})
        EXPECT_EQ(AiService::cleanText(c.in), c.out) << c.in.toStdString();

    EXPECT_EQ(AiService::parseError(R"({"error":{"message":"bad key"}})"), "bad key");
    EXPECT_EQ(AiService::parseError(R"({"message":"quota"})"), "quota");
    EXPECT_EQ(AiService::parseError(R"({"error":{"message":5},"message":"outer"})"), "outer");
    EXPECT_EQ(AiService::parseError(R"({"error":"flat"})"), R"({"error":"flat"})");
    const QByteArray longText(300, 'x');
    EXPECT_EQ(AiService::parseError(longText), QString(200, 'x'));
}

// What each kind reads out of a 200 answer, or the message it fails with.
TEST(AiServiceAnswers, EachKindReadsItsOwnShape) {
    using T = AiProviderType;
    const QString cut = ": jawaban terpotong di batas token sebelum teksnya keluar. Model reasoning memakai token untuk "
                        "berpikir — coba model non-reasoning atau perpendek pertanyaan.";
    struct Case {
        T type;
        QByteArray body;
        QString expected; // "!" + message for a failure
    };
    const std::vector<Case> cases = {
        {T::groq, R"({"choices":[{"message":{"content":"  Hi there "}}]})", "Hi there"},
        {T::openai, R"({"choices":[{"message":{"content":[{"text":"Hel"},{"content":"lo"},7,{"other":1}]}}]})", "Hello"},
        {T::groq, R"({"choices":[{"message":{"content":"<THINK>plan</THINK>Done"}}]})", "Done"},
        {T::groq, R"({"choices":[{"message":{"content":"Start <think>never closed"}}]})", "Start"},
        {T::openai, R"({"choices":[{"message":{"content":"reasoning</think>Answer"}}]})", "Answer"},
        {T::groq, R"({"choices":[{"message":{"content":42}}]})", "42"},
        {T::groq, R"({"choices":[]})", "!Groq: response kosong"},
        {T::openai, R"({"id":"x"})", "!OpenAI: response kosong"},
        {T::openai, R"({"choices":[{"message":{"content":""},"finish_reason":"length"}]})", "!OpenAI" + cut},
        {T::groq, R"({"choices":[{"message":{"content":"<think>only thoughts</think>"},"finish_reason":"content_filter"}]})",
         "!Groq: jawaban diblokir filter konten (content_filter)."},
        {T::groq, R"({"choices":[{"message":{}}]})", "!Groq: response kosong"},
        {T::openai, R"({"choices":[{"message":{"content":null},"finish_reason":"stop"}]})", "!OpenAI: response kosong (stop)"},
        {T::claude,
         R"({"content":[{"type":"thinking","thinking":"x"},{"type":"tool_use","text":"no"},{"text":"A"},{"type":"text","text":"B"}]})",
         "AB"},
        {T::claude, R"({"content":[],"stop_reason":"max_tokens"})", "!Claude" + cut},
        {T::claude, R"({"content":[{"type":"text","text":" "}],"stop_reason":""})", "!Claude: response kosong"},
        {T::claude, R"({"stop_reason":"end_turn"})", "!Claude: response kosong (end_turn)"},
        {T::gemini, R"({"candidates":[{"content":{"parts":[{"text":"plan","thought":true},{"text":"Hi"},{"text":"!"}]}}]})",
         "Hi!"},
        {T::gemini, R"({"candidates":[]})", "!Gemini: response kosong / blocked oleh safety filter"},
        {T::gemini, R"({"promptFeedback":{"blockReason":"SAFETY"}})", "!Gemini: response kosong / blocked oleh safety filter"},
        {T::gemini, R"({"candidates":[{"content":{"parts":[]},"finishReason":"MAX_TOKENS"}]})", "!Gemini" + cut},
        {T::gemini, R"({"candidates":[{"finishReason":"SAFETY"}]})", "!Gemini: jawaban diblokir filter konten (SAFETY)."},
        {T::gemini, R"({"candidates":[{"content":{"parts":[{"text":""}]},"finishReason":"RECITATION"}]})",
         "!Gemini: jawaban diblokir filter konten (RECITATION)."},
        {T::gemini, R"({"candidates":[{"content":{"parts":[{"text":""}]}}]})", "!Gemini: response kosong"},
        {T::groq, R"([1,2])", "!Groq: format response tidak dikenal"},
        {T::claude, R"({"content":[{"type":"text","text":"cut)", "!Claude: format response tidak dikenal"},
        {T::gemini, "<html>502</html>", "!Gemini: format response tidak dikenal"},
    };
    for (const Case &c : cases) {
        QString got;
        try {
            got = AiService::readAnswer(c.type, 200, c.body);
        } catch (const AppException &e) {
            got = "!" + e.message();
        }
        EXPECT_EQ(got, c.expected) << c.body.toStdString();
    }
}

// One row per kind: where the request goes, how the key travels, and the body's layout.
TEST_F(AiServiceTest, RequestShapePerKind) {
    using T = AiProviderType;
    struct Case {
        T type;
        std::optional<QString> system;
        QString path;
        QList<QPair<QByteArray, QByteArray>> auth;
        std::vector<std::string> members;
        QString expectedSystem;
        std::vector<std::string> roles;
    };
    const QString fallback = AiService::defaultSystemPrompt();
    const std::vector<Case> cases = {
        {T::groq,
         QString("  \n "),
         "/openai/v1/chat/completions",
         {{"authorization", "Bearer " + kKey.toUtf8()}},
         {"model", "messages", "temperature", "max_tokens"},
         fallback,
         {"system", "user", "assistant", "user"}},
        {T::openai,
         std::nullopt,
         "/v1/chat/completions",
         {{"authorization", "Bearer " + kKey.toUtf8()}},
         {"model", "messages", "temperature", "max_tokens"},
         fallback,
         {"system", "user", "assistant", "user"}},
        {T::claude,
         QString("Be brief"),
         "/v1/messages",
         {{"x-api-key", kKey.toUtf8()}, {"anthropic-version", "2023-06-01"}},
         {"model", "max_tokens", "system", "messages", "temperature"},
         "Be brief",
         {"user", "assistant", "user"}},
        {T::gemini,
         QString("\t"),
         "/v1beta/models/gemini-2.0-flash:generateContent",
         {{"x-goog-api-key", kKey.toUtf8()}},
         {"system_instruction", "contents", "generationConfig"},
         fallback,
         {"user", "model", "user"}},
    };
    const QList<AiMessage> chat{AiMessage::system("never sent"), AiMessage::user("q1"), AiMessage::assistant("a1"),
                                AiMessage::system("nor this"), AiMessage::user("q2")};
    for (const Case &c : cases) {
        SCOPED_TRACE(AiProviders::name(c.type).toStdString());
        answers << aitest::answer(c.type, "ok");
        ASSERT_EQ(send(c.type, chat, c.system), "ok");
        const HttpExchange r = server.requests().last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.path, c.path);
        EXPECT_EQ(r.rawTarget, c.path); // no query: the key is never in the URL
        EXPECT_TRUE(r.query.isEmpty());
        EXPECT_EQ(r.header("content-type"), "application/json");
        for (const auto &[name, value] : c.auth) {
            EXPECT_EQ(r.header(name), value) << name.toStdString();
        }
        for (const auto &[name, value] : r.headers) {
            const bool isAuth = std::any_of(c.auth.begin(), c.auth.end(),
                                            [&](const auto &a) { return a.first.compare(name, Qt::CaseInsensitive) == 0; });
            if (!isAuth) {
                EXPECT_FALSE(value.contains(kKey.toUtf8())) << name.toStdString();
            }
        }
        const Json b = aitest::bodyOf(r);
        EXPECT_EQ(keysOf(b), c.members);
        EXPECT_FALSE(QString::fromUtf8(r.body).contains(kKey));
        std::vector<std::string> roles;
        QString system;
        if (c.type == T::gemini) {
            system = QString::fromStdString(b["system_instruction"]["parts"][0]["text"].get<std::string>());
            for (const Json &m : b["contents"]) roles.push_back(m["role"].get<std::string>());
            EXPECT_EQ(b["contents"][1]["parts"][0]["text"], "a1");
            EXPECT_EQ(b["generationConfig"], Json::parse(R"({"temperature":0.7,"maxOutputTokens":4096})"));
        } else {
            for (const Json &m : b["messages"]) roles.push_back(m["role"].get<std::string>());
            if (c.type == T::claude) {
                system = QString::fromStdString(b["system"].get<std::string>());
                EXPECT_EQ(b["max_tokens"], 4096);
            } else {
                system = QString::fromStdString(b["messages"][0]["content"].get<std::string>());
                EXPECT_EQ(b["max_tokens"], c.type == T::groq ? 8192 : 4096);
            }
            EXPECT_EQ(b["messages"].back(), Json::parse(R"({"role":"user","content":"q2"})"));
            EXPECT_EQ(b["temperature"], 0.7);
            EXPECT_EQ(b["model"], AiProviders::defaultModel(c.type).toStdString());
        }
        EXPECT_EQ(system, c.expectedSystem);
        EXPECT_EQ(roles, c.roles);
    }
}

TEST_F(AiServiceTest, ACustomGeminiModelIsOnePathSegment) {
    answers << aitest::answer(AiProviderType::gemini, "ok");
    AiProviderConfig c = configOf(AiProviderType::gemini);
    c.model = "tuned/my model?v=2";
    ASSERT_EQ(outcome(AiService::sendMessage(c, {AiMessage::user("q")})), "ok");
    const HttpExchange r = server.requests().last();
    EXPECT_EQ(r.rawTarget, "/v1beta/models/tuned%2Fmy%20model%3Fv%3D2:generateContent");
    EXPECT_TRUE(r.query.isEmpty());
}

TEST_F(AiServiceTest, EmptyKeyFailsBeforeAnyRequest) {
    AiProviderConfig c = configOf(AiProviderType::groq);
    c.apiKey.clear();
    EXPECT_EQ(outcome(AiService::sendMessage(c, {AiMessage::user("hi")})),
              "!API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_TRUE(server.requests().isEmpty());
}

// Refused, broken, slow and misdirected answers: each fails with its own message, none of
// which holds the key, and none later than the deadline allows.
TEST_F(AiServiceTest, FailuresByKind) {
    using T = AiProviderType;
    const QByteArray longBody = QByteArray("<html>") + QByteArray(400, 'e');
    const QByteArray tail = aitest::answerBody(T::groq, "late");
    struct Case {
        const char *what;
        T type;
        HttpAnswer answer;
        QString expected; // a message, or its start when it ends in "*"
    };
    const std::vector<Case> cases = {
        {"401", T::openai, {401, R"({"error":{"message":"Invalid key"}})"}, "![OpenAI 401] Invalid key"},
        {"500 long", T::groq, {500, longBody, "text/html"}, "![Groq 500] Internal Server Error: " + QString(200, 'e')},
        {"201", T::claude, {201, R"({"message":"created"})"}, "![Claude 201] created"},
        {"echoed key",
         T::gemini,
         {400, R"({"error":{"message":"API key not valid: )" + kKey.toUtf8() + "\"}}"},
         "![Gemini 400] API key not valid: ***"},
        {"not JSON", T::groq, {200, "Service Unavailable", "text/plain"}, "!Groq: format response tidak dikenal"},
        {"cut off", T::groq, {.body = tail, .closeAfterBodyBytes = 10}, "!Gagal menghubungi Groq: *"},
        {"closed", T::openai, {.closeWithoutAnswer = true}, "!Gagal menghubungi OpenAI: *"},
        {"in time", T::groq, {.body = tail, .delayMs = 100}, "late"},
        {"too slow",
         T::claude,
         {.body = aitest::answerBody(T::claude, "late"), .delayMs = 1500},
         "!Claude: waktu habis menunggu response*"},
        {"trickle", T::groq, {.body = tail, .trickleIntervalMs = 40}, "!Groq: waktu habis menunggu response*"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        answers << c.answer;
        QElapsedTimer clock;
        clock.start();
        const QString got = send(c.type);
        EXPECT_LT(clock.elapsed(), 2500);
        if (c.expected.endsWith('*')) {
            EXPECT_TRUE(got.startsWith(c.expected.chopped(1))) << got.toStdString();
        } else {
            EXPECT_EQ(got, c.expected);
        }
        EXPECT_FALSE(got.contains(kKey));
    }
}

TEST_F(AiServiceTest, AClosedPortAndARedirectFailWithoutSendingTheKeyOn) {
    AiService::setBaseUrlForTesting(AiProviderType::groq,
                                    QUrl(QStringLiteral("http://127.0.0.1:%1").arg(testpeers::closedPort())));
    const QString closed = send(AiProviderType::groq);
    EXPECT_TRUE(closed.startsWith("!Gagal menghubungi Groq: ")) << closed.toStdString();
    EXPECT_FALSE(closed.contains(kKey));

    LoopbackHttpServer elsewhere(aitest::replyingWith("stolen"));
    for (AiProviderType t : {AiProviderType::groq, AiProviderType::claude}) {
        AiService::setBaseUrlForTesting(t, QUrl(server.baseUrl()));
        const QByteArray target =
            elsewhere.baseUrl().toUtf8() + (t == AiProviderType::groq ? "/openai/v1/chat/completions" : "/v1/messages");
        answers << HttpAnswer{.status = 302, .contentType = {}, .headers = {{"Location", target}}};
        EXPECT_EQ(send(t), QStringLiteral("![%1 302] redirected to %2, not followed: the API key goes to no other host.")
                               .arg(t == AiProviderType::groq ? "Groq" : "Claude", QString::fromUtf8(target)));
    }
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(AiServiceTest, SameHostRedirectsAreFollowedWithTheSameRequest) {
    using T = AiProviderType;
    const auto moved = [](int status, const QByteArray &to) { return HttpAnswer{.status = status, .contentType = {}, .headers = {{"Location", to}}}; };
    const struct {
        const char *what;
        QList<HttpAnswer> answers;
        QString expected; // the answer, or the failure's start after "!"
        int requests;
    } cases[] = {
        {"307 to another path", {moved(307, "/v2/chat"), aitest::answer(T::groq, "moved on")}, "moved on", 2},
        {"308 then 301", {moved(308, "/a"), moved(301, "/b?x=1"), aitest::answer(T::groq, "twice")}, "twice", 3},
        {"a loop", {moved(307, "/loop")}, "![Groq 307] more than 5 redirects.", 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype before = server.requests().size();
        answers = c.answers;
        EXPECT_EQ(send(T::groq, {AiMessage::user("question")}), c.expected);
        const auto sent = server.requests().mid(before);
        ASSERT_EQ(sent.size(), c.requests);
        for (const HttpExchange &r : sent) {
            EXPECT_EQ(r.method, "POST");
            EXPECT_EQ(r.header("Authorization"), "Bearer " + kKey.toUtf8());
            EXPECT_EQ(r.body, sent[0].body);
        }
        if (c.requests > 1) {
            EXPECT_EQ(sent[1].path, c.answers[0].headers[0].second);
        }
    }
}

TEST(AiServiceAnswers, AnHtmlErrorPageShowsItsStatusLineAndTextOnly) {
    const struct {
        const char *what;
        QByteArray body;
        QString reason;
        QString expected;
    } cases[] = {
        {"a gateway page",
         "<!DOCTYPE html><html><head><title>502</title><style>body{color:red}</style></head>"
         "<body><h1>Bad   Gateway</h1>\n<p>The upstream &amp; its &lt;proxy&gt; failed.</p><script>alert(1)</script></body></html>",
         "Bad Gateway", "[Groq 502] Bad Gateway: Bad Gateway The upstream & its <proxy> failed."},
        {"long text is cut", "<html><body>" + QByteArray(500, 'w') + "</body></html>", "Internal Server Error",
         "[Groq 500] Internal Server Error: " + QString(200, 'w')},
        {"only markup", "<html><body><script>x()</script></body></html>", "Service Unavailable", "[Groq 503] Service Unavailable"},
        {"JSON keeps its message", R"({"error":{"message":"rate limited"}})", "Too Many Requests", "[Groq 429] rate limited"},
    };
    for (const auto &c : cases) {
        const int status = QString(c.expected).mid(6, 3).toInt();
        QString got;
        try {
            AiService::readAnswer(AiProviderType::groq, status, c.body, c.reason);
        } catch (const AppException &e) {
            got = e.message();
        }
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_FALSE(got.contains('<') && got.contains("script")) << c.what;
    }
}

TEST_F(AiServiceTest, AnAnswerOfManyMegabytesIsReadWhole) {
    const QString big(4 * 1024 * 1024, QLatin1Char('z'));
    answers << aitest::answer(AiProviderType::openai, big) << HttpAnswer{503, QByteArray(5 * 1024 * 1024, '<'), "text/html"};
    AiService::setTimeoutsForTesting(20000, 20000);
    EXPECT_EQ(send(AiProviderType::openai).size(), big.size());
    EXPECT_EQ(send(AiProviderType::openai), "![OpenAI 503] " + QString(200, '<'));
}

TEST_F(AiServiceTest, SequentialCallsShareOneConnection) {
    answers << aitest::answer(AiProviderType::groq, "one") << aitest::answer(AiProviderType::groq, "two");
    ASSERT_EQ(send(AiProviderType::groq), "one");
    ASSERT_EQ(send(AiProviderType::groq), "two");
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_NE(requests[0].peerPort, 0);
    EXPECT_EQ(requests[0].peerPort, requests[1].peerPort);
}

TEST_F(AiServiceTest, ProbeAnswersOrTimesOut) {
    answers << aitest::answer(AiProviderType::openai, "OK");
    QFuture<QString> ok = AiService::testConnection(configOf(AiProviderType::openai));
    EXPECT_EQ(outcome(ok, 5000), "OK");
    const Json probe = aitest::bodyOf(server.requests().last());
    EXPECT_EQ(probe["messages"].size(), 2u);
    EXPECT_EQ(probe["messages"][1]["content"], "Reply with \"OK\" only.");

    answers << HttpAnswer{200, {}, "application/json", true};
    AiService::setTimeoutsForTesting(5000, 300);
    QElapsedTimer clock;
    clock.start();
    const QString slow = outcome(AiService::testConnection(configOf(AiProviderType::openai)), 5000);
    EXPECT_TRUE(slow.startsWith("!Koneksi gagal: ")) << slow.toStdString();
    EXPECT_LT(clock.elapsed(), 2000);

    AiProviderConfig none = configOf(AiProviderType::groq);
    none.apiKey.clear();
    EXPECT_EQ(outcome(AiService::testConnection(none)),
              "!Koneksi gagal: API Key belum diset. Silakan atur di Settings → AI Assistant.");
}

TEST(AiServiceTls, ATrustedCertificateConnectsAndAnUntrustedOneFails) {
    QTemporaryDir dir;
    QString why;
    const auto tls = makeLoopbackTls(dir.path(), &why);
    ASSERT_TRUE(tls.has_value()) << why.toStdString();
    // Two servers: a connection the client keeps to one of them is not asked again.
    LoopbackHttpServer trusted(aitest::replyingWith("secure"), tls->server);
    LoopbackHttpServer untrusted(aitest::replyingWith("secure"), tls->server);
    ASSERT_TRUE(trusted.baseUrl().startsWith("https://"));
    {
        aitest::AiRoute route(untrusted, 5000, 5000);
        const QString refused = outcome(AiService::sendMessage(configOf(AiProviderType::claude), {AiMessage::user("q")}));
        EXPECT_TRUE(refused.startsWith("!Gagal menghubungi Claude: ")) << refused.toStdString();
        EXPECT_TRUE(untrusted.requests().isEmpty());
    }
    aitest::AiRoute route(trusted, 5000, 5000, {tls->certificate});
    EXPECT_EQ(outcome(AiService::sendMessage(configOf(AiProviderType::claude), {AiMessage::user("q")})), "secure");
    EXPECT_EQ(trusted.requests().size(), 1);
}

} // namespace

} // namespace ai_service_test

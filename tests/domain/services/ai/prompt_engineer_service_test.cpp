#include <QCoreApplication>
#include <gtest/gtest.h>
#include <random>

#include "core/utils/async.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/ai/prompt_engineer_service.h"
#include "support/ai_loopback.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/qt_printers.h"

namespace prompt_engineer_service_test {

namespace {

using Service = PromptEngineerService;

Json parsed(const char *text) { return Json::parse(text); }

// The walk as first described: a scan from every "{", resumed one character later when it
// never closes. The linear candidates must give exactly this.
QStringList rescanningCandidates(const QString &text) {
    QStringList out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != QLatin1Char('{')) {
            ++i;
            continue;
        }
        int depth = 0;
        bool inString = false, escaped = false;
        qsizetype close = -1;
        for (qsizetype j = i; j < text.size() && close < 0; ++j) {
            const QChar c = text[j];
            if (inString) {
                if (escaped)
                    escaped = false;
                else if (c == QLatin1Char('\\'))
                    escaped = true;
                else if (c == QLatin1Char('"'))
                    inString = false;
            } else if (c == QLatin1Char('"')) {
                inString = true;
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}')) {
                if (depth == 1)
                    close = j;
                else
                    --depth;
            }
        }
        if (close < 0) {
            ++i;
            continue;
        }
        out << text.mid(i, close - i + 1);
        i = close + 1;
    }
    return out;
}

QStringList candidatesOf(const QString &text) {
    QStringList out;
    ObjectCandidates candidates = Service::_objectCandidates(text);
    while (const auto c = candidates.next()) out << c->toString();
    return out;
}

TEST(PromptEngineerExtract, CandidatesFollowStringsAndUnclosedBraces) {
    struct Case {
        QString text;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"no braces here", {}},
        {R"(a {"x":1} b {"y":{"z":2}} c)", {R"({"x":1})", R"({"y":{"z":2}})"}},
        {R"({"s":"} { \" }"} tail)", {R"({"s":"} { \" }"})"}},
        {R"(Note { this is prose {"prompt":"p"})", {R"({"prompt":"p"})"}},
        {"{{{{", {}},
        // The first scan never closes (a quote swallows the rest); the walk resumes after it
        // and finds the object that begins inside that string.
        {R"({"open": "never closed {"ok":1})", {R"({"ok":1})"}},
        {R"(\"{"a":1})", {R"({"a":1})"}},          // a backslash outside a string is plain
        {"}{}", {"{}"}},
    };
    for (const Case &c : cases) EXPECT_EQ(candidatesOf(c.text), c.expected) << c.text.toStdString();

    // Random texts over the characters that matter, against the rescanning walk.
    std::mt19937 rng(20240611);
    const QString alphabet = QStringLiteral("{}\"\\a ");
    std::uniform_int_distribution<int> length(0, 48), pick(0, int(alphabet.size()) - 1);
    for (int round = 0; round < 4000; ++round) {
        QString text;
        for (int n = length(rng); n > 0; --n) text += alphabet[pick(rng)];
        ASSERT_EQ(candidatesOf(text), rescanningCandidates(text)) << text.toStdString();
    }
}

TEST(PromptEngineerExtract, LastObjectWithTheKeyWins) {
    struct Case {
        const char *answer;
        const char *key;
        std::optional<const char *> expected; // JSON text, none for no object
    };
    const std::vector<Case> cases = {
        {"<think>planning {\"questions\": 1}</think>\n{\"questions\": [2]}", "questions", R"({"questions":[2]})"},
        {"Sure! Here it is: {\"prompt\": \"a } b \\\" { c\"} Hope it helps.", "prompt", R"({"prompt":"a } b \" { c"})"},
        {R"({"title":"t"} and {"prompt":"second"})", "prompt", R"({"prompt":"second"})"},
        {R"({"prompt":"first"} {"prompt":"later"})", "prompt", R"({"prompt":"later"})"},
        {R"({"a":1} {"b":2})", "prompt", R"({"a":1})"},
        {R"({"x":{"prompt":"nested"}})", "prompt", R"({"x":{"prompt":"nested"}})"}, // nested objects are not candidates
        {R"(Note { not closed {"prompt":"p"})", "prompt", R"({"prompt":"p"})"},
        {R"([{"prompt":"in an array"}])", "prompt", R"({"prompt":"in an array"})"},
        {R"({not json} {"prompt":1})", "prompt", R"({"prompt":1})"},
        {"```json\n{\"questions\": []}\n```", "questions", R"({"questions":[]})"},
        {"plain prose", "prompt", std::nullopt},
        {"", "prompt", std::nullopt},
    };
    for (const Case &c : cases) {
        const auto got = Service::_extractJson(QString::fromUtf8(c.answer), c.key);
        if (c.expected)
            EXPECT_EQ(got.value_or(Json()), parsed(*c.expected)) << c.answer;
        else
            EXPECT_FALSE(got.has_value()) << c.answer;
    }
    // The worst case: 32 KB of braces that never close, and an object after them.
    const QString braces(32 * 1024, QLatin1Char('{'));
    EXPECT_FALSE(Service::_extractJson(braces, "prompt").has_value());
    EXPECT_EQ(Service::_extractJson(braces + R"({"prompt":"end"})", "prompt").value_or(Json()), parsed(R"({"prompt":"end"})"));
}

TEST(PromptEngineerExtract, FencesReadinessAndSnippets) {
    EXPECT_EQ(Service::_stripFence("before ```json\n  {\"a\":1}\n``` after ```x```"), "{\"a\":1}\n");
    EXPECT_EQ(Service::_stripFence("```python\nprint(1)\n```"), "python\nprint(1)\n");
    EXPECT_EQ(Service::_stripFence("```\n```"), "");
    EXPECT_EQ(Service::_stripFence("no fence ``` only one"), "no fence ``` only one");

    struct Readiness {
        const char *json;
        int expected;
    };
    for (const Readiness &r : std::vector<Readiness>{{"150", 100},
                                                      {"-5", 0},
                                                      {"72.9", 72},
                                                      {"\"80\"", 80},
                                                      {"\"80%\"", 0},
                                                      {"null", 0},
                                                      {"true", 0},
                                                      {"1e300", 100},
                                                      {"-0.5", 0},
                                                      {"18446744073709551615", 100},
                                                      {"\"99999999999999999999\"", 0}})
        EXPECT_EQ(Service::_clampReadiness(parsed(r.json)), r.expected) << r.json;

    EXPECT_EQ(Service::_snippet("  short  "), "short");
    const QString exact(300, QLatin1Char('x'));
    EXPECT_EQ(Service::_snippet(exact), exact);
    EXPECT_EQ(Service::_snippet(" " + exact + "yz "), exact + QChar(0x2026));
    // A character outside the BMP is never cut in half.
    EXPECT_EQ(Service::_snippet(QString(299, QLatin1Char('x')) + QStringLiteral("😀tail")), QString(299, QLatin1Char('x')) + QChar(0x2026));
}

TEST(PromptEngineerReaders, QuestionsAndOptions) {
    struct OptionCase {
        const char *json;
        PromptOption expected;
    };
    for (const OptionCase &c : std::vector<OptionCase>{{R"("PostgreSQL")", {"PostgreSQL", ""}},
                                                        {R"({"text":"A","description":"B"})", {"A", "B"}},
                                                        {R"({"label":" L ","hint":null,"description":"D"})", {" L ", "D"}},
                                                        {R"({"label":5,"hint":true})", {"5", "true"}},
                                                        {"7", {"", ""}}})
        EXPECT_EQ(PromptOption::fromJson(parsed(c.json)), c.expected) << c.json;

    const PromptQuestion q = PromptQuestion::fromJson(
        parsed(R"({"question":" Which DB? ","why":null,"multi":"true","options":["MySQL",{"label":"  "},{"text":"SQLite"},3]})"), 2);
    EXPECT_EQ(q.id, "q2");
    EXPECT_EQ(q.question, " Which DB? ");
    EXPECT_EQ(q.why, "");
    EXPECT_FALSE(q.multi);
    EXPECT_EQ(q.options, (QList<PromptOption>{{"MySQL", ""}, {"SQLite", ""}}));
    EXPECT_TRUE(PromptQuestion::fromJson(parsed(R"({"id":7,"question":"x","multi":true})"), 0).multi);
    EXPECT_EQ(PromptQuestion::fromJson(parsed(R"({"id":7,"question":"x"})"), 0).id, "7");

    // Positions count every element; blank questions go, one without options stays.
    const PromptQuestionRound round = Service::readRound(
        parsed(R"({"readiness":"45","note":" still vague ","questions":[{"question":"A?"},5,{"question":"B?","options":[]},{"question":"  "}]})"),
        "answer");
    ASSERT_EQ(round.questions.size(), 2);
    EXPECT_EQ(round.questions[0].id, "q0");
    EXPECT_EQ(round.questions[1].id, "q2");
    EXPECT_EQ(round.readiness, 45);
    EXPECT_EQ(round.note, " still vague ");

    struct Failure {
        const char *json;
        QString message;
    };
    const QString longAnswer = QString(310, QLatin1Char('a'));
    for (const Failure &f : std::vector<Failure>{
             {R"({"questions":[{"question":" "}]})", "AI tidak memberi pertanyaan apa pun.\n\n" + QString(300, 'a') + QChar(0x2026)},
             {R"({"questions":null})", "AI tidak memberi pertanyaan apa pun.\n\n" + QString(300, 'a') + QChar(0x2026)},
             {R"({"questions":3})", R"(Format jawaban AI tidak sesuai: "questions" seharusnya list, bukan number.)"},
             {R"({"questions":[{"question":"a","options":"x"}]})",
              R"(Format jawaban AI tidak sesuai: "options" seharusnya list, bukan string.)"}}) {
        try {
            Service::readRound(parsed(f.json), longAnswer);
            ADD_FAILURE() << f.json;
        } catch (const PromptEngineerException &e) {
            EXPECT_EQ(e.toString(), f.message) << f.json;
        }
    }
}

TEST(PromptEngineerReaders, GeneratedPrompt) {
    const GeneratedPrompt p = Service::readPrompt(
        parsed(R"({"title":" T ","prompt":" Do it ","system_prompt":null,)"
               R"("breakdown":{"role":"  r  ","task":"","output_format":"x","n":null,"num":5},"tips":["  a  ","",null,3]})"),
        "ignored");
    EXPECT_EQ(p.title, "T");
    EXPECT_EQ(p.prompt, "Do it");
    EXPECT_EQ(p.systemPrompt, "");
    EXPECT_EQ(p.breakdown, (QList<QPair<QString, QString>>{{"role", "r"}, {"output_format", "x"}, {"num", "5"}}));
    EXPECT_EQ(p.tips, (QStringList{"a", "null", "3"}));
    EXPECT_TRUE(Service::readPrompt(parsed(R"({"prompt":"p","breakdown":["x"]})"), "").breakdown.isEmpty());
    try {
        Service::readPrompt(parsed(R"({"prompt":"p","tips":"one"})"), "");
        ADD_FAILURE();
    } catch (const PromptEngineerException &e) {
        EXPECT_TRUE(e.message().contains("\"tips\"")) << e.message().toStdString();
    }
    // Without a usable "prompt" the answer itself is the prompt.
    EXPECT_EQ(Service::readPrompt(parsed(R"({"title":"x","prompt":" "})"), R"({"title":"x","prompt":" "})").prompt,
              R"({"title":"x","prompt":" "})");
    EXPECT_EQ(Service::readPrompt(std::nullopt, "<think>x</think>Here:\n```\nWrite a haiku\n```").prompt, "Write a haiku");
}

TEST(PromptEngineerRecords, AnswersAndBrief) {
    const PromptAnswer a{"stack", "Stack?", {"Laravel", "MySQL"}, "  with Redis  "};
    EXPECT_EQ(a.display(), "Laravel · MySQL · with Redis");
    EXPECT_FALSE(a.isEmpty());
    EXPECT_TRUE(PromptAnswer::empty("id", "q").copyWith(QStringList{}, QStringLiteral("   ")).isEmpty());
    EXPECT_EQ(a.copyWith(std::nullopt, QString()).display(), "Laravel · MySQL");
    EXPECT_EQ(a.copyWith(QStringList{}).display(), "with Redis");
    EXPECT_EQ(a.copyWith(QStringList{}).questionId, "stack");

    const PromptBrief brief{"goal", PromptCategory::sql, PromptTargetAi::imageGen, PromptLanguage::followInput,
                            PromptDetail::veryDetailed};
    EXPECT_EQ(json::dump(brief.toJson()),
              R"({"goal":"goal","category":"sql","targetAi":"imageGen","language":"followInput","detail":"veryDetailed"})");
    EXPECT_EQ(PromptCategories::textForm(PromptCategory::coding), "PromptCategory.coding");
    EXPECT_EQ(PromptCategories::labelKey(PromptCategory::marketing), "pe_cat_marketing");
}

// --- against the loopback AI server ---

class PromptServiceTest : public ::testing::Test {
protected:
    void SetUp() override { config.apiKey = QStringLiteral("gsk-test"); }

    // The user message of every request the server received, in order.
    QStringList userMessages() const {
        QStringList out;
        for (const HttpExchange &r : server.requests())
            out << QString::fromStdString(aitest::bodyOf(r)["messages"].back()["content"].get<std::string>());
        return out;
    }
    QStringList systemTexts() const {
        QStringList out;
        for (const HttpExchange &r : server.requests())
            out << QString::fromStdString(aitest::bodyOf(r)["messages"].front()["content"].get<std::string>());
        return out;
    }
    template <typename T> QString outcome(QFuture<T> f) {
        const QString failure = testawait::failureTextOf(f, 10000);
        return failure.isEmpty() ? QStringLiteral("ok") : failure;
    }

    // Answers in order; once they are used up the last one repeats.
    QStringList replies;
    QString last = QStringLiteral("{}");
    LoopbackHttpServer server{[this](const HttpExchange &r) {
        if (!replies.isEmpty()) last = replies.takeFirst();
        return aitest::answer(aitest::kindOf(r).value_or(AiProviderType::groq), last);
    }};
    aitest::AiRoute route{server, 3000, 2000};
    AiProviderConfig config{AiProviderType::groq};
};

const char *const kFirstQuestionRequest = R"(The user wants to build this:
"""
Bikin API absensi
karyawan
"""

Category      : SQL / database
Target model  : Anthropic Claude
Final prompt language: English
Verbosity     : concise (short, no filler)

Already answered (round 0):
(nothing answered yet — this is the first round)

Ask the first batch of clarifying questions that would
most improve the final prompt. Requirements:
- 3 to 5 questions, each targeting a DIFFERENT missing decision.
- Never repeat a question already answered above; go deeper instead.
- Each question gets 3 to 5 concrete, mutually exclusive options that a
  non-expert can pick without extra research. Options must be specific
  (e.g. "Laravel 11 + MySQL", not "a framework").
- Set "multi": true only when picking several options together makes sense.
- Write "question", "why", and every option in English.
- "readiness" = your honest 0-100 estimate of how complete the information is
  AFTER the answers listed above (before this new batch is answered).

Return exactly this JSON shape:
{
  "readiness": 45,
  "note": "one short sentence on what is still missing",
  "questions": [
    {
      "id": "stack",
      "question": "...",
      "why": "...",
      "multi": false,
      "options": [{"label": "...", "hint": "..."}]
    }
  ]
}
)";

const char *const kSystemPrompt = R"(You are a senior prompt engineer. You help a user turn a rough idea into a
precise, high-quality prompt for an AI model.

Rules that always apply:
- Output ONLY the JSON object requested. Your reply must start with { and end
  with }. No prose before or after, no markdown code fences.
- Do not think out loud, do not narrate your plan, never emit <think> tags.
- Never invent facts about the user's project. If something is unknown, ask.
- Prefer concrete, checkable wording over vague adjectives.
)";

const char *const kRepeatNote = R"(
Your previous reply was not valid JSON and could not be used. Reply again with
the JSON object only: first character "{", last character "}", nothing else —
no explanation, no reasoning, no code fence.)";

const char *const kRoundReply = R"({"readiness": 30, "note": "n", "questions": [{"id": "db", "question": "DB?"}]})";

const PromptBrief kAbsensi{"Bikin API absensi\nkaryawan", PromptCategory::sql, PromptTargetAi::claude, PromptLanguage::english,
                           PromptDetail::concise};

TEST_F(PromptServiceTest, QuestionRequestsByteForByte) {
    replies = {kRoundReply};
    EXPECT_EQ(outcome(Service::askQuestions(kAbsensi, config, {}, 1, "en")), "ok");

    // The third request: round slot 2, "next", the answers that are not empty, Indonesian.
    const QList<PromptAnswer> answers = {{"db", "DB?", {"MySQL", "Redis"}, " cache "},
                                         {"auth", "Auth?", {}, "   "},
                                         {"api", "API style?", {"REST"}, ""}};
    EXPECT_EQ(outcome(Service::askQuestions(kAbsensi, config, answers, 3, "id")), "ok");
    // A goal that quotes a slot's name is sent as written.
    EXPECT_EQ(outcome(Service::askQuestions({"use «answers» here"}, config, {}, 1, "xx")), "ok");

    const QStringList sent = userMessages();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], QString::fromUtf8(kFirstQuestionRequest));
    QString third = QString::fromUtf8(kFirstQuestionRequest);
    third.replace("(round 0):\n(nothing answered yet — this is the first round)",
                  "(round 2):\n- DB?\n  → MySQL · Redis · cache\n- API style?\n  → REST");
    third.replace("Ask the first batch", "Ask the next batch");
    third.replace("every option in English.", "every option in Indonesian.");
    EXPECT_EQ(sent[1], third);
    EXPECT_TRUE(sent[2].startsWith("The user wants to build this:\n\"\"\"\nuse «answers» here\n\"\"\"\n\nCategory      : Code / "
                                   "software development\nTarget model  : Any modern LLM\nFinal prompt language: the same "
                                   "language as the user's goal text\nVerbosity     : balanced\n"));
    EXPECT_TRUE(sent[2].contains("every option in English.")) << "a code other than \"id\" asks for English";
    EXPECT_EQ(systemTexts(), QStringList(3, QString::fromUtf8(kSystemPrompt)));
}

TEST_F(PromptServiceTest, GenerationRequestsByteForByte) {
    replies = {R"({"prompt":"P"})"};
    const PromptBrief brief{"Landing page kopi", PromptCategory::marketing, PromptTargetAi::chatgpt, PromptLanguage::indonesian,
                            PromptDetail::veryDetailed};
    const QList<PromptAnswer> answers = {{"aud", "Siapa audiensnya?", {"Mahasiswa", "Pekerja"}, "  kota besar  "},
                                         {"tone", "Nada?", {}, ""}};
    EXPECT_EQ(outcome(Service::generate(answers, brief, config, "OLD PROMPT\nline2", "  lebih singkat  ")), "ok");
    EXPECT_EQ(outcome(Service::generate(answers, brief, config, "OLD PROMPT", "   ")), "ok");
    EXPECT_EQ(outcome(Service::generate({answers[1]}, brief, config)), "ok");

    const QString withCorrection = QStringLiteral(R"(Write the final prompt.

The user's goal:
"""
Landing page kopi
"""

Category      : Marketing / copywriting
Target model  : OpenAI ChatGPT / GPT-4 class
Verbosity     : very detailed (thorough, spelled out)

Clarifying answers:
- Siapa audiensnya?
  → Mahasiswa · Pekerja · kota besar

The user was not satisfied with this previous prompt:
"""
OLD PROMPT
line2
"""
Apply this correction: lebih singkat


Requirements for the prompt you write:
- Write it in Indonesian.
- It must be ready to paste as-is — no placeholders like [fill this in] unless
  the user genuinely has to supply a file or value, and then mark them clearly.
- Fold every answer above into the prompt; do not lose a single decision.
- Tune it for OpenAI ChatGPT / GPT-4 class.
- Include, when they apply: the role, the context, the exact task, hard
  constraints, the expected output format, and how to handle uncertainty.
- "system_prompt" is optional: fill it only if separating a system message
  genuinely helps for this target model, otherwise use an empty string.
- "breakdown" explains your own prompt back to the user, one short sentence per
  part, in the same language as the prompt.

Return exactly this JSON shape:
{
  "title": "short name for this prompt, max 6 words",
  "prompt": "the full prompt text",
  "system_prompt": "",
  "breakdown": {
    "role": "...",
    "context": "...",
    "task": "...",
    "constraints": "...",
    "output_format": "..."
  },
  "tips": ["short tip on how to use or adjust this prompt"]
}
)");
    const QStringList sent = userMessages();
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0], withCorrection);
    QString plain = withCorrection;
    plain.replace("\nThe user was not satisfied with this previous prompt:\n\"\"\"\nOLD PROMPT\nline2\n\"\"\"\nApply this "
                  "correction: lebih singkat\n",
                  "");
    EXPECT_EQ(sent[1], plain) << "a blank correction adds no block";
    QString skipped = plain;
    skipped.replace("- Siapa audiensnya?\n  → Mahasiswa · Pekerja · kota besar",
                    "(the user skipped the clarifying questions — infer sensible defaults and state them explicitly "
                    "inside the prompt)");
    EXPECT_EQ(sent[2], skipped);
}

// One row per answer sequence: how many requests went out and what the operation gave.
TEST_F(PromptServiceTest, OneRepetitionOnlyWithoutAnyObject) {
    const QString longProse = QString(400, QLatin1Char('p'));
    const QString noJson = "AI tidak mengembalikan JSON yang bisa dibaca, bahkan setelah diminta ulang. Model yang \"berpikir "
                           "keras\" sering begini — coba ganti model di Settings → AI Assistant, atau tekan \"Lewati, buat "
                           "sekarang\".\n\n";
    struct Case {
        const char *name;
        bool questions; // askQuestions, else generate
        QStringList replies;
        int requests;
        QString result; // "ok:" + the first question or the prompt, or the failure's text form
    };
    const std::vector<Case> cases = {
        {"prose around JSON", true, {"Sure!\n" + QString(kRoundReply) + "\nAnything else?"}, 1, "ok:DB?"},
        {"fenced object", false, {"```json\n{\"title\":\"T\",\"prompt\":\"Fenced\"}\n```"}, 1, "ok:Fenced"},
        {"no JSON, then JSON", true, {"I think we should ask about the database.", kRoundReply}, 2, "ok:DB?"},
        {"no JSON twice", true, {"first prose", longProse}, 2, noJson + QString(300, 'p') + QChar(0x2026)},
        {"object with a blank prompt", false, {R"({"title":"T","prompt":"  "})"}, 1, R"(ok:{"title":"T","prompt":"  "})"},
        {"two empty fenced blocks", false, {"```\n```", "```json\n```"}, 2, "AI mengembalikan jawaban kosong."},
        {"prose prompt after the repetition", false, {"no", "Here you go:\n```\nWrite a haiku.\n```"}, 2, "ok:Write a haiku."},
        {"a 32 KB answer of braces", true, {QString(32 * 1024, '{'), QString(32 * 1024, '{')}, 2,
         noJson + QString(300, '{') + QChar(0x2026)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([replies = std::make_shared<QStringList>(c.replies), last = std::make_shared<QString>()](
                              const HttpExchange &r) {
            if (!replies->isEmpty()) *last = replies->takeFirst();
            return aitest::answer(aitest::kindOf(r).value_or(AiProviderType::groq), *last);
        });
        const int before = int(server.requests().size());
        QString got;
        if (c.questions) {
            auto f = Service::askQuestions(kAbsensi, config, {}, 1, "en");
            got = outcome(f);
            if (got == "ok") got = "ok:" + f.result().questions.first().question;
        } else {
            auto f = Service::generate({}, kAbsensi, config);
            got = outcome(f);
            if (got == "ok") got = "ok:" + f.result().prompt;
        }
        EXPECT_EQ(got, c.result);
        const QStringList sent = userMessages().mid(before);
        ASSERT_EQ(sent.size(), c.requests);
        if (c.requests == 2) {
            EXPECT_EQ(sent[1], sent[0] + "\n" + QString::fromUtf8(kRepeatNote));
        }
        EXPECT_EQ(systemTexts().mid(before), QStringList(c.requests, QString::fromUtf8(kSystemPrompt)));
    }
}

TEST_F(PromptServiceTest, ServiceFailuresPassThrough) {
    // Without a key nothing is sent.
    AiProviderConfig keyless(AiProviderType::groq);
    EXPECT_EQ(outcome(Service::askQuestions(kAbsensi, keyless, {}, 1, "en")),
              "Exception: API Key belum diset. Silakan atur di Settings → AI Assistant.");
    EXPECT_TRUE(server.requests().isEmpty());

    // A refused repetition ends the operation with its own failure.
    int calls = 0;
    server.setHandler([&calls](const HttpExchange &r) {
        return ++calls == 1 ? aitest::answer(*aitest::kindOf(r), "prose only")
                            : HttpAnswer{500, R"({"error":{"message":"overloaded"}})"};
    });
    EXPECT_EQ(outcome(Service::generate({}, kAbsensi, config)), "Exception: [Groq 500] overloaded");
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(PromptServiceTest, TryRunUsesItsOwnOrTheDefaultSystemPrompt) {
    replies = {"answer one", "answer two"};
    EXPECT_EQ(testawait::await(Service::tryRun(config, {"", "Say hi", "", {}, {}}), 10000), "answer one");
    EXPECT_EQ(testawait::await(Service::tryRun(config, {"", "Say hi", "Be terse.", {}, {}}), 10000), "answer two");
    EXPECT_EQ(systemTexts(), (QStringList{AiService::defaultSystemPrompt(), "Be terse."}));
    EXPECT_EQ(userMessages(), (QStringList{"Say hi", "Say hi"}));
}

} // namespace

} // namespace prompt_engineer_service_test

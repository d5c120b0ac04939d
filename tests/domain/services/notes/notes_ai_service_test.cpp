#include "domain/services/notes/notes_ai_service.h"

#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "support/ai_loopback.h"
#include "support/await.h"

namespace notes_ai_service_test {

AiProviderConfig openAi() {
    AiProviderConfig c(AiProviderType::openai);
    c.apiKey = QStringLiteral("sk-test");
    return c;
}

// The system and user texts of an OpenAI chat request.
std::pair<QString, QString> sent(const HttpExchange &request) {
    const Json body = aitest::bodyOf(request);
    QString system, user;
    for (const Json &m : body["messages"]) {
        const QString text = QString::fromStdString(m["content"].get<std::string>());
        if (m["role"] == "system") system = text;
        if (m["role"] == "user") user = text;
    }
    return {system, user};
}

TEST(NotesAiServiceTest, TheElevenActionsInOrder) {
    QStringList names, labels;
    for (const NoteAiActionInfo &a : NotesAiService::actions()) {
        names << NotesAiService::actionName(a.action);
        labels << a.label;
    }
    EXPECT_EQ(names.size(), 11);
    EXPECT_EQ(names.first(), "NoteAiAction.summarize");
    EXPECT_EQ(names.last(), "NoteAiAction.custom");
    EXPECT_EQ(NotesAiService::info(NoteAiAction::translateEn).subtitle, "Translate → English");
    EXPECT_EQ(NotesAiService::info(NoteAiAction::custom).title, "Ask AI…");
    EXPECT_EQ(labels.join(","), "Summary,Meeting Notes,Action items,Writing Improvement,Spelling Correction,Shorter Version,"
                                "Longer Version,Translation (EN),Translation (ID),Continuation,AI");
}

TEST(NotesAiServiceTest, RequestsCarryTheSystemPromptAndThePromptBeforeThePage) {
    LoopbackHttpServer server(aitest::replyingWith("  the answer \n"));
    aitest::AiRoute route(server);
    const QString page = QStringLiteral("# Standup\n\n- ship it\n");
    struct Case {
        NoteAiAction action;
        std::optional<QString> custom;
        QString prompt;
    };
    const Case cases[] = {
        {NoteAiAction::summarize, std::nullopt,
         "Summarize the following note into a short, clear summary (3-6 sentences or bullet points, whichever fits best):\n\n" + page},
        {NoteAiAction::meetingNotes, std::nullopt,
         "Turn the following raw meeting notes into clean, structured minutes. Use these Markdown sections (translate the headings "
         "to the note's language):\n## Ringkasan\n(2-4 sentence overview)\n## Poin Penting\n(bullet points)\n## Keputusan\n"
         "(bullet points, or \"-\" if none)\n## Action Items\n(checkbox list \"- [ ] task — owner — due\", or \"-\" if none)\n\n"
         "Raw notes:\n" + page},
        {NoteAiAction::actionItems, std::nullopt,
         "Extract every actionable task from the following note. Return ONLY a plain list, one task per line, no bullets, no "
         "numbering, no extra text. Include owner and due date inline if mentioned. If there are no tasks, return exactly \"NONE\"."
         "\n\nNote:\n" + page},
        {NoteAiAction::translateId, std::nullopt,
         "Translate the following text to Indonesian (Bahasa Indonesia). Preserve Markdown formatting. Return only the translation:\n\n" + page},
        {NoteAiAction::custom, QStringLiteral("list the risks"), "list the risks:\n\n" + page},
        {NoteAiAction::custom, std::nullopt, "Process:\n\n" + page},
    };
    for (const Case &c : cases)
        EXPECT_EQ(testawait::await(NotesAiService::run(c.action, openAi(), page, c.custom)), "the answer");
    const QList<HttpExchange> requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    const QString system = sent(requests.first()).first;
    const QStringList lines = system.split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_FALSE(system.endsWith('\n'));
    EXPECT_TRUE(lines[0].contains("writing and note-taking assistant"));
    EXPECT_EQ(lines.mid(1).join('\n'),
              "You help the user summarize, structure, translate, and improve their notes and meeting minutes.\nRules:\n"
              "- Respond in the SAME language as the user's note content unless explicitly asked to translate.\n"
              "- Be concise and well-structured. Use Markdown (headings, bullet lists, **bold**) when it helps.\n"
              "- For meeting notes, extract concrete decisions and action items with owners/dates when present.\n"
              "- Do NOT invent facts that are not in the source text. If the note is empty or unclear, say so briefly.\n"
              "- Output ONLY the requested content — no preamble like \"Here is...\" and no closing remarks.");
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(sent(requests[int(i)]).first, system);
        EXPECT_EQ(sent(requests[int(i)]).second, cases[i].prompt) << i;
    }
}

TEST(NotesAiServiceTest, ActionItemsFromAnAnswer) {
    struct Case {
        const char *name;
        const char *answer;
        QStringList tasks;
    };
    const Case cases[] = {
        {"none in any case", "  none \n", {}},
        {"numbered lines", "1. Call Budi\n2. Send the deck — Sari", {"Call Budi", "Send the deck — Sari"}},
        {"check box markers", "- [ ] Book the room\n* [x] Pay\n", {"Book the room", "Pay"}},
        {"a lower-case x is eaten", "xerox the forms\nXerox stays", {"erox the forms", "Xerox stays"}},
        {"empty and NONE lines dropped", "Fix it\n\n - \nNONE\n", {"Fix it"}},
    };
    for (const Case &c : cases) EXPECT_EQ(NotesAiService::actionItemsFrom(QString::fromUtf8(c.answer)), c.tasks) << c.name;
}

TEST(NotesAiServiceTest, ServiceFailuresPassThrough) {
    LoopbackHttpServer server([](const HttpExchange &) { return HttpAnswer{500, R"({"error":{"message":"overloaded"}})"}; });
    aitest::AiRoute route(server);
    QFuture<QString> f = NotesAiService::run(NoteAiAction::summarize, openAi(), "page text here");
    async::waitFor(f, 10000);
    try {
        f.waitForFinished();
        FAIL() << "no failure";
    } catch (const AppException &e) {
        EXPECT_TRUE(e.message().contains("overloaded")) << e.message().toStdString();
    }
    AiProviderConfig noKey(AiProviderType::openai);
    QFuture<QStringList> g = NotesAiService::extractActionItems(noKey, "page");
    async::waitFor(g, 5000);
    EXPECT_TRUE(async::errorOf(g));
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace notes_ai_service_test

// The AI chat's splitter of an answer into text and fenced code blocks, over any answer text:
// the parts are never empty and give back the content in order, each code part framed by
// "```", its tag and at most one line break; the block tests answer for every part.
#include "fuzz_input.h"
#include "presentation/screens/ai_assistant/chat_markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString content = fuzz::textOf(data, size);
    const QList<ChatMarkdown::TextPart> parts = ChatMarkdown::parseMarkdown(content);
    fuzz::require(!parts.isEmpty());
    qsizetype at = 0;
    for (const ChatMarkdown::TextPart &part : parts) {
        if (!part.isCode) {
            fuzz::require(QStringView(content).mid(at).startsWith(part.text));
            at += part.text.size();
            continue;
        }
        const QString open = QStringLiteral("```") + part.language;
        fuzz::require(QStringView(content).mid(at).startsWith(open));
        at += open.size();
        if (!QStringView(content).mid(at).startsWith(part.text + QStringLiteral("```"))) {
            fuzz::require(at < content.size() && content[at] == QLatin1Char('\n'));
            ++at;
        }
        fuzz::require(QStringView(content).mid(at).startsWith(part.text + QStringLiteral("```")));
        at += part.text.size() + 3;
        (void)ChatMarkdown::runnableLangId(part.language, part.text);
        fuzz::require(!(ChatMarkdown::isHtml(part.language, part.text) && ChatMarkdown::runnableLangId(part.language, part.text)));
    }
    fuzz::require(at == content.size());
    return 0;
}

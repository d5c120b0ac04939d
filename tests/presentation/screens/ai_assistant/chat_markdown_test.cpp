#include <gtest/gtest.h>

#include "presentation/screens/ai_assistant/chat_markdown.h"

namespace chat_markdown_test {

namespace {

using ChatMarkdown::TextPart;

TextPart text(const QString &t) { return {t, false, {}}; }
TextPart code(const QString &t, const QString &lang = {}) { return {t, true, lang}; }

struct SplitCase {
    const char *name;
    QString content;
    QList<TextPart> parts;
};

TEST(ChatMarkdownTest, SplitsTextAndFencedBlocks) {
    const QList<SplitCase> cases = {
        {"text, a python block, text", "Here it is:\n```python\nprint('hi')\n```\nThat is all.",
         {text("Here it is:\n"), code("print('hi')\n", "python"), text("\nThat is all.")}},
        {"code on the fence line takes the word as its tag", "```x = 1```", {code(" = 1", "x")}},
        {"an unclosed fence stays text with its backticks", "Look: ```js\nlet a = 1;", {text("Look: ```js\nlet a = 1;")}},
        {"an empty fence", "a``````b", {text("a"), code(""), text("b")}},
        {"only a fence", "```\nls -la\n```", {code("ls -la\n")}},
        {"white space around a block stays as it is", "  \n```sh\nls\n```\n\n", {text("  \n"), code("ls\n", "sh"), text("\n\n")}},
        {"empty content", "", {text("")}},
        {"white space only", " \n ", {text(" \n ")}},
        {"c++ keeps its pluses", "```c++\nint main() {}\n```", {code("int main() {}\n", "c++")}},
        {"a tag stops at the first non-word character", "```objective-c\nx\n```", {code("-c\nx\n", "objective")}},
        {"only one line break is taken after the tag", "```py\n\nx```", {code("\nx", "py")}},
        {"two blocks, nothing between", "```a\n1```" "```b\n2```", {code("1", "a"), code("2", "b")}},
        {"a third fence is left open", "```\none\n``` and ```", {code("one\n"), text(" and ```")}},
    };
    for (const SplitCase &c : cases) EXPECT_EQ(ChatMarkdown::parseMarkdown(c.content), c.parts) << c.name;
}

TEST(ChatMarkdownTest, RunnableTagsMapToTheRunnersLanguages) {
    const QList<std::pair<QString, QString>> runnable = {
        {"python", "python"}, {"python3", "python"}, {"py", "python"},   {"javascript", "javascript"}, {"js", "javascript"},
        {"node", "javascript"}, {"typescript", "typescript"}, {"ts", "typescript"}, {"go", "go"}, {"golang", "go"},
        {"php", "php"},       {"rust", "rust"},     {"rs", "rust"},     {"java", "java"},     {"c", "c"},
        {"cpp", "cpp"},       {"c++", "cpp"},       {"ruby", "ruby"},   {"rb", "ruby"},       {"bash", "bash"},
        {"sh", "bash"},       {"shell", "bash"},    {"dart", "dart"},   {"kotlin", "kotlin"}, {"kt", "kotlin"},
        {" PY ", "python"},   {"Kotlin", "kotlin"},
    };
    for (const auto &[tag, id] : runnable) EXPECT_EQ(ChatMarkdown::runnableLangId(tag, "x"), id) << tag.toStdString();
    for (const QString tag : {"sql", "json", "", "html", "log", "pyth"}) EXPECT_EQ(ChatMarkdown::runnableLangId(tag, "x"), std::nullopt) << tag.toStdString();
    // HTML wins over the tag: a block never has both Run and Preview.
    EXPECT_EQ(ChatMarkdown::runnableLangId("js", "document.write('<html>')"), std::nullopt);
}

TEST(ChatMarkdownTest, HtmlByTagOrByContent) {
    struct Case {
        QString language, code;
        bool html;
    };
    const QList<Case> cases = {
        {"html", "<p>x</p>", true},   {"HTML", "", true},  {"htm", "", true},  {"", "<!DOCTYPE html>\n<p>", true},
        {"", "<HTML lang=en>", true}, {"xml", "<htmlish>", true}, {"xhtml", "<p>", false}, {"", "<p>hello</p>", false},
    };
    for (const Case &c : cases) EXPECT_EQ(ChatMarkdown::isHtml(c.language, c.code), c.html) << c.language.toStdString() << " " << c.code.toStdString();
}

TEST(ChatMarkdownTest, EveryRunnerLanguageHasItsEmoji) {
    const QList<std::pair<QString, QString>> emoji = {
        {"python", "🐍"}, {"javascript", "🟨"}, {"typescript", "🟦"}, {"go", "🐹"}, {"php", "🐘"},
        {"rust", "🦀"},   {"java", "☕"},       {"c", "⚙️"},          {"cpp", "⚡"}, {"ruby", "💎"},
        {"bash", "🐚"},   {"dart", "🎯"},       {"kotlin", "🟣"},     {"cobol", "📄"}, {"", "📄"},
    };
    for (const auto &[id, icon] : emoji) EXPECT_EQ(ChatMarkdown::langEmoji(id), icon) << id.toStdString();
}

} // namespace

} // namespace chat_markdown_test

#include <gtest/gtest.h>

#include "presentation/widgets/code_editor_control/code_snippets.h"

namespace code_snippets_test {

namespace {

QStringList labels(const QList<CodeSnippet> &list) {
    QStringList out;
    for (const CodeSnippet &s : list) out << s.label;
    return out;
}

CodeSnippet entry(const QString &table, const QString &label) {
    for (const CodeSnippet &s : SnippetEngine::table(table))
        if (s.label == label) return s;
    ADD_FAILURE() << "no " << label.toStdString() << " in " << table.toStdString();
    return {};
}

TEST(CodeSnippetsTest, DataFileHoldsEveryTableInOrder) {
    const std::pair<const char *, int> counts[] = {{"laravel", 21}, {"php", 19},    {"javascript", 16}, {"node", 15},
                                                   {"python", 14},  {"go", 15},     {"dart", 50}};
    for (const auto &[table, count] : counts) EXPECT_EQ(SnippetEngine::table(table).size(), count) << table;
    EXPECT_EQ(SnippetEngine::snippetsFor("blade").size(), 40);
    EXPECT_EQ(SnippetEngine::snippetsFor("typescript").size(), 31);
    EXPECT_EQ(SnippetEngine::snippetsFor("sql").size(), 0);
    EXPECT_EQ(SnippetEngine::snippetsFor("php").first().label, "Route::get"); // Laravel first
    EXPECT_EQ(SnippetEngine::table("dart").last().label, "Navigator.pop");

    // The escapes: line breaks, quotes, backslashes and bars.
    EXPECT_EQ(entry("go", "package main").body, "package main\n\nimport \"fmt\"\n\nfunc main() {\n    $1\n}");
    EXPECT_TRUE(entry("laravel", "Controller class").body.contains("namespace App\\Http\\Controllers;\n"));
    EXPECT_TRUE(entry("php", "try-catch").body.contains("catch (\\Exception $e)"));
    EXPECT_TRUE(entry("node", "express app").body.contains("process.env.PORT || 3000;\napp.listen(PORT, () => "
                                                           "console.log(`Server on ${PORT}`));"));
    EXPECT_EQ(entry("php", "<?php").description, "PHP opening tag");
}

TEST(CodeSnippetsTest, SuggestionsRankAndCut) {
    const struct {
        const char *language;
        const char *typed;
        QStringList expected;
    } cases[] = {
        // Both rank 1 ("class" by its label, "console.log" by its prefix): the shorter label first.
        {"javascript", "cl", {"class", "console.log"}},
        // Labels that hold the typed text after their start rank 3, whatever their prefix.
        {"javascript", "router", {"express.Router"}},
        {"javascript", "env", {"process.env"}},
        // A prefix one character longer than the typed text ranks 4; two longer is left out.
        {"php", "rjso", {"response json"}},
        {"php", "rjs", {}},
        {"python", "fo", {"for", "for range"}},
        {"python", "f", {}},
        {"sql", "se", {}},
        // Rank 0 (the label itself) before rank 1, then rank 3.
        {"dart", "map", {"map", "Map literal"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(labels(SnippetEngine::getSuggestions(c.language, c.typed)), c.expected) << c.language << " " << c.typed;
    // At most 7, in rank and then label-length order.
    const QList<CodeSnippet> many = SnippetEngine::getSuggestions("php", "re");
    EXPECT_EQ(many.size(), 7);
    EXPECT_EQ(many.first().label, "return view");
}

TEST(CodeSnippetsTest, BufferWordsByCaseCountAndLength) {
    const QString text = QStringLiteral("userName userId username userName userId userName user User users_x9 9user _u");
    EXPECT_EQ(labels(SnippetEngine::getBufferSuggestions(text, "user")),
              (QStringList{"userName", "userId", "username", "users_x9"}));
    // None starts with "User" in this exact case: the same order.
    EXPECT_EQ(labels(SnippetEngine::getBufferSuggestions(text, "User")),
              (QStringList{"userName", "userId", "username", "users_x9"}));
    // The exact case first.
    EXPECT_EQ(labels(SnippetEngine::getBufferSuggestions("Useful useful useful", "Use")), (QStringList{"Useful", "useful"}));
    EXPECT_TRUE(SnippetEngine::getBufferSuggestions(text, "").isEmpty());
    // At most 8, each a word entry.
    QStringList words;
    for (int i = 0; i < 12; ++i) words << QStringLiteral("item%1").arg(i);
    const QList<CodeSnippet> eight = SnippetEngine::getBufferSuggestions(words.join(' '), "it");
    ASSERT_EQ(eight.size(), 8);
    EXPECT_TRUE(eight.first().isBufferWord());
    EXPECT_EQ(eight.first().body, "item0");
}

TEST(CodeSnippetsTest, ApplyTakesIndentationAndTheFirstPlaceholder) {
    const struct {
        const char *text;
        int caret;
        CodeSnippet snippet;
        const char *typed;
        SnippetEngine::Applied expected;
    } cases[] = {
        // Later lines take the line's indentation; the caret goes where "$1" stood.
        {"    fo", 6, entry("python", "for"), "fo", {8, "    for  in :\n        "}},
        // "$1" twice: both go, the caret to the first.
        {"cls", 3, entry("dart", "class"), "cls", {6, "class  {\n  ();\n\n  \n}"}},
        // Without "$1", after the inserted text; empty lines take no indentation.
        {"x\n  navp;", 8, entry("dart", "Navigator.pop"), "navp", {27, "x\n  Navigator.pop(context);;"}},
        {"  php", 5, entry("php", "<?php"), "php", {9, "  <?php\n\n"}},
        // A one-line body is never changed.
        {"    cl", 6, entry("javascript", "console.log"), "cl", {16, "    console.log();"}},
        // A word of the text completes and leaves the caret after it.
        {"use + x", 3, CodeSnippet{"userName", "userName", "userName", "di file"}, "use", {8, "userName + x"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SnippetEngine::applySnippet(c.caret, c.text, c.snippet, c.typed), c.expected) << c.text;
}

} // namespace

} // namespace code_snippets_test

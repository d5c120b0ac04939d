#include "domain/services/notes/note_block_data.h"

#include <gtest/gtest.h>

namespace note_block_data_test {

using Rows = QList<QStringList>;
const QStringList two{QString(), QString()};

TEST(NoteBlockDataTest, TablesReadTheirRowsOrTheDefaults) {
    struct Case {
        const char *name;
        std::optional<QString> data;
        Rows rows;
    };
    const Case cases[] = {
        {"missing", std::nullopt, {two, two}},
        {"empty text", QString(), {two, two}},
        {"empty rows", R"({"rows": []})", {two}},
        {"not JSON", "{rows: [", {two}},
        {"not an object", "[[\"a\"]]", {two}},
        {"rows not a list", R"({"rows": "a"})", {two}},
        {"a row that is not a list", R"({"rows": [["a"], "b"]})", {two}},
        {"text forms of the cells", R"({"rows": [[1, null, "x", true, 2.5]]})", {{"1", "null", "x", "true", "2.5"}}},
        {"unequal rows stay", R"({"rows": [["a", "b", "c"], ["d"]]})", {{"a", "b", "c"}, {"d"}}},
    };
    for (const Case &c : cases) EXPECT_EQ(NoteBlockData::parseTable(c.data), c.rows) << c.name;
}

TEST(NoteBlockDataTest, TheTableFormIsCompactAndKeepsCharactersBeyondAscii) {
    const QString text = NoteBlockData::encodeTable({{"a", ""}, {"", "é \"q\" 日本"}});
    EXPECT_EQ(text, QString::fromUtf8(R"({"rows":[["a",""],["","é \"q\" 日本"]]})"));
    EXPECT_EQ(NoteBlockData::parseTable(text), (Rows{{"a", ""}, {"", "é \"q\" 日本"}}));
}

TEST(NoteBlockDataTest, ColumnsForTheExportsKeepOneColumnAndTheViewShowsTwo) {
    struct Case {
        const char *name;
        std::optional<QString> data;
        QStringList exported, shown;
    };
    const Case cases[] = {
        {"missing", std::nullopt, two, two},
        {"damaged", "{\"cols\":", two, two},
        {"cols not a list", R"({"cols": 3})", two, two},
        {"empty list", R"({"cols": []})", two, two},
        {"one column", R"({"cols": ["only"]})", {"only"}, two},
        {"three columns, text forms", R"({"cols": ["a", 2, null]})", {"a", "2", "null"}, {"a", "2", "null"}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NoteBlockData::parseColumns(c.data), c.exported) << c.name;
        EXPECT_EQ(NoteBlockData::parseColumnsForView(c.data), c.shown) << c.name;
    }
    EXPECT_EQ(NoteBlockData::encodeColumns({"a", "b"}), R"({"cols":["a","b"]})");
}

TEST(NoteBlockDataTest, BookmarksReadTheStoredFormOrTheBareAddress) {
    struct Case {
        const char *name;
        std::optional<QString> data;
        QString url;
        std::optional<QString> title;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "", std::nullopt},
        {"bare address", "example.com/a", "example.com/a", std::nullopt},
        {"object with title", R"({"url":"https://a.b","title":"A"})", "https://a.b", "A"},
        {"object without title", R"({"url":"https://a.b"})", "https://a.b", std::nullopt},
        {"null title", R"({"url":"https://a.b","title":null})", "https://a.b", std::nullopt},
        {"empty title stays", R"({"url":"u","title":""})", "u", ""},
        {"no url", R"({"title":"T"})", "", "T"},
        {"title not text", R"({"url":"u","title":5})", R"({"url":"u","title":5})", std::nullopt},
        {"not an object", "[1]", "[1]", std::nullopt},
    };
    for (const Case &c : cases) {
        const NoteBlockData::Bookmark b = NoteBlockData::parseBookmark(c.data);
        EXPECT_EQ(b.url, c.url) << c.name;
        EXPECT_EQ(b.title, c.title) << c.name;
    }
    EXPECT_EQ(NoteBlockData::encodeBookmark("a.b/c", "Ä"), QString::fromUtf8(R"({"url":"a.b/c","title":"Ä"})"));
}

// "kind:content", with "[x]" for a ticked to-do and the language or table data after "|".
QStringList shape(const QList<NoteBlock> &blocks) {
    QStringList out;
    for (const NoteBlock &b : blocks) {
        QString s = BlockTypes::name(b.type) + (b.checked ? "[x]" : "") + ":" + b.content;
        if (b.language) s += "|" + *b.language;
        if (b.data) s += "|" + *b.data;
        out << s;
    }
    return out;
}

TEST(NoteBlockDataTest, MarkdownAnswersBecomeBlocks) {
    struct Case {
        const char *name;
        const char *markdown;
        QStringList blocks;
    };
    const Case cases[] = {
        {"headings and plain lines", "# A\r\n## B\n### C\n#### D\n+ e\nplain  ",
         {"h1:A", "h2:B", "h3:C", "paragraph:#### D", "paragraph:+ e", "paragraph:plain"}},
        {"lists and to-dos", "- [x] done\n- [ ] open\n- [ ]\n- dash\n* star\n12. twelve\n> said",
         {"todo[x]:done", "todo:open", "bullet:[ ]", "bullet:dash", "bullet:star", "numbered:twelve", "quote:said"}},
        {"dividers and empty lines", "---\n\n***\n- - -", {"divider:", "divider:", "bullet:- -"}},
        {"table then paragraph", "| a | b |\n|---|:-:|\n| 1 | 2 |\n|  |  |\n| 3 | 4 |\nafter",
         {R"(table:|{"rows":[["a","b"],["1","2"],["3","4"]]})", "paragraph:after"}},
        {"table then fence", "| a |\n```sql\nselect 1\n```\n",
         {R"(table:|{"rows":[["a"]]})", "code:select 1|sql"}},
        {"fence keeps its lines untrimmed", "```\n  indented\n\n```\nafter", {"code:  indented\n", "paragraph:after"}},
        {"unclosed fence runs to the end", "```py\n a\n b ", {"code: a\n b |py"}},
        {"separator rows alone make no table", "|---|---|\nx", {"paragraph:x"}},
        {"a lone bar is a paragraph", "||", {"paragraph:||"}},
    };
    for (const Case &c : cases) EXPECT_EQ(shape(NoteBlockData::markdownToBlocks(QString::fromUtf8(c.markdown))), c.blocks) << c.name;
    const QList<NoteBlock> blocks = NoteBlockData::markdownToBlocks("a\nb");
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_NE(blocks[0].id, blocks[1].id);
    EXPECT_EQ(blocks[0].id.size(), 36);
}

} // namespace note_block_data_test

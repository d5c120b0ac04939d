#include <gtest/gtest.h>

#include <functional>

#include "presentation/screens/markdown/markdown_editing.h"

namespace markdown_editing_test {

using mdview::EditValue;

// "|" marks the caret, "«" and "»" a selection, in the texts of the tables below.
EditValue mdeditParse(const QString &marked) {
    EditValue v;
    QString text;
    for (const QChar ch : marked) {
        if (ch == '|') v.start = v.end = int(text.size());
        else if (ch == QChar(0xAB)) v.start = int(text.size());
        else if (ch == QChar(0xBB)) v.end = int(text.size());
        else text += ch;
    }
    v.text = text;
    return v;
}

QString mdeditShow(const EditValue &v) {
    if (v.start < 0) return v.text;
    if (v.start == v.end) return v.text.left(v.start) + '|' + v.text.mid(v.start);
    return v.text.left(v.start) + QChar(0xAB) + v.text.mid(v.start, v.end - v.start) + QChar(0xBB) + v.text.mid(v.end);
}

using Command = std::function<std::optional<EditValue>(const EditValue &)>;

Command bold() { return [](const EditValue &v) { return mdview::wrap(v, "**", "**", "tebal"); }; }
Command italic() { return [](const EditValue &v) { return mdview::wrap(v, "*", "*", "miring"); }; }
Command link() { return [](const EditValue &v) { return mdview::wrap(v, "[", "](https://)", "teks link"); }; }
Command prefix(const QString &p, bool ordered = false) {
    return [p, ordered](const EditValue &v) { return mdview::prefixLines(v, p, ordered); };
}
Command selectAll() {
    return [](const EditValue &v) { return std::optional<EditValue>(EditValue{v.text, 0, int(v.text.size())}); };
}
Command block(const QString &b) {
    return [b](const EditValue &v) { return std::optional<EditValue>(mdview::insertBlock(v, b)); };
}

TEST(MarkdownCommands, ChangeTextAndSelectionAsOneValue) {
    const struct {
        const char *name;
        QString before;
        QList<Command> commands;
        QString after;
    } cases[] = {
        {"bold on a caret", "a|b", {bold()}, "a**«tebal»**b"},
        {"italic after bold", "a|b", {bold(), italic()}, "a***«tebal»***b"},
        {"link on a word", "see «docs» now", {link()}, "see [«docs»](https://) now"},
        {"heading 2 removes its own prefix", "## Ti|tle", {prefix("## ")}, "Title|"},
        {"heading 2 over a heading 1", "# Ti|tle", {prefix("## ")}, "## # Title|"},
        {"bullets toggle line by line", "«a\n- b\nc»", {prefix("- ")}, "- a\nb\n- c|"},
        {"numbered twice", "«a\nb\nc»", {prefix("", true), selectAll(), prefix("", true)}, "1. 1. a\n2. 2. b\n3. 3. c|"},
        {"selection ending at a line start", "«a\n»b", {prefix("> ")}, "> a\n> b|"},
        {"heading 1 at offset 0", "|one\ntwo", {prefix("# ")}, "# one|\ntwo"},
        {"divider mid-line", "ab|cd", {block("---")}, "ab\n---\n|cd"},
        {"divider at a line start", "ab\n|cd", {block("---")}, "ab\n---\n|cd"},
        {"table block", "|", {block(mdview::kTableBlock)}, "| Kolom 1 | Kolom 2 |\n|---------|---------|\n| Isi     | Isi     ||"},
        {"block appended without a selection", "text", {block("---")}, "text\n---|"},
        {"a selection replaced by a block", "a«xx»b", {block("---")}, "a\n---\n|b"},
    };
    for (const auto &c : cases) {
        EditValue v = mdeditParse(c.before);
        for (const Command &cmd : c.commands) {
            const auto next = cmd(v);
            ASSERT_TRUE(next) << c.name;
            v = *next;
        }
        EXPECT_EQ(mdeditShow(v), c.after) << c.name;
    }
    // Without a selection wrap and prefix do nothing.
    EXPECT_FALSE(bold()(mdeditParse("text")));
    EXPECT_FALSE(prefix("# ")(mdeditParse("text")));
}

TEST(MarkdownCommands, EnterContinuesOrEndsLists) {
    const struct {
        const char *name;
        QString before;
        std::optional<QString> after; // absent: the editor's own Enter
    } cases[] = {
        {"bullet with text", "- item|", "- item\n- |"},
        {"indented checked task", "  * [x] done|", "  * [x] done\n  * [ ] |"},
        {"nine with a parenthesis", "9) nine|", "9) nine\n10) |"},
        {"leading zero", "01. one|", "01. one\n2. |"},
        {"number past 64 bits starts at 1", "99999999999999999999. x|", "99999999999999999999. x\n1. |"},
        {"empty bullet ends the list", "a\n- |", "a\n|"},
        {"empty number ends the list", "3. |tail", "|tail"},
        {"box without a space is a bullet", "- [ ]|", "- [ ]\n- |"},
        {"split inside an item", "- ab|cd", "- ab\n- |cd"},
        {"a range selected", "- «ab»", std::nullopt},
        {"no item", "plain|", std::nullopt},
        {"no selection", "- item", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto next = mdview::markdownEnter(mdeditParse(c.before));
        ASSERT_EQ(next.has_value(), c.after.has_value()) << c.name;
        if (next) {
            EXPECT_EQ(mdeditShow(*next), *c.after) << c.name;
        }
    }
}

TEST(MarkdownOutline, ParsesHeadingsOutsideFences) {
    using H = mdview::Heading;
    const struct {
        const char *name;
        QString text;
        QList<H> headings;
    } cases[] = {
        {"only inside a fence", "```\n# not\n```", {}},
        {"seven hashes", "####### no", {}},
        {"no space after the hash", "#text", {}},
        {"indented", "  # no", {}},
        {"trimmed title", "##   Title  ", {H{2, "Title", 0, 0}}},
        {"offsets run on", "a\n# One\ntext\n### Three", {H{1, "One", 1, 2}, H{3, "Three", 3, 13}}},
        {"carriage returns", "# One\r\n## Two\r\n", {H{1, "One", 0, 0}, H{2, "Two", 1, 7}}},
        {"fence opening line with hashes", "```# x\n# in\n```\n# out", {H{1, "out", 3, 16}}},
    };
    for (const auto &c : cases) EXPECT_EQ(mdview::parseHeadings(c.text), c.headings) << c.name;
}

} // namespace markdown_editing_test

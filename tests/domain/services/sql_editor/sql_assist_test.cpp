// The query editor's typing help on plain texts: the coloured runs of a whole text, the word and
// qualifier at the caret, the aliases, the suggestion rules, applying a suggestion and inserting
// a snippet.
#include <gtest/gtest.h>

#include "domain/services/sql_editor/sql_assist.h"
#include "support/qt_printers.h"

namespace sql_assist_test {

namespace {

using SqlAssist::Token;

// The runs as "token:text" in order.
QStringList runs(const QString &text) {
    static const char *names[] = {"comment", "string", "number", "keyword"};
    QStringList out;
    for (const SqlAssist::Span &s : SqlAssist::spans(text)) out << QString(names[int(s.token)]) + ":" + text.mid(s.start, s.length);
    return out;
}

// The caret is where "|" stands.
struct AtCaret {
    QString text;
    int caret;
};
AtCaret at(const QString &marked) { return {QString(marked).remove('|'), int(marked.indexOf('|'))}; }

} // namespace

TEST(SqlAssistHighlight, WholeTextRuns) {
    const struct {
        const char *what;
        QString text;
        QStringList runs;
    } cases[] = {
        {"keyword, literal with a doubled quote, line comment", "select 'it''s' -- all of it\nFROM t",
         {"keyword:select", "string:'it''s'", "comment:-- all of it", "keyword:FROM"}},
        {"keywords in any case", "SeLeCt Count(x) from T", {"keyword:SeLeCt", "keyword:Count", "keyword:from"}},
        {"an unclosed block comment starts nothing", "/* SELECT\nFROM 1", {"keyword:SELECT", "keyword:FROM", "number:1"}},
        {"a closed block comment spans lines", "a /* x\ny */ WHERE", {"comment:/* x\ny */", "keyword:WHERE"}},
        {"a number sign is no comment", "# SELECT 2", {"keyword:SELECT", "number:2"}},
        {"backticked words are words", "`select` `orders`", {"keyword:select"}},
        {"a quote without its partner starts no string", "'abc WHERE", {"keyword:WHERE"}},
        {"double quotes with a doubled quote", "\"a\"\"b\" 3.25 x1", {"string:\"a\"\"b\"", "number:3.25"}},
        {"a string spans lines", "'a\nb' AND", {"string:'a\nb'", "keyword:AND"}},
        {"words of NOT NULL", "NOT NULL", {"keyword:NOT", "keyword:NULL"}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(runs(c.text), c.runs) << c.what;
        EXPECT_TRUE(SqlAssist::spans(c.text) == SqlAssist::spansByRegularExpression(c.text)) << c.what;
    }
    // The fast path counts code units as the reference counts characters: the same offsets.
    for (const QString &odd : {QString("SELECT 'é😀' -- ü\nFROM"), QString("naïve SELECT ß1 1ß"), QString(40000, '\'') + "x",
                               "'" + QString(200000, 'a') + "' WHERE"})
        EXPECT_TRUE(SqlAssist::spans(odd) == SqlAssist::spansByRegularExpression(odd)) << odd.left(40).toStdString();
    EXPECT_EQ(SqlAssist::keywords().size(), 78);
    EXPECT_EQ(SqlAssist::keywordWords().size(), 77);
}

TEST(SqlAssistWords, WordQualifierAndAliases) {
    const struct {
        QString marked;
        QString word;
        std::optional<QString> qualifier;
    } cases[] = {
        {"SELECT u.na|", "na", QString("u")},
        {"SELECT u.|", "", QString("u")},
        {"SELECT cus|tid", "cus", std::nullopt},
        {"a,(b|", "b", std::nullopt},
        {"SELECT u.\n|", "", std::nullopt},
        {"|", "", std::nullopt},
    };
    for (const auto &c : cases) {
        const AtCaret a = at(c.marked);
        EXPECT_EQ(SqlAssist::currentWord(a.text, a.caret), c.word) << c.marked.toStdString();
        EXPECT_EQ(SqlAssist::dottedQualifier(a.text, a.caret), c.qualifier) << c.marked.toStdString();
    }
    EXPECT_EQ(SqlAssist::currentWord("abc", 4), "") << "a caret beyond the text";
    EXPECT_EQ(SqlAssist::currentWord("abc", -1), "");

    const struct {
        QString text;
        QHash<QString, QString> map;
    } aliases[] = {
        {"SELECT * FROM orders AS o", {{"orders", "orders"}, {"o", "orders"}}},
        {"SELECT * FROM orders o", {{"orders", "orders"}, {"o", "orders"}}},
        {"SELECT * FROM orders WHERE x", {{"orders", "orders"}}},
        {"from Orders JOIN `Items` i ON i.id = 1", {{"orders", "Orders"}, {"items", "Items"}, {"i", "Items"}}},
        {"FROM db.t", {{"db", "db"}}},
        {"FROM a x JOIN b x", {{"a", "a"}, {"x", "b"}, {"b", "b"}}},
        // A stop word after the table is not eaten: the JOIN after it still names its table.
        {"FROM a JOIN b ON a.id = b.id LEFT JOIN c", {{"a", "a"}, {"b", "b"}, {"c", "c"}}},
    };
    for (const auto &c : aliases) EXPECT_EQ(SqlAssist::aliasMap(c.text), c.map) << c.text.toStdString();
    const QStringList tables = {"Orders", "customers"};
    EXPECT_EQ(SqlAssist::resolveTable("O", {{"o", "orders"}}, tables), QString("orders")) << "the alias first";
    EXPECT_EQ(SqlAssist::resolveTable("ORDERS", {}, tables), QString("Orders"));
    EXPECT_EQ(SqlAssist::resolveTable("nope", {}, tables), std::nullopt);
}

TEST(SqlAssistSuggest, TheListRules) {
    const QStringList tables = {"orders", "customers", "settings"};
    QStringList many;
    for (int i = 0; i < 15; ++i) many << QString("c%1").arg(i, 2, 10, QChar('0'));
    const QHash<QString, QStringList> columns = {{"orders", {"id", "custid", "CUSTNAME", "total"}}, {"customers", many}};
    const struct {
        const char *what;
        QString marked;
        QStringList tables;
        QStringList items;
        QStringList needColumns;
    } cases[] = {
        {"se: keywords in list order", "se|", {}, {"SELECT", "SET"}, {}},
        {"s: too short", "s|", tables, {}, {}},
        {"SELECT does not offer itself", "SELECT|", {}, {}, {}},
        {"tables first, then keywords; settings and SET both kept", "se|", tables, {"settings", "SELECT", "SET"}, {}},
        {"after an alias and a dot every column", "SELECT * FROM orders o WHERE o.|", tables,
         {"id", "custid", "CUSTNAME", "total"}, {}},
        {"after the dot only those starting so, any case", "SELECT * FROM orders o WHERE o.cu|", tables, {"custid", "CUSTNAME"}, {}},
        {"a full column name does not offer itself", "FROM orders o WHERE o.id|", tables, {}, {}},
        {"at most 12 after a dot", "FROM customers c WHERE c.|", tables, many.mid(0, 12), {}},
        {"an unloaded table asks for its columns", "FROM items i WHERE i.|", {"items"}, {}, {"items"}},
        {"an unknown qualifier falls back to the word", "FROM orders WHERE zz.se|", tables, {"settings", "SELECT", "SET"}, {}},
        {"an unknown qualifier with a short word gives nothing", "FROM orders WHERE zz.s|", tables, {}, {}},
        {"columns of the named tables join the pool", "SELECT cu| FROM orders", tables, {"customers", "custid", "CUSTNAME"}, {}},
        {"a keyword equal to the word is left out", "SELECT or| FROM orders", tables, {"orders", "ORDER"}, {}},
        {"the pool dedups against tables ignoring case", "SELECT cu| FROM orders", {"CUSTID"}, {"CUSTID", "CUSTNAME"}, {}},
        {"named but unloaded tables are asked for", "SELECT se| FROM items", tables, {"settings", "SELECT", "SET"}, {"items"}},
        {"at most 10", "SELECT c0| FROM customers", tables, many.mid(0, 10), {}},
    };
    for (const auto &c : cases) {
        const AtCaret a = at(c.marked);
        const auto s = SqlAssist::suggest(a.text, a.caret, c.tables, columns);
        EXPECT_EQ(s.items, c.items) << c.what;
        EXPECT_EQ(s.needColumns, c.needColumns) << c.what;
    }
}

TEST(SqlAssistEdits, ApplyingASuggestionAndInsertingASnippet) {
    const struct {
        QString marked;
        QString suggestion;
        QString text;
        int caret;
    } applied[] = {
        {"SELECT * FROM cus|tid", "customers", "SELECT * FROM customers tid", 24},
        {"se|", "SELECT", "SELECT ", 7},
        {"WHERE o.cu|", "custid", "WHERE o.custid ", 15},
        {"|x", "SELECT", "SELECT x", 7},
    };
    for (const auto &c : applied) {
        const AtCaret a = at(c.marked);
        const auto e = SqlAssist::applySuggestion(a.text, a.caret, c.suggestion);
        ASSERT_TRUE(e) << c.marked.toStdString();
        EXPECT_EQ(e->text, c.text) << c.marked.toStdString();
        EXPECT_EQ(e->caret, c.caret) << c.marked.toStdString();
        EXPECT_EQ(QString(a.text).replace(e->replaceFrom, e->replaceTo - e->replaceFrom, e->inserted), e->text) << c.marked.toStdString();
    }
    EXPECT_FALSE(SqlAssist::applySuggestion("abc", -1, "x"));

    const struct {
        const char *what;
        QString text;
        int caret;
        QString result;
        int resultCaret;
    } snippets[] = {
        {"empty editor", "", 0, "CODE", 4},
        {"caret at 0 of a text", "SELECT 1", 0, "CODESELECT 1", 4},
        {"end of a one-line text", "SELECT 1", 8, "SELECT 1\nCODE", 13},
        {"in the middle", "ab", 1, "a\nCODEb", 6},
        {"no caret: at the end", "ab", -1, "ab\nCODE", 7},
    };
    for (const auto &c : snippets) {
        const auto e = SqlAssist::insertSnippet(c.text, c.caret, "CODE");
        EXPECT_EQ(e.text, c.result) << c.what;
        EXPECT_EQ(e.caret, c.resultCaret) << c.what;
    }
}

} // namespace sql_assist_test

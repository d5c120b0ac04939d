#include <QElapsedTimer>
#include <gtest/gtest.h>

#include "presentation/widgets/code_editor_control/code_find_engine.h"

namespace code_find_engine_test {

namespace {

using Ranges = QList<MatchRange>;

struct Case {
    const char *text;
    const char *query;
    FindOptions options;
    Ranges expected;
    bool ok = true;
};

FindOptions opts(bool matchCase, bool wholeWord, bool useRegex) { return {matchCase, wholeWord, useRegex}; }

TEST(CodeFindEngineTest, MatchesFollowTheOptions) {
    const Case cases[] = {
        // Whole word: the "a" of "a b", not the one in "cat"; any case unless asked.
        {"a b cat A", "a", opts(false, true, false), {{0, 1}, {8, 9}}},
        {"a b cat A", "a", opts(true, true, false), {{0, 1}}},
        {"a b cat A", "a", opts(false, false, false), {{0, 1}, {5, 6}, {8, 9}}},
        // A literal query escapes what a pattern would mean.
        {"a.b axb", "a.b", opts(false, false, false), {{0, 3}}},
        {"a.b axb", "a.b", opts(false, false, true), {{0, 3}, {4, 7}}},
        {"f(x) f(y)", "f(x)", opts(false, false, false), {{0, 4}}},
        {"1+1=2 $5 [a]", "$5 [a]", opts(false, false, false), {{6, 12}}},
        // Patterns that can match the empty text keep only their non-empty matches.
        {"xx a xxx", "x*", opts(false, false, true), {{0, 2}, {5, 8}}},
        {"abc", "^", opts(false, false, true), {}},
        // Whole word has no effect on a regular expression.
        {"cat a", "a", opts(false, true, true), {{1, 2}, {4, 5}}},
        // A pattern that does not compile finds nothing.
        {"(a)", "(", opts(false, false, true), {}, false},
        {"a)(b", "a)(b", opts(false, false, true), {}, false},
        // "^" and "$" only at the ends of the whole text; "." never across a line break.
        {"x\nx\n", "x$", opts(false, false, true), {}},
        {"x\nx", "x$", opts(false, false, true), {{2, 3}}},
        {"x\nx", "^x", opts(false, false, true), {{0, 1}}},
        {"a\nb", "a.b", opts(false, false, true), {}},
        // \w and \b are ASCII; case folding is not.
        {"é e", "\\w", opts(false, false, true), {{2, 3}}},
        {"Éa éa", "éa", opts(false, false, false), {{0, 2}, {3, 5}}},
        // A "\Q" left open quotes to the end of the query, as written.
        {"a.b axb", "a\\Q.b", opts(false, false, true), {{0, 3}}},
        // Offsets count UTF-16 units.
        {"😀x😀x", "x", opts(false, false, false), {{2, 3}, {5, 6}}},
        {"", "a", opts(false, false, false), {}},
    };
    for (const Case &c : cases) {
        const code_find::Outcome out =
            code_find::findMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.query), c.options);
        EXPECT_EQ(out.matches, c.expected) << c.text << " / " << c.query;
        EXPECT_EQ(out.ok, c.ok) << c.text << " / " << c.query;
    }
}

TEST(CodeFindEngineTest, BrokenSurrogatesMatchNothingAndStopNothing) {
    QString text = QStringLiteral("ab");
    text += QChar(0xD800);
    text += QStringLiteral("ab");
    text += QChar(0xDC00);
    text += QStringLiteral("ab");
    const code_find::Outcome literal = code_find::findMatches(text, QStringLiteral("ab"), {});
    EXPECT_EQ(literal.matches, (Ranges{{0, 2}, {3, 5}, {6, 8}}));
    const code_find::Outcome any = code_find::findMatches(text, QStringLiteral("b."), opts(false, false, true));
    EXPECT_TRUE(any.ok);
    EXPECT_TRUE(any.matches.isEmpty()); // a lone surrogate is no character "." could take
}

// A runaway pattern ends as no matches within the budget, never as a frozen window.
TEST(CodeFindEngineTest, CatastrophicPatternsGiveUpPromptly) {
    const QString run = QString("a").repeated(100000);
    const QString manyRuns = (QString("a").repeated(22) + " ").repeated(40000);
    const struct {
        QString text;
        const char *pattern;
    } cases[] = {
        {run + "!", "(a|aa)+$"},
        {run + "!", "^(\\w+\\s?)*$"},
        {manyRuns, "(a|aa)+b"}, // under the per-attempt limit at every start: only the budget ends it
    };
    for (const auto &c : cases) {
        QElapsedTimer t;
        t.start();
        const code_find::Outcome out = code_find::findMatches(c.text, QString::fromLatin1(c.pattern), opts(false, false, true), 300);
        EXPECT_FALSE(out.ok) << c.pattern;
        EXPECT_TRUE(out.matches.isEmpty()) << c.pattern;
        EXPECT_LT(t.elapsed(), 3000) << c.pattern;
    }
}

TEST(CodeFindEngineTest, CurrentIndexAndReplaceAll) {
    const Ranges five = {{0, 2}, {3, 5}, {6, 8}, {9, 11}, {12, 14}};
    EXPECT_EQ(code_find::currentIndex(five, 7, 14), 3);  // after the start of the third: the fourth
    EXPECT_EQ(code_find::currentIndex(five, 13, 14), 0); // after the last start: the first
    EXPECT_EQ(code_find::currentIndex(five, -5, 14), 0);
    EXPECT_EQ(code_find::currentIndex({}, 0, 14), -1);

    const QString text = QStringLiteral("ab ab ab ab ab");
    EXPECT_EQ(code_find::replaceAll(text, five, QStringLiteral("$1x")), QStringLiteral("$1x $1x $1x $1x $1x"));
    EXPECT_EQ(code_find::replaceAll(text, five, QString()), QStringLiteral("    "));
    // Ranges that are not this text's are left alone.
    EXPECT_EQ(code_find::replaceAll(QStringLiteral("ab"), five, QStringLiteral("y")), QStringLiteral("y"));
}

} // namespace

} // namespace code_find_engine_test

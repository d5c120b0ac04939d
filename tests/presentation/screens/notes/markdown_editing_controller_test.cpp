#include "presentation/screens/notes/markdown_editing_controller.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace markdown_editing_controller_test {

using K = MarkdownSpan::Kind;

void PrintTo(const MarkdownSpan &s, std::ostream *os) { *os << "(" << s.start << "," << s.length << "," << int(s.kind) << ")"; }

TEST(NoteMarkdownSpans, FirstAlternativeWinsWithoutNesting) {
    struct Case {
        const char *text;
        QList<MarkdownSpan> spans;
    };
    const Case cases[] = {
        {"**bold** *it*", {{0, 2, K::faint}, {2, 4, K::bold}, {6, 2, K::faint}, {9, 1, K::faint}, {10, 2, K::italic}, {12, 1, K::faint}}},
        // The bold alternative takes "**" first: an asterisk and the letter bold, one plain asterisk left.
        {"***a***", {{0, 2, K::faint}, {2, 2, K::bold}, {4, 2, K::faint}}},
        {"**a\nb**", {}},
        {"**open and half", {}},
        {"**open and *half", {{0, 1, K::faint}, {1, 10, K::italic}, {11, 1, K::faint}}},
        {"a * b", {}},
        {"[x](http://e.com)", {{0, 1, K::faint}, {1, 1, K::link}, {2, 15, K::faint}}},
        {"say `co*de*` now", {{4, 1, K::faint}, {5, 6, K::code}, {11, 1, K::faint}}},
        {"__u__ ~~s~~", {{0, 2, K::faint}, {2, 1, K::underline}, {3, 2, K::faint}, {6, 2, K::faint}, {8, 1, K::strike}, {9, 2, K::faint}}},
        {"[no address]() plain", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(NoteMarkdown::spans(QString::fromUtf8(c.text)), c.spans) << c.text;
}

TEST(NoteMarkdownSpans, LinksCarryLabelRangeAndAddress) {
    QList<MarkdownLink> links;
    NoteMarkdown::spans(QStringLiteral("a [one](x.io) b [two](mailto:t@u.v)"), &links);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0], (MarkdownLink{3, 6, QStringLiteral("x.io")}));
    EXPECT_EQ(links[1], (MarkdownLink{17, 20, QStringLiteral("mailto:t@u.v")}));
}

TEST(NoteMarkdownSpans, SchemeRule) {
    const std::pair<const char *, const char *> cases[] = {
        {"example.com", "https://example.com"}, {"http://a.b", "http://a.b"},       {"ftp://files", "ftp://files"},
        {"mailto:a@b.c", "mailto:a@b.c"},       {"x+y.z-w://q", "x+y.z-w://q"},     {"1abc://q", "https://1abc://q"},
        {"file:///etc/passwd", "file:///etc/passwd"},
    };
    for (const auto &[in, out] : cases) EXPECT_EQ(NoteMarkdown::withScheme(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(MarkdownEditingController, StylesTheDocumentWithoutChangingTheText) {
    MarkdownEditingController c(QStringLiteral("a **b** c"));
    c.restyle();
    EXPECT_EQ(c.document()->toPlainText(), "a **b** c");
    EXPECT_EQ(c.text(), "a **b** c");
    bool boldSeen = false;
    for (const QTextLayout::FormatRange &r : c.document()->firstBlock().layout()->formats())
        if (r.start == 4 && r.length == 1 && r.format.fontWeight() == 700) boldSeen = true;
    EXPECT_TRUE(boldSeen);

    c.setMarkdownEnabled(false);
    EXPECT_TRUE(c.lastSpans().isEmpty());
    EXPECT_TRUE(c.document()->firstBlock().layout()->formats().isEmpty());
}

TEST(MarkdownEditingController, LinkRangesAreRebuiltByEveryPass) {
    MarkdownEditingController c(QStringLiteral("[a](b) and [c](d)"));
    const int before = c.passCount();
    for (int i = 0; i < 1000; ++i) c.restyle();
    EXPECT_GE(c.passCount() - before, 1000);
    EXPECT_EQ(c.linkRanges().size(), 2);
    c.setText(QStringLiteral("no links now"));
    c.restyle();
    EXPECT_TRUE(c.linkRanges().isEmpty());
}

TEST(MarkdownEditingController, ReportsTextAndSelectionChanges) {
    MarkdownEditingController c(QStringLiteral("abc"));
    int changes = 0;
    QObject::connect(&c, &MarkdownEditingController::changed, [&] { ++changes; });
    c.setSelection(1, 1);
    EXPECT_EQ(changes, 1);
    c.setSelection(1, 1);
    EXPECT_EQ(changes, 1);
    c.setText(QStringLiteral("abcd"));
    EXPECT_GE(changes, 2);
    EXPECT_EQ(c.selectionStart(), 4);
    c.setSelection(-3, 99);
    EXPECT_EQ(c.selectionStart(), 0);
    EXPECT_EQ(c.selectionEnd(), 4);
}

} // namespace markdown_editing_controller_test

#include "domain/services/notes/note_markdown.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace note_markdown_test {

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

} // namespace note_markdown_test

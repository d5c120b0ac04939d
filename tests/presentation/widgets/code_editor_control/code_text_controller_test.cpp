#include <gtest/gtest.h>

#include <vector>

#include "presentation/widgets/code_editor_control/code_text_controller.h"

namespace code_text_controller_test {

namespace {

struct Span {
    int start, length;
    QString with;
};

struct SpanCase {
    const char *name;
    std::vector<Span> spans;
};

// Keys gather in a pending piece; every length and piece read between them must match a text
// edited span by span, wherever the read falls against the pending piece.
TEST(CodeTextControllerTest, SpansReadTheSameAsATextEditedInPlace) {
    const QString start = QStringLiteral("0123456789abcdefghij");
    const std::vector<SpanCase> cases = {
        {"typed run then backspace inside it", {{5, 0, "x"}, {6, 0, "y"}, {7, 0, "z"}, {6, 1, ""}}},
        {"backspace just before the pending piece", {{5, 0, "xy"}, {4, 1, ""}, {3, 1, ""}}},
        {"edit far after then far before", {{3, 0, "ab"}, {15, 2, "Q"}, {1, 0, "--"}}},
        {"replace across the pending end", {{8, 0, "pqr"}, {10, 4, "W"}}},
        {"delete the whole pending piece and more", {{8, 0, "pqr"}, {6, 8, ""}}},
        {"out of range spans are clamped", {{40, 3, "end"}, {-2, 1, "s"}, {0, 100, "all"}}},
        {"a piece over the pending limit", {{2, 0, QString(5000, QLatin1Char('L'))}, {3, 0, "k"}}},
        {"a pending piece grown past the limit", {{2, 0, QString(4090, QLatin1Char('L'))}, {4092, 0, "123456789"}}},
    };
    for (const SpanCase &c : cases) {
        SCOPED_TRACE(c.name);
        CodeTextController host(start);
        QString expected = start;
        for (const Span &s : c.spans) {
            const int size = int(expected.size());
            const int at = qBound(0, s.start, size);
            const int len = qBound(0, s.length, size - at);
            const quint64 revision = host.revision();
            host.replaceSpan(s.start, s.length, s.with);
            expected.replace(at, len, s.with);
            EXPECT_GT(host.revision(), revision);
            ASSERT_EQ(host.length(), expected.size());
            // Every window of the text, from the end: the windows past the pending piece are read
            // before one across it applies the piece.
            for (int a = int(expected.size()); a >= 0; a -= 3)
                for (int n : {0, 1, 4, 9}) EXPECT_EQ(host.mid(a, n), expected.mid(a, n)) << a << "+" << n;
        }
        EXPECT_EQ(host.text(), expected);
        host.replaceSpan(0, 0, u"!");
        EXPECT_EQ(host.text(), QStringLiteral("!") + expected);
    }
}

} // namespace

} // namespace code_text_controller_test

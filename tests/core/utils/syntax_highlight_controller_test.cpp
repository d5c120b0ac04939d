#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include "core/utils/syntax_highlight_controller.h"

namespace syntax_highlight_controller_test {

namespace {

QTextCharFormat colour(QRgb rgb, bool bold = false) {
    QTextCharFormat f;
    f.setForeground(QColor::fromRgb(rgb));
    if (bold) f.setFontWeight(QFont::Bold);
    return f;
}

// The format at a position of a block, or nullopt when it has none.
std::optional<QTextCharFormat> formatAt(const SyntaxHighlightController &c, int at, int block = 0) {
    for (const QTextLayout::FormatRange &r : c.document()->findBlockByNumber(block).layout()->formats())
        if (r.start <= at && at < r.start + r.length) return r.format;
    return std::nullopt;
}

TEST(SyntaxHighlightControllerTest, SettersNotifyAsTheyShould) {
    SyntaxHighlightController c("x = 1", "python", {{"number", colour(0xff0000)}});
    int changes = 0;
    QObject::connect(&c, &SyntaxHighlightController::changed, [&] { ++changes; });
    const int parses = c.parseCount();
    c.setLanguage("python"); // the same id: nothing
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(c.parseCount(), parses);
    c.setLanguage("ruby");
    EXPECT_EQ(changes, 1);
    EXPECT_GT(c.parseCount(), parses);
    c.setTheme(c.theme()); // the same map: still notifies
    c.setTheme(c.theme());
    EXPECT_EQ(changes, 3);
}

TEST(SyntaxHighlightControllerTest, ClassesAreLookedUpExactly) {
    // "meta-keyword" is absent: nested text keeps its parent's style, and "root" is never applied.
    SyntaxHighlightController c("#include <stdio.h>\nint x = 0x1;", "c",
                                {{"meta", colour(0x00ff00)},
                                 {"keyword", colour(0x0000ff, true)},
                                 {"root", colour(0x123456)},
                                 {"number", colour(0xff0000)}});
    QPlainTextEdit field;
    field.setDocument(c.document());
    QCoreApplication::processEvents(); // the first colouring is the highlighter's delayed one
    const auto meta = formatAt(c, 0);
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->foreground().color(), QColor(0x00ff00));
    const auto inner = formatAt(c, 9); // "<stdio.h>", class string inside meta: no "string" entry
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->foreground().color(), QColor(0x00ff00));
    EXPECT_FALSE(formatAt(c, 0, 1)); // "int" is a type: no entry, no fall-back to root
    const auto number = formatAt(c, 8, 1);
    ASSERT_TRUE(number);
    EXPECT_EQ(number->foreground().color(), QColor(0xff0000));
    EXPECT_NE(number->fontWeight(), QFont::Bold); // no bold rule of its own
}

TEST(SyntaxHighlightControllerTest, EveryChangeParsesTheWholeTextAndFailuresShowPlain) {
    SyntaxHighlightController empty("", "javascript", {});
    EXPECT_EQ(empty.parseCount(), 0); // an empty field never calls the highlighter

    // "plaintext" is parsed like any other id, and a long text is parsed too.
    SyntaxHighlightController plain(QString("word ").repeated(30000), "plaintext", {{"keyword", colour(0xff)}});
    QPlainTextEdit field;
    field.setDocument(plain.document());
    QCoreApplication::processEvents();
    EXPECT_GE(plain.parseCount(), 1);

    QString deep;
    for (int i = 0; i < 40; ++i) deep += "`${";
    SyntaxHighlightController failing("let a = 1; " + deep, "javascript", {{"keyword", colour(0xff)}});
    QPlainTextEdit view;
    view.setDocument(failing.document());
    QCoreApplication::processEvents();
    EXPECT_GE(failing.parseCount(), 1);
    EXPECT_FALSE(formatAt(failing, 0)); // uncoloured
    // Opening a block comment recolours the following lines through the carried state.
    SyntaxHighlightController js("a;\nb;\nc;", "javascript", {{"comment", colour(0x888888)}});
    QPlainTextEdit jsView;
    jsView.setDocument(js.document());
    QCoreApplication::processEvents();
    QTextCursor cursor(js.document());
    cursor.insertText("/*");
    const auto third = formatAt(js, 0, 2);
    ASSERT_TRUE(third);
    EXPECT_EQ(third->foreground().color(), QColor(0x888888));
    EXPECT_EQ(js.text(), "/*a;\nb;\nc;");
}

} // namespace

} // namespace syntax_highlight_controller_test

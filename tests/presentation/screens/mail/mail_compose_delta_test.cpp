#include <gtest/gtest.h>

#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>

#include "presentation/screens/mail/mail_compose_delta.h"
#include "support/qt_printers.h"

namespace mail_compose_delta_test {

namespace {
using MailDelta::_deltaToHtml;

DeltaOp op(const QString &text, QVariantMap attributes = {}) { return DeltaOp{text, std::move(attributes)}; }
} // namespace

TEST(MailComposeDelta, OperationListsBecomeOneBlockPerLine) {
    struct Case {
        const char *name;
        Delta ops;
        QString body; // between <html><body> and </body></html>
    };
    const QVariantMap bullet{{"list", "bullet"}};
    const Case cases[] = {
        {"empty document", {op("\n")}, "<p><br></p>"},
        {"two bullet lines stay two lists",
         {op("a"), op("\n", bullet), op("b"), op("\n", bullet)},
         "<ul><li>a</li></ul><ul><li>b</li></ul>"},
        {"two numbered lines",
         {op("a"), op("\n", {{"list", "ordered"}}), op("b"), op("\n", {{"list", "ordered"}})},
         "<ol><li>a</li></ol><ol><li>b</li></ol>"},
        {"a heading that is also a list is a heading", {op("T"), op("\n", {{"header", 2}, {"list", "bullet"}})}, "<h2>T</h2>"},
        {"link with a quote and an ampersand",
         {op("go", {{"link", "https://example.com/?a=1&b=\"2\""}}), op("\n")},
         "<p><a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\">go</a></p>"},
        {"a blank line between paragraphs", {op("one\n\ntwo\n")}, "<p>one</p><p><br></p><p>two</p>"},
        {"an image is dropped", {op("a"), DeltaOp{QVariantMap{{"image", "x.png"}}, {}}, op("b\n")}, "<p>ab</p>"},
        {"text after the last newline", {op("a\nb")}, "<p>a</p><p>b</p>"},
        {"check-list lines are paragraphs", {op("x"), op("\n", {{"list", "checked"}})}, "<p>x</p>"},
        {"quote and code block",
         {op("q"), op("\n", {{"blockquote", true}}), op("c"), op("\n", {{"code-block", true}})},
         "<blockquote>q</blockquote><pre><code>c</code></pre>"},
        {"escaping keeps the apostrophe", {op("it's <b> & \"x\"\n")}, "<p>it's &lt;b&gt; &amp; &quot;x&quot;</p>"},
        {"code innermost, background outermost",
         {op("w", {{"code", true},
                   {"bold", true},
                   {"italic", true},
                   {"underline", true},
                   {"strike", true},
                   {"color", "#ff0000"},
                   {"background", "#00ff00"}}),
          op("\n")},
         "<p><span style=\"background-color:#00ff00\"><span style=\"color:#ff0000\"><s><u><em><strong><code>w"
         "</code></strong></em></u></s></span></span></p>"},
        {"values of the wrong kind are left out",
         {op("w", {{"bold", false}, {"italic", 1}, {"link", true}}), op("\n")},
         "<p>w</p>"},
    };
    for (const Case &c : cases) EXPECT_EQ(_deltaToHtml(c.ops), "<html><body>" + c.body + "</body></html>") << c.name;
}

// The editor's document, formatted the way the toolbar formats it, reads back as the operation
// lists above.
TEST(MailComposeDelta, TheEditorsDocumentReadsAsOperations) {
    QTextDocument doc;
    QTextCursor cur(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cur.insertText("Hi ");
    cur.insertText("there", bold);
    cur.insertBlock(QTextBlockFormat(), QTextCharFormat());
    QTextListFormat bullets;
    bullets.setStyle(QTextListFormat::ListDisc);
    cur.createList(bullets);
    cur.insertText("one");
    cur.insertBlock();
    cur.insertText("two");
    QTextBlockFormat plain;
    cur.insertBlock(plain);
    QTextBlockFormat heading;
    heading.setHeadingLevel(1);
    cur.setBlockFormat(heading);
    cur.insertText("Title");
    cur.insertBlock(plain);
    QTextImageFormat image;
    image.setName("pic.png");
    cur.insertImage(image);
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref("https://example.com/a&b");
    cur.insertText("site", link);

    const Delta ops = MailDelta::deltaOf(doc);
    const Delta expected = {
        op("Hi "),
        op("there", {{"bold", true}}),
        op("\n"),
        op("one"),
        op("\n", {{"list", "bullet"}}),
        op("two"),
        op("\n", {{"list", "bullet"}}),
        op("Title"),
        op("\n", {{"header", 1}}),
        DeltaOp{QVariantMap{{"image", "pic.png"}}, {}},
        op("site", {{"link", "https://example.com/a&b"}}),
        op("\n"),
    };
    ASSERT_EQ(ops.size(), expected.size());
    for (qsizetype i = 0; i < ops.size(); ++i) {
        EXPECT_EQ(ops[i].insert, expected[i].insert) << i;
        EXPECT_EQ(ops[i].attributes, expected[i].attributes) << i;
    }
    EXPECT_EQ(_deltaToHtml(ops), "<html><body><p>Hi <strong>there</strong></p><ul><li>one</li></ul><ul><li>two</li></ul>"
                                 "<h1>Title</h1><p><a href=\"https://example.com/a&amp;b\">site</a></p></body></html>");
    EXPECT_EQ(_deltaToHtml(MailDelta::deltaOf(QTextDocument())), "<html><body><p><br></p></body></html>");
}

} // namespace mail_compose_delta_test

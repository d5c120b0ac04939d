#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "domain/services/mail/mail_html_text.h"
#include "support/qt_printers.h"

namespace mail_html_text_test {

TEST(MailHtmlText, ConvertsInItsEightSteps) {
    struct Case {
        const char *name;
        QString html;
        QString text;
    };
    const Case cases[] = {
        {"two paragraphs", "<p>A</p><p>B</p>", "A\nB"},
        {"two cells of one row", "<table><tr><td>A</td><td>B</td></tr></table>", "AB"},
        {"upper-case tags", "<P>One<BR>Two</P><DIV>Three</DIV><H2>Four</H2>", "One\nTwo\nThree\nFour"},
        {"line-break forms", "a<br>b<br/>c<br  />d<BR\n/>e", "a\nb\nc\nd\ne"},
        {"entities decoded once", "&amp;lt; &lt;b&gt; &quot;q&quot; &#39;s&#39; x&nbsp;y", "&lt; <b> \"q\" 's' x y"},
        {"numeric and other references kept", "a&#160;b &copy; &#x41;", "a&#160;b &copy; &#x41;"},
        {"style and script removed", "<style type=\"x\">p{}</style>A<SCRIPT>x()</script>B", "AB"},
        {"each element ends at its first closing tag", "<style>a</style>keep<style>b</style>", "keep"},
        {"an unclosed style keeps what follows", "<style>p{} <p>seen</p>", "p{} seen"},
        {"four newlines become two", "a\n\n\n\nb", "a\n\nb"},
        {"white space of the source kept", "<p>  a   b  </p>\n<p>c</p>", "a   b  \n\nc"},
        {"no tag without a closing bracket", "x <> y", "x <> y"},
        {"a tag runs to the first closing bracket", "1 < 2 and <> 3", "1  3"},
        {"a lone angle bracket at the end stays", "1 < 2", "1 < 2"},
        {"ends trimmed", "  <div> x </div>  ", "x"},
    };
    for (const Case &c : cases) EXPECT_EQ(MailText::_htmlToText(c.html), c.text) << c.name;
}

// Openings without their end, and "<" without ">", must not make the steps start over at every
// later position.
TEST(MailHtmlText, HostileInputEndsQuickly) {
    const QStringList inputs = {QString(200000, QLatin1Char('<')), QStringLiteral("<style>").repeated(30000),
                                QStringLiteral("<script ").repeated(30000), QStringLiteral("<br ").repeated(40000),
                                QStringLiteral("\n\n\n<").repeated(40000)};
    for (const QString &html : inputs) {
        QElapsedTimer t;
        t.start();
        (void)MailText::_htmlToText(html);
        EXPECT_LT(t.elapsed(), 2000) << html.left(10).toStdString();
    }
}

} // namespace mail_html_text_test

// The Markdown renderer: GitHub tables with bold header cells and thin borders, the heading
// and paragraph sizes, inline code in the fixed-pitch face, links that open nothing, and
// images (a local file, a remote address) that load nothing.
#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

#include "presentation/widgets/markdown_view.h"

namespace markdown_view_test {

namespace {

QTextCharFormat formatAt(const QTextDocument &doc, const QString &text) {
    const QTextCursor found = doc.find(text);
    EXPECT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor at(found);
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

QTextTable *firstTable(const QTextDocument &doc) {
    for (QTextFrame *f : doc.rootFrame()->childFrames())
        if (auto *t = qobject_cast<QTextTable *>(f)) return t;
    return nullptr;
}

} // namespace

TEST(MarkdownViewTest, StylesEachElement) {
    MarkdownView view("# Title\n\n## Part\n\n### Small\n\nPlain `code` text and **bold**.\n\n"
                      "| Name | Qty |\n|---|---|\n| pen | 2 |\n\n```sql\nSELECT 1;\n```\n\n> quoted\n");
    view.resize(700, 400);
    view.show();
    const QTextDocument &doc = *view.document();
    using namespace markdown_style;
    const struct {
        const char *text;
        qreal px;
        int weight;
    } sizes[] = {{"Title", kHeadingPx[0], QFont::ExtraBold},
                 {"Part", kHeadingPx[1], QFont::Bold},
                 {"Small", kHeadingPx[2], QFont::Bold},
                 {"Plain", kParagraphPx, QFont::Normal},
                 {"pen", kTableBodyPx, QFont::Normal},
                 {"Name", kTableBodyPx, QFont::Bold}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.text);
        const QTextCharFormat f = formatAt(doc, s.text);
        EXPECT_DOUBLE_EQ(f.fontPointSize(), points(s.px));
        EXPECT_EQ(f.fontWeight(), s.weight);
    }
    const QTextCharFormat code = formatAt(doc, "code");
    EXPECT_DOUBLE_EQ(code.fontPointSize(), points(kCodePx));
    EXPECT_TRUE(QFontInfo(code.font()).fixedPitch());
    EXPECT_EQ(code.foreground().color(), MarkdownView::currentLook().primary);
    EXPECT_EQ(code.background().color(), MarkdownView::currentLook().codeBackground);
    EXPECT_EQ(doc.find("Plain").block().blockFormat().lineHeight(), kLineHeight * 100);

    QTextTable *table = firstTable(doc);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 2);
    EXPECT_EQ(table->format().border(), 1);
    EXPECT_EQ(table->format().headerRowCount(), 1);

    const QList<markdown_style::Run> runs = _mdRuns(doc);
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0].kind, markdown_style::Run::Kind::codeBlock);
    EXPECT_EQ(runs[0].first.text(), "SELECT 1;");
    EXPECT_EQ(runs[1].kind, markdown_style::Run::Kind::quote);
    EXPECT_GT(view.height(), 200); // as high as its text
    EXPECT_FALSE(view.grab().isNull());
}

TEST(MarkdownViewTest, LinksOpenNothingAndImagesLoadNothing) {
    QTemporaryDir dir;
    const QString picture = dir.filePath("secret.png");
    QImage(4, 4, QImage::Format_RGB32).save(picture);
    // Whatever the desktop would open lands in this browser's source instead.
    QTextBrowser recorder;
    QDesktopServices::setUrlHandler("https", &recorder, "setSource");
    QDesktopServices::setUrlHandler("file", &recorder, "setSource");

    MarkdownView view("[site](https://example.com/x) and [file](file:///etc/passwd)\n\n![local](" + QUrl::fromLocalFile(picture).toString() +
                      ")\n\n![](https://example.com/p.png)\n\n<img src=\"" + picture + "\">\n");
    view.resize(600, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect link = view.cursorRect(view.document()->find("site"));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, link.center());
    QTest::qWait(20);
    EXPECT_TRUE(recorder.source().isEmpty());
    (void)view.grab();
    EXPECT_EQ(view.markdownDocument()->resourceRequests(), 0);
    const QString text = view.document()->toPlainText();
    EXPECT_TRUE(text.contains("local"));
    EXPECT_FALSE(text.contains("\uFFFC")); // no object left in the text
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) EXPECT_FALSE(it.fragment().charFormat().isImageFormat());
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
}

} // namespace markdown_view_test

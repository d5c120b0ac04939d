#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "presentation/screens/markdown/markdown_pdf.h"
#include "support/qt_printers.h"

namespace markdown_pdf_test {

using mdview::MarkdownToPdf;
using mdview::PdfBlock;
using K = PdfBlock::Kind;

// Runs a poppler tool on `pdf`; its standard output.
QString mdpdfPoppler(const QString &tool, QStringList args, const QByteArray &pdf, QTemporaryDir &dir) {
    const QString file = dir.filePath("doc.pdf");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) return QStringLiteral("<no file>");
    f.close();
    QProcess p;
    args << file;
    if (tool == "pdftotext") args << "-";
    p.start(tool, args);
    if (!p.waitForFinished(20000)) return QStringLiteral("<timed out>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray mdpdfBytes(const QString &markdown, const QString &title = "t.md") {
    QString error;
    QByteArray bytes = MarkdownToPdf::toPdf(MarkdownToPdf::build(markdown, title), &error);
    EXPECT_FALSE(bytes.isEmpty()) << error.toStdString();
    return bytes;
}

QList<K> kinds(const QString &markdown) {
    QList<K> out;
    for (const PdfBlock &b : MarkdownToPdf::_blocks(markdown)) out.append(b.kind);
    return out;
}

TEST(MarkdownPdfBlocksTest, LinesBecomeBlocksByTheFirstRuleThatApplies) {
    const struct {
        const char *markdown;
        QList<K> kinds;
    } cases[] = {
        {"# Title", {K::heading, K::headingLine}},
        {"## Sub", {K::heading}},
        {"```js\na\n\n# not a heading", {K::code}},
        {"```\na\n```\nafter", {K::code, K::paragraph}},
        {"***", {K::rule}},
        {"___  ", {K::rule}},
        {"   ---", {K::paragraph}},
        {"a | b\n:|:\nc | d", {K::paragraph, K::paragraph, K::paragraph}},
        {"a | b\n--|--\nc | d\n\nafter", {K::table, K::spacer, K::paragraph}},
        {"> quoted", {K::quote}},
        {">not quoted", {K::paragraph}},
        {"- a\n- b\n\n1. c", {K::list, K::spacer, K::list}},
        {"", {K::spacer}},
        {"#nospace", {K::paragraph}},
    };
    for (const auto &c : cases) EXPECT_EQ(kinds(QString::fromUtf8(c.markdown)), c.kinds) << c.markdown;
}

TEST(MarkdownPdfBlocksTest, CodeTablesAndListsKeepWhatTheyRead) {
    const QList<PdfBlock> code = MarkdownToPdf::_blocks("```\n  keep  \n*x*\n");
    ASSERT_EQ(code.size(), 1);
    EXPECT_EQ(code[0].text, "  keep  \n*x*\n"); // an unclosed fence runs to the end, the last empty line included

    const QList<PdfBlock> table = MarkdownToPdf::_blocks("| **A** | `b` |\n|:--|--:|\n| [x](u) | ~~y~~ | extra |\n|  |");
    ASSERT_EQ(table.size(), 1);
    EXPECT_EQ(table[0].header, QStringList({"A", "b"}));
    EXPECT_EQ(table[0].rows, QList<QStringList>({{"x", "y", "extra"}, {""}}));

    const QList<PdfBlock> list = MarkdownToPdf::_blocks("- [x] done\n  * [ ] open\n    + deep\n\t- tab\n3. three\n4. four\n- [x]");
    ASSERT_EQ(list.size(), 1);
    const struct {
        const char *mark;
        const char *text;
        int level;
    } items[] = {{"\u2611", "done", 0}, {"\u2610", "open", 1}, {"\u2022", "deep", 2}, {"\u2022", "tab", 0},
                 {"3.", "three", 0},    {"4.", "four", 0},     {"\u2022", "[x]", 0}};
    ASSERT_EQ(list[0].items.size(), std::size(items));
    for (size_t i = 0; i < std::size(items); ++i) {
        EXPECT_EQ(list[0].items[i].mark, QString::fromUtf8(items[i].mark)) << i;
        EXPECT_EQ(list[0].items[i].text, QString::fromUtf8(items[i].text)) << i;
        EXPECT_EQ(list[0].items[i].level, items[i].level) << i;
    }
}

TEST(MarkdownPdfBlocksTest, InlineMarksGiveStyledSpansWithoutNesting) {
    struct Want {
        const char *text;
        bool bold, italic, strike, mono, link;
    };
    const struct {
        const char *source;
        QList<Want> spans;
    } cases[] = {
        {"plain", {{"plain", false, false, false, false, false}}},
        {"***both*** and", {{"both", true, true, false, false, false}, {" and", false, false, false, false, false}}},
        {"**bold *inner* text**", {{"bold *inner* text", true, false, false, false, false}}},
        {"a *i* ~~s~~ `c`", {{"a ", false, false, false, false, false}, {"i", false, true, false, false, false},
                             {" ", false, false, false, false, false}, {"s", false, false, true, false, false},
                             {" ", false, false, false, false, false}, {"c", false, false, false, true, false}}},
        {"[text](http://x)", {{"text", false, false, false, false, true}}},
        {"![alt](p.png)", {{"!", false, false, false, false, false}, {"alt", false, false, false, false, true}}},
        {"", {{"", false, false, false, false, false}}},
    };
    mdview::PdfTextStyle base;
    base.size = 15;
    base.bold = false;
    for (const auto &c : cases) {
        const QList<mdview::PdfSpan> got = MarkdownToPdf::_inline(QString::fromUtf8(c.source), base);
        ASSERT_EQ(got.size(), c.spans.size()) << c.source;
        for (qsizetype i = 0; i < got.size(); ++i) {
            const Want &w = c.spans[i];
            EXPECT_EQ(got[i].text, QString::fromUtf8(w.text)) << c.source;
            EXPECT_EQ(got[i].style.bold, w.bold) << c.source << " " << i;
            EXPECT_EQ(got[i].style.italic, w.italic) << c.source << " " << i;
            EXPECT_EQ(got[i].style.strike, w.strike) << c.source << " " << i;
            EXPECT_EQ(got[i].style.mono, w.mono) << c.source << " " << i;
            EXPECT_EQ(got[i].style.underline, w.link) << c.source << " " << i;
            if (w.mono) {
                EXPECT_DOUBLE_EQ(got[i].style.size, 14.5);
            }
            if (w.link) {
                EXPECT_EQ(got[i].style.color, mdview::kPdfLinkText);
            }
        }
    }
    mdview::PdfTextStyle none; // no size: code takes 11 - 0.5
    EXPECT_DOUBLE_EQ(MarkdownToPdf::_inline("`x`", none).first().style.size, 10.5);
    EXPECT_EQ(MarkdownToPdf::_plainInline("**a** *b* ~~c~~ `d` [e](f) ***g***"), "a b c d e g");
}

class MarkdownPdfFileTest : public ::testing::Test {
protected:
    QString text(const QByteArray &pdf) { return mdpdfPoppler("pdftotext", {"-layout"}, pdf, dir); }
    QString info(const QByteArray &pdf) { return mdpdfPoppler("pdfinfo", {}, pdf, dir); }
    int pages(const QByteArray &pdf) {
        return QRegularExpression("Pages:\\s+(\\d+)").match(info(pdf)).captured(1).toInt();
    }
    // The left edge of the first word equal to `word` on every line it opens, from -bbox.
    QList<double> xMinOf(const QByteArray &pdf, const QString &word) {
        const QString html = mdpdfPoppler("pdftotext", {"-bbox"}, pdf, dir);
        QList<double> out;
        QRegularExpression rx(QStringLiteral("<word xMin=\"([\\d.]+)\"[^>]*>%1</word>").arg(QRegularExpression::escape(word)));
        for (auto it = rx.globalMatch(html); it.hasNext();) out.append(it.next().captured(1).toDouble());
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(MarkdownPdfFileTest, TextComesOutInOrderAsTheRulesSay) {
    const struct {
        const char *markdown;
        QStringList present;
        QStringList absent;
    } cases[] = {
        {"# Title\n## Sub", {"Title", "Sub"}, {"#"}},
        {"```\n# inside code\n**raw**", {"# inside code", "**raw**"}, {}},
        {"   ---\n***", {"---"}, {"***"}},
        {"a | b\n:|:", {"a | b", ":|:"}, {}},
        {"**bold *inner* text**", {"bold *inner* text"}, {"**"}},
        {"see [the site](http://example.invalid) ![logo](x.png)", {"see the site !logo"}, {"example.invalid", "x.png"}},
        // Characters past U+FFFF (emoji) are drawn but left out of Qt's text map; the fonts test sees their face.
        {"- [ ] open\n- [x] done\n- dot \u2014 sign \u2713", {"\u2610", "\u2611", "\u2022", "\u2014", "\u2713"}, {"[ ]"}},
        {"3. three\n4. four", {"3.", "three", "4."}, {"1."}},
        {"- [x]", {"\u2022", "[x]"}, {"\u2611"}},
        {"### `code` head", {"code head"}, {"`"}},
    };
    // pdftotext drops narrow spaces (around "|"), so words are compared without spaces.
    auto squeezed = [](QString s) { return s.remove(QLatin1Char(' ')); };
    for (const auto &c : cases) {
        const QString got = squeezed(text(mdpdfBytes(QString::fromUtf8(c.markdown))));
        for (const QString &p : c.present) EXPECT_TRUE(got.contains(squeezed(p))) << c.markdown << "\n---\n" << got.toStdString();
        for (const QString &a : c.absent) EXPECT_FALSE(got.contains(squeezed(a))) << c.markdown << "\n---\n" << got.toStdString();
    }
}

TEST_F(MarkdownPdfFileTest, ThePaperTitleAndFacesAreThoseOfTheDocument) {
    const QByteArray empty = mdpdfBytes("", "Untitled.md");
    const QString meta = info(empty);
    EXPECT_TRUE(meta.contains(QRegularExpression("Title:\\s+Untitled.md"))) << meta.toStdString();
    const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(meta);
    EXPECT_NEAR(size.captured(1).toDouble(), 595.28, 0.5) << meta.toStdString();
    EXPECT_NEAR(size.captured(2).toDouble(), 841.89, 0.5);
    EXPECT_EQ(pages(empty), 1);

    const QString fonts = mdpdfPoppler("pdffonts", {}, mdpdfBytes("Plain **bold** `code`\n- item \u2610 \U0001F44B"), dir);
    for (const char *face : {"NimbusSans-Regular", "NimbusSans-Bold", "NimbusMonoPS-Regular", "DejaVuSans", "Symbola"})
        EXPECT_TRUE(fonts.contains(face)) << face << "\n" << fonts.toStdString();
}

TEST_F(MarkdownPdfFileTest, ListLevelsIndentFromTheMargin) {
    const QByteArray pdf = mdpdfBytes("- zero\n  - one\n    - two\n\t- tab");
    const QList<double> marks = xMinOf(pdf, QStringLiteral("\u2022"));
    ASSERT_EQ(marks.size(), 4);
    EXPECT_NEAR(marks[0], 42 + 6, 1);
    EXPECT_NEAR(marks[1], 42 + 20, 1);
    EXPECT_NEAR(marks[2], 42 + 34, 1);
    EXPECT_NEAR(marks[3], 42 + 6, 1);
}

TEST_F(MarkdownPdfFileTest, ALongTableRepeatsItsHeaderAndALongCodeBlockContinues) {
    QString md = "| Kolom | Nilai |\n|---|---|\n";
    for (int i = 1; i <= 120; ++i) md += QStringLiteral("| row%1 | v%1 |\n").arg(i);
    const QByteArray pdf = mdpdfBytes(md);
    ASSERT_GE(pages(pdf), 2);
    const QStringList perPage = text(pdf).split(QChar('\f'));
    ASSERT_GE(perPage.size(), 2);
    EXPECT_TRUE(perPage[1].trimmed().startsWith("Kolom")) << perPage[1].left(200).toStdString();
    EXPECT_EQ(text(pdf).count("Kolom"), pages(pdf));
    EXPECT_TRUE(text(pdf).contains("row120"));

    QString code = "```\n";
    for (int i = 1; i <= 150; ++i) code += QStringLiteral("line%1\n").arg(i);
    const QByteArray codePdf = mdpdfBytes(code + "```\nafter");
    EXPECT_GE(pages(codePdf), 2);
    const QString all = text(codePdf);
    EXPECT_TRUE(all.contains("line1\n") && all.contains("line150") && all.contains("after"));
}

TEST_F(MarkdownPdfFileTest, PrintingPaintsA4WhateverPageThePrinterHad) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString out = dir.filePath("print.pdf");
    printer.setOutputFileName(out);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_TRUE(MarkdownToPdf::paint(MarkdownToPdf::build("# Printed", "p.md"), &printer));
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    const QString meta = info(pdf);
    const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(meta);
    EXPECT_NEAR(size.captured(1).toDouble(), 595.28, 0.5) << meta.toStdString();
    EXPECT_NEAR(size.captured(2).toDouble(), 841.89, 0.5);
    EXPECT_TRUE(text(pdf).contains("Printed"));
}

} // namespace markdown_pdf_test

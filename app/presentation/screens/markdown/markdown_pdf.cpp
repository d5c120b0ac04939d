#include "presentation/screens/markdown/markdown_pdf.h"

#include <QPagedPaintDevice>

namespace mdview {
namespace {

using pdfflow::BlockPtr;

pdfflow::TextStyle mdpdfStyle(const PdfTextStyle &s) {
    pdfflow::TextStyle t = s.mono ? MarkdownToPdf::_mono() : pdfflow::TextStyle{};
    t.size = s.size > 0 ? s.size : 11;
    t.bold = s.bold;
    t.italic = s.italic;
    t.underline = s.underline;
    t.strike = s.strike;
    t.color = s.color.isValid() ? s.color : QColor(Qt::black);
    return t;
}

BlockPtr mdpdfText(const QString &text, const PdfTextStyle &base, qreal lineSpacing = 0) {
    QList<pdfflow::Span> spans;
    for (const PdfSpan &s : MarkdownToPdf::_inline(text, base)) spans.append({s.text, mdpdfStyle(s.style)});
    return pdfflow::text(spans, lineSpacing);
}

BlockPtr mdpdfLayout(const PdfBlock &b) {
    using K = PdfBlock::Kind;
    switch (b.kind) {
    case K::code: {
        pdfflow::BoxStyle box;
        box.padding = {10, 10, 10, 10};
        box.marginTop = box.marginBottom = 6;
        box.radius = 6;
        box.background = kPdfCodeBackground;
        pdfflow::TextStyle mono = MarkdownToPdf::_mono();
        mono.size = 9.5;
        mono.color = kPdfCodeText;
        return pdfflow::box(box, pdfflow::text({pdfflow::Span{b.text, mono}}));
    }
    case K::rule: return pdfflow::divider(18, 1, kPdfRuleGrey);
    case K::heading: {
        static const qreal sizes[] = {22, 18, 15, 13, 12, 11};
        PdfTextStyle base;
        base.size = sizes[qBound(1, b.level, 6) - 1];
        base.bold = true;
        return pdfflow::column({mdpdfText(b.text, base)}, b.level <= 2 ? 12 : 8, 4);
    }
    case K::headingLine: return pdfflow::divider(6, 1.2, kPdfAccent);
    case K::quote: {
        pdfflow::BoxStyle box;
        box.padding = {10, 6, 6, 6};
        box.marginTop = box.marginBottom = 4;
        QColor tint = kPdfAccent;
        tint.setAlpha(15);
        box.background = tint;
        box.border.left = 3;
        box.borderColor = kPdfAccent;
        PdfTextStyle base;
        base.size = 11;
        base.italic = true;
        base.color = kPdfQuoteText;
        return pdfflow::box(box, mdpdfText(b.text, base));
    }
    case K::table: {
        pdfflow::TableStyle t;
        t.lineColor = kPdfRuleGrey;
        t.lineWidth = 0.5;
        t.cellPadding = {8, 4, 8, 4};
        t.headerBackground = kPdfAccent;
        t.headerText.size = 10;
        t.headerText.bold = true;
        t.headerText.color = Qt::white;
        t.bodyText.size = 10;
        t.spaceAbove = t.spaceBelow = 6;
        return pdfflow::table(b.header, b.rows, t);
    }
    case K::list: {
        QList<BlockPtr> rows;
        PdfTextStyle base;
        base.size = 11;
        for (const PdfListItem &item : b.items) {
            pdfflow::TextStyle mark;
            mark.size = 11;
            rows.append(pdfflow::row(16, pdfflow::text({pdfflow::Span{item.mark, mark}}), mdpdfText(item.text, base),
                                     pdfflow::Sides{14.0 * item.level + 6, 1.5, 0, 1.5}));
        }
        return pdfflow::column(rows, 3, 3);
    }
    case K::paragraph: {
        PdfTextStyle base;
        base.size = 11;
        return pdfflow::column({mdpdfText(b.text, base, 2)}, 3, 3);
    }
    case K::spacer: break;
    }
    return pdfflow::spacer(6);
}

} // namespace

const pdfflow::TextStyle &MarkdownToPdf::_mono() {
    static const pdfflow::TextStyle mono = [] {
        pdfflow::TextStyle s;
        s.family = QStringLiteral("Courier");
        return s;
    }();
    return mono;
}

pdfflow::Page MarkdownToPdf::page() { return pdfflow::Page{QPageSize::A4, QMarginsF(42, 46, 42, 46)}; }

MarkdownToPdf::Document MarkdownToPdf::build(const QString &markdown, const QString &title) {
    Document doc;
    doc.title = title;
    for (const PdfBlock &b : _blocks(markdown)) doc.blocks.append(mdpdfLayout(b));
    return doc;
}

QByteArray MarkdownToPdf::toPdf(const Document &document, QString *error) {
    return pdfflow::toPdf(document.blocks, page(), document.title, error);
}

bool MarkdownToPdf::paint(const Document &document, QPagedPaintDevice *device, QString *error) {
    return pdfflow::render(document.blocks, page(), device, error);
}

} // namespace mdview

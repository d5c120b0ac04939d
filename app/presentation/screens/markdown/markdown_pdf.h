#pragma once
// The Markdown editor's PDF: its own line rules (not the preview's renderer), laid out as A4
// pages by utils/pdf_flow for the PDF export and for printing.
//
// Reading (_blocks, _inline, _cells, _plainInline) is pure and runs in the parsers library
// with ECMAScript patterns (EcmaRegExp) under a budget; layout (build, toPdf, paint) needs the
// application library.
//
// Fonts: "Helvetica" and "Courier" are matched by fontconfig to Nimbus Sans and Nimbus Mono PS
// (the same metrics); characters those lack (list marks, dashes, emoji, other scripts) come
// from the fallback faces (DejaVu Sans, Symbola). The faces drawn are embedded as subsets; Qt's
// text map of a face stops at U+FFFF, so emoji are drawn but not copied out of the PDF.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include "utils/pdf_flow.h"

class QPagedPaintDevice;

namespace mdview {

struct PdfTextStyle {
    qreal size = 0; // 0: none given
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool underline = false;
    bool mono = false;
    QColor color; // invalid: black
};

struct PdfSpan {
    QString text;
    PdfTextStyle style;
};

struct PdfListItem {
    QString mark; // "•", "☑", "☐" or the number with its "."
    QString text;
    int level = 0;
};

struct PdfBlock {
    enum class Kind { code, rule, heading, headingLine, quote, table, list, paragraph, spacer };
    Kind kind = Kind::spacer;
    int level = 0; // headings
    QString text;  // code (lines joined by line feeds), heading, quote and paragraph text
    QStringList header;
    QList<QStringList> rows;
    QList<PdfListItem> items;
};

struct MarkdownToPdf {
    // The document's title and its blocks, not yet drawn.
    struct Document {
        QString title;
        QList<pdfflow::BlockPtr> blocks;
    };
    static Document build(const QString &markdown, const QString &title);
    static QByteArray toPdf(const Document &document, QString *error = nullptr);
    // Paints the document at A4 with its margins, whatever page the device had.
    static bool paint(const Document &document, QPagedPaintDevice *device, QString *error = nullptr);
    static pdfflow::Page page();

    static QList<PdfBlock> _blocks(const QString &markdown);
    static QList<PdfSpan> _inline(const QString &text, const PdfTextStyle &base);
    static QStringList _cells(const QString &line);
    static QString _plainInline(const QString &text);
    // Courier, shared by every document.
    static const pdfflow::TextStyle &_mono();

    // The trim set of the line rules.
    static bool isTrimSpace(QChar c);
    static QString leftTrimmed(const QString &s);
    static QString rightTrimmed(const QString &s);
};

inline const QColor kPdfAccent{0x63, 0x66, 0xF1};
inline const QColor kPdfRuleGrey{0xBD, 0xBD, 0xBD};
inline const QColor kPdfCodeBackground{0x0D, 0x11, 0x17};
inline const QColor kPdfCodeText{0xE2, 0xE8, 0xF0};
inline const QColor kPdfQuoteText{0x61, 0x61, 0x61};
inline const QColor kPdfInlineCode{0xC6, 0x28, 0x28};
inline const QColor kPdfLinkText{0x15, 0x65, 0xC0};

} // namespace mdview

#pragma once
// A small flow layout of paged documents on QPainter: blocks of styled text, boxes, rows,
// spacers, dividers and tables laid out over as many pages as needed, drawn onto QPdfWriter for
// a file and onto QPrinter for printing with the same code. Lengths are PDF points.
//
// Every block becomes horizontal strips; a page ends before the strip that does not fit, so
// paragraphs break between lines, boxes between their lines (each page's part of a box gets its
// own background and borders) and tables between rows, the header row opening every further
// page of its table. Rows of a list are not split.
//
// Text is shaped with QTextLayout against a 72-dpi measuring device and drawn with the painter
// scaled to the target's resolution, so a PDF and a print have the same lines.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QString>
#include <QStringList>
#include <memory>

class QPagedPaintDevice;

namespace pdfflow {

struct TextStyle {
    QString family = QStringLiteral("Helvetica");
    qreal size = 11;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QColor color = Qt::black;
};

struct Span {
    QString text;
    TextStyle style;
};

struct Emitter;

class Block {
public:
    virtual ~Block() = default;
    // Adds the block's strips for a column that starts at x and is `width` wide.
    virtual void layOut(Emitter &out, qreal x, qreal width) const = 0;
};
using BlockPtr = std::shared_ptr<const Block>;

struct Sides {
    qreal left = 0, top = 0, right = 0, bottom = 0;
};

struct BoxStyle {
    Sides padding;
    qreal marginTop = 0, marginBottom = 0;
    QColor background; // invalid: none
    Sides border;      // widths; 0 for no border on that side
    QColor borderColor;
    qreal radius = 0;
};

BlockPtr text(QList<Span> spans, qreal lineSpacing = 0, Qt::Alignment align = Qt::AlignLeft);
BlockPtr box(BoxStyle style, BlockPtr child);
// A row of a fixed-width cell and a cell taking the rest, both aligned to the top.
BlockPtr row(qreal fixedWidth, BlockPtr fixed, BlockPtr rest, Sides padding = {});
BlockPtr column(QList<BlockPtr> children, qreal spaceAbove = 0, qreal spaceBelow = 0);
BlockPtr spacer(qreal height);
// A strip `height` high with a centred horizontal line.
BlockPtr divider(qreal height, qreal thickness, QColor color);

struct TableStyle {
    QColor lineColor;
    qreal lineWidth = 0.5;
    Sides cellPadding{8, 4, 8, 4};
    QColor headerBackground;
    TextStyle headerText;
    TextStyle bodyText;
    qreal spaceAbove = 0, spaceBelow = 0;
};
// Columns share the width in proportion to their widest cell text, each at least a third of an
// equal share; rows with fewer cells leave the rest empty.
BlockPtr table(QStringList header, QList<QStringList> rows, TableStyle style);

struct Page {
    QPageSize::PageSizeId size = QPageSize::A4;
    QMarginsF margins; // left, top, right, bottom
};

// Lays the blocks out and paints them on `device` (a QPdfWriter or QPrinter not yet painted on);
// sets the device's page size to `page` with no margins of its own. False when painting could
// not begin.
bool render(const QList<BlockPtr> &blocks, const Page &page, QPagedPaintDevice *device, QString *error = nullptr);
// The document as PDF bytes, `title` in its information dictionary.
QByteArray toPdf(const QList<BlockPtr> &blocks, const Page &page, const QString &title, QString *error = nullptr);

} // namespace pdfflow

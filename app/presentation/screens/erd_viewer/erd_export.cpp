#include "presentation/screens/erd_viewer/erd_export.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <functional>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"

namespace erd {

QString exportPath(const QString &folder, const std::optional<QString> &database, qint64 milliseconds,
                   const QString &extension) {
    const QString name = database ? exportName(*database) : QStringLiteral("export");
    return folder + QStringLiteral("/ERD_") + name + QLatin1Char('_') + QString::number(milliseconds) + extension;
}

namespace {

constexpr qreal kPdfMargin = 24;
constexpr qreal kPdfGap = 16;

// The writer's default face here, named, so that a changed application font does not change
// the document.
QFont pdfFont(qreal points, bool bold = false) {
    QFont f(QStringLiteral("Noto Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont pdfSymbolFont(qreal points) {
    QFont f(QStringLiteral("Symbola"));
    f.setPointSizeF(points);
    return f;
}

// One thing placed on a page: its box, and how it paints itself there.
struct PdfPlaced {
    QRectF box;
    std::function<void(QPainter &, const QRectF &)> paint;
};

// Metrics of the PDF device (72 dpi), not of the screen, so sizes and advances match the page.
thread_local const QPaintDevice *gPdfDevice = nullptr;
QFontMetricsF pdfMetrics(const QFont &font) { return gPdfDevice ? QFontMetricsF(font, gPdfDevice) : QFontMetricsF(font); }
qreal pdfLineHeight(const QFont &font) { return pdfMetrics(font).height(); }

struct PdfTableBox {
    qreal height = 0;
    std::function<void(QPainter &, const QRectF &)> paint;
};

PdfTableBox _buildPdfTable(const _ErdTable &table) {
    const QFont nameFont = pdfFont(10, true), countFont = pdfFont(7), rowFont = pdfFont(8), rowBold = pdfFont(8, true),
                typeFont = pdfFont(7), markFont = pdfSymbolFont(7), moreFont = pdfFont(7);
    const qreal headerH = pdfLineHeight(nameFont) + 10;
    const qreal rowH = std::max(pdfLineHeight(rowFont), pdfLineHeight(markFont)) + 6 + 1;
    const int shown = int(std::min<qsizetype>(table.columns.size(), kPdfRows));
    const bool more = table.columns.size() > kPdfRows;
    const qreal moreH = more ? pdfLineHeight(moreFont) + 8 : 0;
    PdfTableBox box;
    box.height = headerH + shown * rowH + moreH;
    box.paint = [=](QPainter &p, const QRectF &r) {
        QPainterPath outline;
        outline.addRoundedRect(r, 4, 4);
        p.save();
        p.setClipPath(outline);
        p.fillRect(QRectF(r.left(), r.top(), r.width(), headerH), QColor(0xEC, 0xEF, 0xF1));
        p.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1));
        p.drawLine(QPointF(r.left(), r.top() + headerH), QPointF(r.right(), r.top() + headerH));
        const QRectF head = QRectF(r.left() + 8, r.top() + 5, r.width() - 16, headerH - 10);
        p.setFont(nameFont);
        p.setPen(Qt::black);
        p.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, table.name);
        p.setFont(countFont);
        p.setPen(QColor(0x75, 0x75, 0x75));
        p.drawText(head, Qt::AlignRight | Qt::AlignVCenter, QString::number(table.columns.size()) + QStringLiteral(" cols"));
        qreal y = r.top() + headerH;
        for (int i = 0; i < shown; ++i) {
            const auto &col = table.columns[i];
            const QRectF row(r.left() + 8, y + 3, r.width() - 16, rowH - 7);
            p.setFont(markFont);
            p.setPen(Qt::black);
            const QString mark = col.isPk ? QStringLiteral("🔑") : col.isFk ? QStringLiteral("🔗") : QStringLiteral("  ");
            const qreal markW = pdfMetrics(markFont).horizontalAdvance(QStringLiteral("🔑"));
            p.drawText(QRectF(row.left(), row.top(), markW, row.height()), Qt::AlignLeft | Qt::AlignVCenter, mark);
            const qreal rest = row.width() - markW - 4;
            const QRectF nameBox(row.left() + markW + 4, row.top(), rest / 2, row.height());
            const QRectF typeBox(nameBox.right(), row.top(), rest / 2, row.height());
            p.setFont(col.isPk ? rowBold : rowFont);
            p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
                       pdfMetrics(p.font()).elidedText(col.name, Qt::ElideRight, nameBox.width()));
            p.setFont(typeFont);
            p.setPen(QColor(0x75, 0x75, 0x75));
            p.drawText(typeBox, Qt::AlignRight | Qt::AlignVCenter, _truncateType(col.type));
            y += rowH;
            p.setPen(QPen(QColor(0xEE, 0xEE, 0xEE), 1));
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        }
        if (more) {
            const QRectF strip(r.left(), y, r.width(), moreH);
            p.fillRect(strip, QColor(0xF5, 0xF5, 0xF5));
            p.setFont(moreFont);
            p.setPen(QColor(0x9E, 0x9E, 0x9E));
            p.drawText(strip.adjusted(4, 4, -4, -4), Qt::AlignCenter,
                       QStringLiteral("+ ") + QString::number(table.columns.size() - kPdfRows) + QLatin1Char(' ') +
                           tr_("erd_more_columns"));
        }
        p.restore();
        p.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(outline);
    };
    return box;
}

} // namespace

QByteArray buildPdf(const QList<_ErdTable> &tables, const QList<_ErdRelation> &relations, const QString &name) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72); // one unit is one point
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(kPdfMargin, kPdfMargin, kPdfMargin, kPdfMargin),
                                     QPageLayout::Point));
    writer.setTitle(QStringLiteral("ERD — ") + name);
    gPdfDevice = &writer;
    struct ResetDevice {
        ~ResetDevice() { gPdfDevice = nullptr; }
    } resetDevice;
    const QRectF content = writer.pageLayout().paintRect(QPageLayout::Point);
    const qreal width = content.width(), height = content.height();

    const QFont titleFont = pdfFont(14, true), pageFont = pdfFont(9);
    const qreal headerH = pdfLineHeight(titleFont) + 8 + 12;

    // First pass: place everything on pages; the second paints them knowing the page count.
    QList<QList<PdfPlaced>> pages;
    qreal y = 0;
    const auto newPage = [&] {
        pages.append(QList<PdfPlaced>{});
        y = headerH;
    };
    for (qsizetype start = 0; start < tables.size(); start += kPdfGroup) {
        newPage(); // every group is a section of its own and starts a page
        if (start == 0 && !relations.isEmpty()) {
            const QFont headFont = pdfFont(10, true), lineFont = pdfFont(8), arrowFont = pdfSymbolFont(8);
            const QString heading = tr_("erd_fk_relations") + QStringLiteral(" (") + QString::number(relations.size()) + QLatin1Char(')');
            const qreal headH = pdfLineHeight(headFont) + 4;
            const qreal lineH = std::max(pdfLineHeight(lineFont), pdfLineHeight(arrowFont)) + 2;
            qsizetype next = 0;
            while (next < relations.size()) {
                const qreal room = height - y - 16;
                const qsizetype fit = std::max<qsizetype>(1, qsizetype((room - headH) / lineH));
                const qsizetype count = std::min(fit, relations.size() - next);
                const qreal boxH = 16 + headH + count * lineH;
                const auto part = relations.mid(next, count);
                const bool first = next == 0;
                pages.last().append(PdfPlaced{QRectF(0, y, width, boxH), [=](QPainter &p, const QRectF &r) {
                                         p.setPen(Qt::NoPen);
                                         p.setBrush(QColor(0xE3, 0xF2, 0xFD));
                                         p.drawRoundedRect(r, 4, 4);
                                         qreal ly = r.top() + 8;
                                         p.setFont(headFont);
                                         p.setPen(QColor(0x15, 0x65, 0xC0));
                                         if (first) p.drawText(QRectF(r.left() + 8, ly, r.width() - 16, headH), Qt::AlignLeft | Qt::AlignTop, heading);
                                         ly += headH;
                                         p.setPen(QColor(0x19, 0x76, 0xD2));
                                         for (const auto &rel : part) {
                                             qreal x = r.left() + 8;
                                             const QString left = rel.fromTable + QLatin1Char('.') + rel.fromColumn + QLatin1Char(' ');
                                             const QString arrow = QStringLiteral("→");
                                             const QString right = QLatin1Char(' ') + rel.toTable + QLatin1Char('.') + rel.toColumn;
                                             p.setFont(lineFont);
                                             p.drawText(QPointF(x, ly + pdfMetrics(lineFont).ascent()), left);
                                             x += pdfMetrics(lineFont).horizontalAdvance(left);
                                             p.setFont(arrowFont);
                                             p.drawText(QPointF(x, ly + pdfMetrics(lineFont).ascent()), arrow);
                                             x += pdfMetrics(arrowFont).horizontalAdvance(arrow);
                                             p.setFont(lineFont);
                                             p.drawText(QPointF(x, ly + pdfMetrics(lineFont).ascent()), right);
                                             ly += lineH;
                                         }
                                     }});
                y += boxH + 12;
                next += count;
                if (next < relations.size()) newPage();
            }
        }
        // The group's boxes in a wrapping flow, 16 apart.
        qreal x = 0, rowH = 0;
        for (qsizetype i = start; i < std::min(start + kPdfGroup, tables.size()); ++i) {
            const PdfTableBox box = _buildPdfTable(tables[i]);
            if (x > 0 && x + kPdfBoxWidth > width) {
                x = 0;
                y += rowH + kPdfGap;
                rowH = 0;
            }
            if (y + box.height > height && y > headerH) {
                newPage();
                x = 0;
                rowH = 0;
            }
            pages.last().append(PdfPlaced{QRectF(x, y, kPdfBoxWidth, box.height), box.paint});
            rowH = std::max(rowH, box.height);
            x += kPdfBoxWidth + kPdfGap;
        }
    }
    if (pages.isEmpty()) pages.append(QList<PdfPlaced>{});

    QPainter painter;
    if (!painter.begin(&writer)) throw AppException(QStringLiteral("Cannot start the PDF document"));
    painter.setRenderHint(QPainter::Antialiasing);
    for (qsizetype n = 0; n < pages.size(); ++n) {
        if (n > 0) writer.newPage();
        painter.setFont(titleFont);
        painter.setPen(Qt::black);
        const qreal titleH = pdfLineHeight(titleFont);
        painter.drawText(QRectF(0, 0, width, titleH), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ERD — ") + name);
        painter.setFont(pageFont);
        painter.setPen(QColor(0x75, 0x75, 0x75));
        painter.drawText(QRectF(0, 0, width, titleH), Qt::AlignRight | Qt::AlignVCenter,
                         tr_("erd_page") + QLatin1Char(' ') + QString::number(n + 1) + QLatin1Char('/') + QString::number(pages.size()));
        painter.setPen(QPen(QColor(0xBD, 0xBD, 0xBD), 1));
        painter.drawLine(QPointF(0, titleH + 8), QPointF(width, titleH + 8));
        for (const auto &placed : pages[n]) {
            painter.save();
            placed.paint(painter, placed.box);
            painter.restore();
        }
    }
    if (!painter.end()) throw AppException(QStringLiteral("Cannot finish the PDF document"));
    buffer.close();
    return bytes;
}

} // namespace erd

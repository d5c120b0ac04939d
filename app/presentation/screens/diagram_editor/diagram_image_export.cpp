#include "presentation/screens/diagram_editor/diagram_image_export.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

#include "core/utils/app_exception.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"
#include "presentation/screens/diagram_editor/diagram_painter.h"
#include "presentation/screens/diagram_editor/diagram_svg.h"

namespace diagram {

namespace {

bool imageExportFits(QSizeF page, double scale) {
    const double w = std::ceil(page.width() * scale), h = std::ceil(page.height() * scale);
    return w <= kExportMaxSide && h <= kExportMaxSide && w * h <= kExportMaxPixels;
}

} // namespace

double exportScale(QSizeF page) {
    double s = kExportScale;
    if (imageExportFits(page, s)) return s;
    s = std::min({s, kExportMaxSide / page.width(), kExportMaxSide / page.height(),
                  std::sqrt(kExportMaxPixels / (page.width() * page.height()))});
    while (s > 0 && !imageExportFits(page, s)) s *= 0.999;
    return s;
}

std::optional<QImage> renderFullImage(const DiagramEditorScreenState &state) {
    const Document &doc = state.doc;
    if (doc.nodes.isEmpty() && doc.edges.isEmpty()) return std::nullopt;
    const QRectF page = _contentBounds(doc).value_or(QRectF(0, 0, 200, 200)).adjusted(-40, -40, 40, 40);
    const double scale = exportScale(page.size());
    QImage image(int(std::ceil(page.width() * scale)), int(std::ceil(page.height() * scale)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw AppException(QStringLiteral("the image of %1 × %2 pixels could not be made")
                                               .arg(std::ceil(page.width() * scale)).arg(std::ceil(page.height() * scale)));
    image.fill(Qt::transparent);

    // The page's corner moves to the origin in the records themselves, so the painter's own
    // visible area (which starts at 0, 0) covers the whole page.
    DiagramPainter::Inputs in;
    const QPointF shift = -page.topLeft();
    for (Node n : doc.nodes) {
        n.pos += shift;
        in.nodes.append(n);
    }
    for (Edge e : doc.edges) {
        for (QPointF &p : e.points) p += shift;
        if (e.mid) *e.mid += e.midAxis == 0 ? shift.x() : shift.y();
        in.edges.append(e);
    }
    const QList<Node> nodes = in.nodes;
    in.nodeById = [nodes](const QString &id) -> const Node * {
        for (const Node &n : nodes)
            if (n.id == id) return &n;
        return nullptr;
    };
    in.dark = exportIsDark(doc);
    in.images = state._images;
    in.showGrid = false;
    // The lookup holds its own copy, so it stays valid while the painter uses it.
    const DiagramPainter painter(std::move(in));
    QPainter p(&image);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    p.scale(scale, scale);
    p.fillRect(QRectF(QPointF(0, 0), page.size()), QColor::fromRgba(QRgb(doc.bg.value_or(0xFFFFFFFF))));
    painter.paint(p, page.size());
    p.end();
    return image;
}

std::optional<QByteArray> _renderFullImage(const DiagramEditorScreenState &state) {
    const std::optional<QImage> image = renderFullImage(state);
    if (!image) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(*image)) throw AppException(writer.errorString());
    return bytes;
}

QByteArray pdfWithImage(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(20, 20, 20, 20), QPageLayout::Point));
        QPainter p;
        if (!p.begin(&pdf)) throw AppException(QStringLiteral("the PDF could not be started"));
        const QRectF area = pdf.pageLayout().paintRect(QPageLayout::Point); // 801.89 × 555.28
        const double fit = std::min(area.width() / image.width(), area.height() / image.height());
        const QSizeF size(image.width() * fit, image.height() * fit);
        const QPointF at((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
        // The painter works in device units (the writer's resolution) from the margin's corner.
        const double unit = pdf.resolution() / 72.0;
        p.drawImage(QRectF(at * unit, size * unit), image.convertToFormat(QImage::Format_RGB32));
        p.end();
    }
    return bytes;
}

} // namespace diagram

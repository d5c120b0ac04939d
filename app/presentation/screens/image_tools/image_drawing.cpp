#include "presentation/screens/image_tools/image_drawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace image_editor {

namespace {
QPointF drawingMapped(QPointF p, double sx, double sy) { return QPointF(p.x() * sx, p.y() * sy); }

// 8-bit RGBA of a colour, each channel round(component × 255).
QRgb drawingRgba(const QColor &c) {
    auto channel = [](float v) { return int(std::lround(std::clamp(double(v), 0.0, 1.0) * 255.0)); };
    return qRgba(channel(c.redF()), channel(c.greenF()), channel(c.blueF()), channel(c.alphaF()));
}
} // namespace

void paintDrawing(QPainter &painter, QSizeF area, const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes,
                  double imageWidth, double imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0) return;
    const double sx = area.width() / imageWidth;
    const double sy = area.height() / imageHeight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const DrawingStroke &stroke : strokes) {
        if (stroke.points.isEmpty()) continue;
        const QColor colour = stroke.eraser ? QColor(Qt::white) : stroke.color;
        painter.setCompositionMode(stroke.eraser ? QPainter::CompositionMode_Clear : QPainter::CompositionMode_SourceOver);
        if (stroke.points.size() == 1) {
            const double r = stroke.width * sx / 2;
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(drawingMapped(stroke.points.first(), sx, sy), r, r);
            continue;
        }
        QPainterPath path(drawingMapped(stroke.points.first(), sx, sy));
        for (qsizetype i = 1; i < stroke.points.size(); ++i)
            path.lineTo(drawingMapped(stroke.points.at(i), sx, sy));
        painter.setPen(QPen(colour, stroke.width * sx, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const ShapeItem &shape : shapes) {
        const QPointF a = drawingMapped(shape.start, sx, sy);
        const QPointF b = drawingMapped(shape.end, sx, sy);
        const QPen pen(shape.color, shape.strokeWidth * sx);
        if (shape.filled) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(shape.color);
        } else {
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
        }
        if (shape.type == QLatin1String("rect")) {
            painter.drawRect(QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                                    QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y()))));
        } else if (shape.type == QLatin1String("circle")) {
            const double r = std::hypot(b.x() - a.x(), b.y() - a.y()) / 2;
            painter.drawEllipse((a + b) / 2, r, r);
        } else if (shape.type == QLatin1String("line")) {
            // A line has no inside: it is stroked whatever the fill.
            painter.setPen(pen);
            painter.drawLine(a, b);
        }
    }
    painter.restore();
}

void paintDrawingLayer(QPainter &painter, const QRectF &box, const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes,
                       double imageWidth, double imageHeight) {
    if (box.isEmpty() || (strokes.isEmpty() && shapes.isEmpty())) return;
    // The layer follows the device's scale so strokes stay sharp on high-density screens.
    const double dpr = painter.device() ? std::max(1.0, painter.device()->devicePixelRatioF()) : 1.0;
    const double scale = dpr * std::max(1.0, std::sqrt(std::abs(painter.worldTransform().determinant())));
    const QSize pixels(int(std::ceil(box.width() * scale)), int(std::ceil(box.height() * scale)));
    if (pixels.isEmpty() || qint64(pixels.width()) * pixels.height() > 64LL * 1024 * 1024) return;
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.scale(scale, scale);
        paintDrawing(lp, box.size(), strokes, shapes, imageWidth, imageHeight);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(box, layer);
    painter.restore();
}

std::optional<QColor> parseHexColour(QString text) {
    const qsizetype hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0) text.remove(hash, 1);
    if (text.size() != 6) return std::nullopt;
    for (QChar ch : text)
        if (!ch.isDigit() && !(ch >= QLatin1Char('a') && ch <= QLatin1Char('f')) && !(ch >= QLatin1Char('A') && ch <= QLatin1Char('F')))
            return std::nullopt;
    bool ok = false;
    const uint rgb = text.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

QString hexText(const QColor &c) {
    return QStringLiteral("#%1%2%3")
        .arg(c.red(), 2, 16, QLatin1Char('0'))
        .arg(c.green(), 2, 16, QLatin1Char('0'))
        .arg(c.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString rgbText(const QColor &c) { return QStringLiteral("RGB(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

int strokeRadius(double width) {
    if (!std::isfinite(width)) return 1;
    return int(std::clamp(std::round(width / 2), 1.0, 100.0));
}

int pixelOf(double v) {
    // A point far outside any picture still draws nothing, without overflowing the integer work
    // or sending a line or ring through millions of steps off the picture (65,536 pixels is
    // several times the largest picture the editor decodes).
    constexpr double limit = 1 << 16;
    if (std::isnan(v)) return 0;
    return int(std::lround(std::clamp(v, -limit, limit)));
}

QList<QPoint> bresenhamLine(QPoint from, QPoint to) {
    QList<QPoint> out;
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int stepX = x < to.x() ? 1 : -1, stepY = y < to.y() ? 1 : -1;
    int err = dx + dy;
    while (true) {
        out << QPoint(x, y);
        if (x == to.x() && y == to.y()) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += stepX;
        }
        if (e2 <= dx) {
            err += dx;
            y += stepY;
        }
    }
    return out;
}

namespace {
// The ring's octant walk; `plot` gets every point, the octants' shared points more than once.
template <typename Plot> void drawingRingWalk(int radius, Plot plot) {
    int x = radius, y = 0, d = 1 - radius;
    while (x >= y) {
        plot(x, y), plot(y, x), plot(-y, x), plot(-x, y), plot(-x, -y), plot(-y, -x), plot(y, -x), plot(x, -y);
        ++y;
        if (d < 0) {
            d += 2 * y + 1;
        } else {
            --x;
            d += 2 * (y - x) + 1;
        }
    }
}

qint64 drawingPointKey(int x, int y) { return (qint64(x) << 32) ^ quint32(y); }
} // namespace

QList<QPoint> midpointCircle(QPoint c, int radius) {
    QList<QPoint> out;
    if (radius < 0) return out;
    QSet<qint64> seen; // a list search per point made a large ring quadratic
    drawingRingWalk(radius, [&](int px, int py) {
        const QPoint p(c.x() + px, c.y() + py);
        if (!seen.contains(drawingPointKey(p.x(), p.y()))) {
            seen.insert(drawingPointKey(p.x(), p.y()));
            out << p;
        }
    });
    return out;
}

void blendPixel(QImage &raster, int x, int y, QRgb colour) {
    if (x < 0 || y < 0 || x >= raster.width() || y >= raster.height()) return;
    auto *px = reinterpret_cast<uchar *>(raster.scanLine(y)) + x * 4;
    const double a = qAlpha(colour) / 255.0;
    const double da = px[3] / 255.0;
    const double outA = a + da * (1 - a);
    if (outA <= 0) {
        px[0] = px[1] = px[2] = px[3] = 0;
        return;
    }
    const int source[3] = {qRed(colour), qGreen(colour), qBlue(colour)};
    for (int i = 0; i < 3; ++i)
        px[i] = uchar(std::lround(std::clamp((source[i] * a + px[i] * da * (1 - a)) / outA, 0.0, 255.0)));
    px[3] = uchar(std::lround(outA * 255.0));
}

namespace {
void drawingSetPixel(QImage &raster, int x, int y, QRgb colour) {
    if (x < 0 || y < 0 || x >= raster.width() || y >= raster.height()) return;
    auto *px = reinterpret_cast<uchar *>(raster.scanLine(y)) + x * 4;
    px[0] = uchar(qRed(colour)), px[1] = uchar(qGreen(colour)), px[2] = uchar(qBlue(colour)), px[3] = uchar(qAlpha(colour));
}
} // namespace

void fillDisc(QImage &raster, QPoint c, int radius, QRgb colour, bool blend) {
    if (radius <= 0) return;
    const qint64 r2 = qint64(radius) * radius;
    const int y0 = std::max(0, c.y() - radius), y1 = std::min(raster.height() - 1, c.y() + radius);
    const int x0 = std::max(0, c.x() - radius), x1 = std::min(raster.width() - 1, c.x() + radius);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const qint64 dx = x - c.x(), dy = y - c.y();
            if (dx * dx + dy * dy >= r2) continue;
            blend ? blendPixel(raster, x, y, colour) : drawingSetPixel(raster, x, y, colour);
        }
}

void fillRectangle(QImage &raster, QPoint a, QPoint b, QRgb colour) {
    const int x0 = std::max(0, std::min(a.x(), b.x())), x1 = std::min(raster.width() - 1, std::max(a.x(), b.x()));
    const int y0 = std::max(0, std::min(a.y(), b.y())), y1 = std::min(raster.height() - 1, std::max(a.y(), b.y()));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            blendPixel(raster, x, y, colour);
}

void outlineRectangle(QImage &raster, QPoint a, QPoint b, QRgb colour) {
    const int left = std::min(a.x(), b.x()), right = std::max(a.x(), b.x());
    const int top = std::min(a.y(), b.y()), bottom = std::max(a.y(), b.y());
    // Each pixel once, so a translucent colour does not darken the corners.
    const int x0 = std::max(0, left), x1 = std::min(raster.width() - 1, right);
    for (int x = x0; x <= x1; ++x) {
        blendPixel(raster, x, top, colour);
        if (bottom != top) blendPixel(raster, x, bottom, colour);
    }
    const int y0 = std::max(0, top + 1), y1 = std::min(raster.height() - 1, bottom - 1);
    for (int y = y0; y <= y1; ++y) {
        blendPixel(raster, left, y, colour);
        if (right != left) blendPixel(raster, right, y, colour);
    }
}

QImage flattenedRaster(const QImage &source, const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes) {
    // Straight RGBA whatever the source: a JPEG's eraser pixels become really transparent.
    QImage raster = source.convertToFormat(QImage::Format_RGBA8888);
    for (const DrawingStroke &stroke : strokes) {
        const QRgb colour = stroke.eraser ? qRgba(0, 0, 0, 0) : drawingRgba(stroke.color);
        const int r = strokeRadius(stroke.width);
        for (const QPointF &p : stroke.points)
            fillDisc(raster, QPoint(pixelOf(p.x()), pixelOf(p.y())), r, colour, !stroke.eraser);
    }
    for (const ShapeItem &shape : shapes) {
        const QRgb colour = drawingRgba(shape.color);
        const QPoint a(pixelOf(shape.start.x()), pixelOf(shape.start.y()));
        const QPoint b(pixelOf(shape.end.x()), pixelOf(shape.end.y()));
        if (shape.type == QLatin1String("rect")) {
            shape.filled ? fillRectangle(raster, a, b, colour) : outlineRectangle(raster, a, b, colour);
        } else if (shape.type == QLatin1String("circle")) {
            const double dx = double(b.x()) - a.x(), dy = double(b.y()) - a.y();
            const int radius = int(std::trunc(std::sqrt(dx * dx + dy * dy) / 2));
            const QPoint centre((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
            if (shape.filled) {
                fillDisc(raster, centre, radius, colour, true);
            } else {
                // Only the ring's pixels on the picture are kept, each blended once.
                QSet<qint64> seen;
                drawingRingWalk(radius, [&](int px, int py) {
                    const int x = centre.x() + px, y = centre.y() + py;
                    if (x < 0 || y < 0 || x >= raster.width() || y >= raster.height()) return;
                    if (seen.contains(drawingPointKey(x, y))) return;
                    seen.insert(drawingPointKey(x, y));
                    blendPixel(raster, x, y, colour);
                });
            }
        } else if (shape.type == QLatin1String("line")) {
            for (const QPoint &p : bresenhamLine(a, b))
                blendPixel(raster, p.x(), p.y(), colour);
        }
    }
    return raster;
}

QRectF cropImageRect(QSizeF area, QSizeF picture) {
    if (picture.isEmpty() || area.isEmpty()) return {};
    const double s = 0.85 * std::min(area.width() / picture.width(), area.height() / picture.height());
    const double dw = picture.width() * s, dh = picture.height() * s;
    return QRectF((area.width() - dw) / 2, (area.height() - dh) / 2, dw, dh);
}

QRectF cropRectIn(const QRectF &im, const CropFractions &f) {
    return QRectF(QPointF(im.left() + f.left * im.width(), im.top() + f.top * im.height()),
                  QPointF(im.left() + f.right * im.width(), im.top() + f.bottom * im.height()));
}

QPointF cropHandlePlace(const QRectF &r, int handle) {
    const double cx = (r.left() + r.right()) / 2, cy = (r.top() + r.bottom()) / 2;
    switch (handle) {
    case 0: return {r.left(), r.top()};
    case 1: return {cx, r.top()};
    case 2: return {r.right(), r.top()};
    case 3: return {r.left(), cy};
    case 4: return {r.right(), cy};
    case 5: return {r.left(), r.bottom()};
    case 6: return {cx, r.bottom()};
    default: return {r.right(), r.bottom()};
    }
}

int cropHandleAt(const QRectF &crop, QPointF q) {
    for (int i = 0; i < int(kCropHandles.size()); ++i) {
        const QPointF d = cropHandlePlace(crop, i) - q;
        if (std::hypot(d.x(), d.y()) < kHandleReach) return i;
    }
    return -1;
}

CropFractions cropDragged(const CropFractions &f, int handle, QPointF q, const QRectF &im) {
    if (handle < 0 || im.isEmpty() || std::isnan(q.x()) || std::isnan(q.y())) return f;
    const double nx = std::clamp((q.x() - im.left()) / im.width(), 0.0, 1.0);
    const double ny = std::clamp((q.y() - im.top()) / im.height(), 0.0, 1.0);
    CropFractions n = f;
    const QString id = QString::fromLatin1(kCropHandles.at(size_t(handle)));
    if (id.contains(QLatin1Char('l'))) n.left = std::min(nx, f.right - kCropMinimum);
    if (id.contains(QLatin1Char('r'))) n.right = std::max(nx, f.left + kCropMinimum);
    if (id.startsWith(QLatin1Char('t'))) n.top = std::min(ny, f.bottom - kCropMinimum);
    if (id.startsWith(QLatin1Char('b'))) n.bottom = std::max(ny, f.top + kCropMinimum);
    return n;
}

QString cropSizeText(const CropFractions &f, QSize picture) {
    const long w = std::lround((f.right - f.left) * picture.width());
    const long h = std::lround((f.bottom - f.top) * picture.height());
    return QStringLiteral("%1 × %2 px").arg(w).arg(h);
}

} // namespace image_editor

#pragma once
// The drawing layer without widgets: the painter of pending strokes and shapes (the preview),
// the rasteriser that burns them into a picture (flattening), the custom colour field's reader
// and the cropper's geometry. Strokes and shapes are in picture pixels throughout.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>

#include "presentation/screens/image_tools/image_editor_model.h"

class QPainter;

namespace image_editor {

// ---- preview ----

// Paints strokes (all first) then shapes into an area of `area` size whose picture is
// imageWidth × imageHeight pixels; the eraser clears what the painter's device holds.
void paintDrawing(QPainter &painter, QSizeF area, const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes,
                  double imageWidth, double imageHeight);
// The same, into a transparent layer composited on `box`, so the eraser removes only drawing.
void paintDrawingLayer(QPainter &painter, const QRectF &box, const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes,
                       double imageWidth, double imageHeight);

// ---- the custom colour field and the eyedropper's readouts ----

// The first "#" removed, exactly six hex digits: an opaque colour; anything else none.
std::optional<QColor> parseHexColour(QString text);
QString hexText(const QColor &colour);  // "#1A2B3C", alpha left out
QString rgbText(const QColor &colour);  // "RGB(26, 43, 60)"

// ---- flattening ----

// round(width ÷ 2), halves away from zero, within 1..100.
int strokeRadius(double width);
// round(v), kept within a range where integer work cannot overflow.
int pixelOf(double v);
// One-pixel raster primitives, in drawing order, unclipped.
QList<QPoint> bresenhamLine(QPoint from, QPoint to);
QList<QPoint> midpointCircle(QPoint centre, int radius);

// Straight RGBA raster work; everything is clipped to the raster.
void blendPixel(QImage &raster, int x, int y, QRgb colour);
void fillDisc(QImage &raster, QPoint centre, int radius, QRgb colour, bool blend);
void fillRectangle(QImage &raster, QPoint a, QPoint b, QRgb colour);
void outlineRectangle(QImage &raster, QPoint a, QPoint b, QRgb colour);

// The source in straight RGBA 8888 with every stroke's discs, then every shape, burnt in.
QImage flattenedRaster(const QImage &source, const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes);

// ---- the cropper ----

struct CropFractions {
    double left = 0.1;
    double top = 0.1;
    double right = 0.9;
    double bottom = 0.9;
    bool operator==(const CropFractions &) const = default;
};
inline constexpr double kCropMinimum = 0.05;
inline constexpr double kHandleReach = 18.0;
// The handles in hit-test order.
inline constexpr std::array<const char *, 8> kCropHandles{"tl", "tc", "tr", "ml", "mr", "bl", "bc", "br"};

// 0.85 of the largest fit, centred.
QRectF cropImageRect(QSizeF area, QSizeF picture);
QRectF cropRectIn(const QRectF &imageRect, const CropFractions &f);
QPointF cropHandlePlace(const QRectF &crop, int handle);
// The first handle closer than 18 to `q`, or -1.
int cropHandleAt(const QRectF &crop, QPointF q);
// One drag step of `handle` to `q` (view coordinates), clamped and kept 0.05 apart.
CropFractions cropDragged(const CropFractions &f, int handle, QPointF q, const QRectF &imageRect);
// "800 × 400 px" for the fractions of a picture.
QString cropSizeText(const CropFractions &f, QSize picture);

} // namespace image_editor

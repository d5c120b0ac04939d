#include <QPainter>
#include <gtest/gtest.h>

#include "presentation/screens/image_tools/image_drawing.h"

namespace image_drawing_test {

namespace {
using namespace image_editor;

QImage drawingOpaque(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The pixels of `raster` that differ from `background`.
QSet<std::pair<int, int>> drawingChanged(const QImage &raster, QRgb background) {
    QSet<std::pair<int, int>> out;
    for (int y = 0; y < raster.height(); ++y)
        for (int x = 0; x < raster.width(); ++x)
            if (raster.pixel(x, y) != background) out.insert({x, y});
    return out;
}

QSet<std::pair<int, int>> drawingSetOf(const QList<QPoint> &points) {
    QSet<std::pair<int, int>> out;
    for (const QPoint &p : points) out.insert({p.x(), p.y()});
    return out;
}

DrawingStroke drawingStroke(QList<QPointF> points, QColor colour, double width, bool eraser = false) {
    return DrawingStroke{std::move(points), colour, width, eraser};
}

ShapeItem drawingShape(const char *type, QPointF a, QPointF b, QColor colour, bool filled = false, double width = 4) {
    return ShapeItem{QString::fromLatin1(type), a, b, colour, width, filled};
}

// Preview pixels: the drawing painted over an opaque picture into an image of `area`.
QImage drawingPreview(QSize area, QSizeF picture, QColor under, const QList<DrawingStroke> &strokes, const QList<ShapeItem> &shapes) {
    QImage out(area, QImage::Format_ARGB32);
    out.fill(under);
    QPainter p(&out);
    paintDrawingLayer(p, QRectF(QPointF(0, 0), QSizeF(area)), strokes, shapes, picture.width(), picture.height());
    return out;
}

// The run of pixels in row y that are close to `colour`.
int drawingRunWidth(const QImage &image, int y, QColor colour) {
    int n = 0;
    for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) + std::abs(c.blue() - colour.blue()) < 60) ++n;
    }
    return n;
}
} // namespace

TEST(ImageDrawingFlatten, RadiusRoundsHalvesAwayAndClamps) {
    const std::pair<double, int> cases[] = {{1, 1}, {4, 2}, {5, 3}, {0.4, 1}, {50, 25}, {250, 100}};
    for (const auto &[width, radius] : cases) EXPECT_EQ(strokeRadius(width), radius) << width;
}

TEST(ImageDrawingFlatten, DiscCoversOnlyPixelsStrictlyInside) {
    QImage raster = drawingOpaque(QSize(11, 11), Qt::white).convertToFormat(QImage::Format_RGBA8888);
    fillDisc(raster, QPoint(5, 5), 2, qRgba(255, 0, 0, 255), true);
    const QSet<std::pair<int, int>> expected{{5, 4}, {4, 5}, {5, 5}, {6, 5}, {5, 6}, {4, 4}, {6, 4}, {4, 6}, {6, 6}};
    EXPECT_EQ(drawingChanged(raster, qRgba(255, 255, 255, 255)), expected) << "(7, 5) lies at exactly r and stays";
}

TEST(ImageDrawingFlatten, OnePixelPrimitives) {
    const struct {
        QPoint from, to;
        QList<QPoint> pixels;
    } lines[] = {
        {{0, 0}, {3, 0}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{2, 3}, {2, 0}, {{2, 3}, {2, 2}, {2, 1}, {2, 0}}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {{0, 0}, {4, 2}, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
        {{5, 1}, {0, 0}, {{5, 1}, {4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
        {{1, 1}, {1, 1}, {{1, 1}}},
    };
    for (const auto &l : lines) EXPECT_EQ(bresenhamLine(l.from, l.to), l.pixels) << l.from.x() << "," << l.from.y();

    const QSet<std::pair<int, int>> ring{{8, 5}, {2, 5}, {5, 8}, {5, 2}, {8, 6}, {8, 4}, {2, 6}, {2, 4},
                                         {6, 8}, {4, 8}, {6, 2}, {4, 2}, {7, 7}, {3, 7}, {7, 3}, {3, 3}};
    EXPECT_EQ(drawingSetOf(midpointCircle(QPoint(5, 5), 3)), ring);

    // Rectangles: the outline holds its corners, the fill everything between, in any corner order.
    const QRgb white = qRgba(255, 255, 255, 255);
    QImage outline = drawingOpaque(QSize(6, 5), Qt::white).convertToFormat(QImage::Format_RGBA8888);
    outlineRectangle(outline, QPoint(4, 3), QPoint(1, 1), qRgba(0, 0, 0, 255));
    QSet<std::pair<int, int>> border;
    for (int x = 1; x <= 4; ++x) border << std::pair{x, 1} << std::pair{x, 3};
    border << std::pair{1, 2} << std::pair{4, 2};
    EXPECT_EQ(drawingChanged(outline, white), border);
    QImage fill = drawingOpaque(QSize(6, 5), Qt::white).convertToFormat(QImage::Format_RGBA8888);
    fillRectangle(fill, QPoint(1, 3), QPoint(4, 1), qRgba(0, 0, 0, 255));
    EXPECT_EQ(drawingChanged(fill, white).size(), 12);
}

TEST(ImageDrawingFlatten, StrokesThenShapesAsThePartGives) {
    const QColor blue(0, 0, 255);
    const QImage source = drawingOpaque(QSize(20, 12), blue);
    const QRgb opaqueBlue = qRgba(0, 0, 255, 255);

    // A half-transparent red over blue is blended by its alpha.
    QImage r = flattenedRaster(source, {drawingStroke({QPointF(5, 5)}, QColor(255, 0, 0, 128), 2)}, {});
    EXPECT_EQ(r.pixel(5, 5), qRgba(128, 0, 127, 255));

    // A fast stroke: points farther apart than the width make separate dots.
    r = flattenedRaster(source, {drawingStroke({QPointF(2, 5), QPointF(12, 5)}, Qt::red, 4)}, {});
    EXPECT_EQ(r.pixel(2, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(r.pixel(12, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(r.pixel(7, 5), opaqueBlue) << "nothing between the points";

    // An outline of width 10 is one pixel wide.
    r = flattenedRaster(source, {}, {drawingShape("rect", QPointF(1, 1), QPointF(8, 8), Qt::red, false, 10)});
    EXPECT_EQ(r.pixel(1, 4), qRgba(255, 0, 0, 255));
    EXPECT_EQ(r.pixel(2, 4), opaqueBlue);

    // The eraser clears to transparent without blending; a later brush paints over the hole.
    r = flattenedRaster(source, {drawingStroke({QPointF(10, 6)}, Qt::red, 6, true)}, {});
    EXPECT_EQ(qAlpha(r.pixel(10, 6)), 0) << "an opaque source gets real transparency";
    r = flattenedRaster(source, {drawingStroke({QPointF(10, 6)}, Qt::red, 6, true), drawingStroke({QPointF(10, 6)}, Qt::green, 2)}, {});
    EXPECT_EQ(r.pixel(10, 6), qRgba(0, 255, 0, 255));

    // Shapes come after every stroke, so an eraser never touches them.
    r = flattenedRaster(source, {drawingStroke({QPointF(10, 6)}, Qt::red, 8, true)},
                        {drawingShape("rect", QPointF(8, 4), QPointF(12, 8), Qt::yellow, true)});
    EXPECT_EQ(r.pixel(10, 6), qRgba(255, 255, 0, 255));

    // Outside the picture only the inside part is drawn; unknown types draw nothing.
    r = flattenedRaster(source, {drawingStroke({QPointF(-1, 5), QPointF(1e300, -1e300)}, Qt::red, 6)},
                        {drawingShape("line", QPointF(-5, -5), QPointF(3, 3), Qt::green), drawingShape("star", QPointF(0, 0), QPointF(9, 9), Qt::red)});
    EXPECT_EQ(r.pixel(0, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(r.pixel(1, 5), qRgba(255, 0, 0, 255));
    EXPECT_EQ(r.pixel(3, 5), opaqueBlue);
    for (int i = 0; i <= 3; ++i) EXPECT_EQ(r.pixel(i, i), qRgba(0, 255, 0, 255)) << i;
    EXPECT_EQ(r.pixel(4, 4), opaqueBlue);
    EXPECT_EQ(r.pixel(9, 9), opaqueBlue);
}

TEST(ImageDrawingFlatten, FilledCircleLooksAsInThePreview) {
    const QColor blue(0, 0, 255);
    const QList<ShapeItem> circle{drawingShape("circle", QPointF(10, 10), QPointF(50, 40), Qt::red, true)};
    const QImage flat = flattenedRaster(drawingOpaque(QSize(60, 50), blue), {}, circle);
    const QImage preview = drawingPreview(QSize(60, 50), QSizeF(60, 50), blue, {}, circle);
    // Radius truncate(50 ÷ 2) = 25 about (30, 25): only the anti-aliased rim may differ.
    int differ = 0, inside = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x) {
            const bool red = qRed(flat.pixel(x, y)) == 255;
            inside += red;
            differ += red != (qRed(preview.pixel(x, y)) > 127);
        }
    EXPECT_NEAR(inside, 3.14159 * 25 * 25, 80);
    EXPECT_LT(differ, 200) << "the rim is about 157 pixels";
    EXPECT_EQ(flat.pixel(30, 25), qRgba(255, 0, 0, 255));
    EXPECT_EQ(flat.pixel(30, 0), qRgba(0, 0, 255, 255)) << "exactly r above the centre stays";
}

TEST(ImageDrawingPreview, WidthsScaleAndPassesKeepShapesOnTop) {
    const QColor blue(0, 0, 255);
    // One-point strokes are discs of the width in picture pixels: 4 px of a 40-wide picture on 400.
    QImage shown = drawingPreview(QSize(400, 300), QSizeF(40, 30), blue, {drawingStroke({QPointF(20, 15)}, Qt::red, 4)}, {});
    EXPECT_NEAR(drawingRunWidth(shown, 150, Qt::red), 40, 2);
    // The same width on a picture ten times larger shows ten times thinner.
    shown = drawingPreview(QSize(400, 300), QSizeF(400, 300), blue, {drawingStroke({QPointF(200, 150)}, Qt::red, 4)}, {});
    EXPECT_NEAR(drawingRunWidth(shown, 150, Qt::red), 4, 1);

    // The eraser clears only the drawing: the picture shows through the hole.
    shown = drawingPreview(QSize(200, 100), QSizeF(200, 100), blue,
                           {drawingStroke({QPointF(10, 50), QPointF(190, 50)}, Qt::red, 20),
                            drawingStroke({QPointF(100, 50)}, Qt::white, 20, true)},
                           {});
    EXPECT_EQ(shown.pixelColor(100, 50), blue);
    EXPECT_EQ(shown.pixelColor(40, 50), QColor(Qt::red));

    // A shape listed before a stroke is still painted above it; a circle's diameter is the drag's diagonal.
    shown = drawingPreview(QSize(200, 100), QSizeF(200, 100), blue, {drawingStroke({QPointF(10, 50), QPointF(190, 50)}, Qt::red, 20)},
                           {drawingShape("rect", QPointF(120, 70), QPointF(80, 30), Qt::green, true),
                            drawingShape("circle", QPointF(150, 20), QPointF(190, 80), Qt::yellow, false, 2)});
    EXPECT_EQ(shown.pixelColor(100, 50), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(170, 50), QColor(Qt::red)) << "inside an outlined circle";
    const double r = std::hypot(40, 60) / 2;
    EXPECT_EQ(shown.pixelColor(int(170 - r), 50), QColor(Qt::yellow));
}

TEST(ImageDrawingColours, CustomFieldTakesSixHexDigits) {
    const struct {
        const char *text;
        std::optional<QRgb> colour;
    } cases[] = {
        {"#FF0000", 0xFFFF0000}, {"FF0000", 0xFFFF0000}, {"#00bcd4", 0xFF00BCD4}, {"F00", std::nullopt},
        {"FF000080", std::nullopt}, {"FG0000", std::nullopt}, {"##FF0000", std::nullopt}, {"", std::nullopt},
        {" FF0000", std::nullopt},
    };
    for (const auto &c : cases) {
        const auto colour = parseHexColour(QString::fromLatin1(c.text));
        ASSERT_EQ(colour.has_value(), c.colour.has_value()) << c.text;
        if (colour) {
            EXPECT_EQ(colour->rgba(), *c.colour) << c.text;
        }
    }
    EXPECT_EQ(hexText(QColor(26, 43, 60, 10)), "#1A2B3C");
    EXPECT_EQ(rgbText(QColor(26, 43, 60)), "RGB(26, 43, 60)");
}

TEST(ImageDrawingCropper, DragTableAndHitTest) {
    // 100 × 100 on 200 × 200: the picture is 170 wide from 15.
    const QRectF im = cropImageRect(QSizeF(200, 200), QSizeF(100, 100));
    ASSERT_EQ(im, QRectF(15, 15, 170, 170));
    const CropFractions start;
    auto handle = [](const char *id) {
        return int(std::find_if(kCropHandles.begin(), kCropHandles.end(), [&](const char *h) { return qstrcmp(h, id) == 0; }) -
                   kCropHandles.begin());
    };
    const struct {
        const char *handle;
        QPointF to;
        CropFractions expected;
    } drags[] = {
        {"br", {0, 0}, {0.1, 0.1, 0.15, 0.15}},    // past the opposite corner: 5 % short
        {"tl", {500, 500}, {0.85, 0.85, 0.9, 0.9}},
        {"tl", {-40, -40}, {0, 0, 0.9, 0.9}},      // outside the picture: its border
        {"mr", {400, 10}, {0.1, 0.1, 1, 0.9}},
        {"tc", {15 + 85, 15 + 85}, {0.1, 0.5, 0.9, 0.9}},
        {"bl", {15 + 17, 15 + 170}, {0.1, 0.1, 0.9, 1}},
    };
    for (const auto &d : drags) {
        const CropFractions got = cropDragged(start, handle(d.handle), d.to, im);
        EXPECT_NEAR(got.left, d.expected.left, 1e-9) << d.handle;
        EXPECT_NEAR(got.top, d.expected.top, 1e-9) << d.handle;
        EXPECT_NEAR(got.right, d.expected.right, 1e-9) << d.handle;
        EXPECT_NEAR(got.bottom, d.expected.bottom, 1e-9) << d.handle;
    }

    const QRectF crop = cropRectIn(im, start); // 32 .. 168
    const struct {
        QPointF at;
        int handle;
    } hits[] = {
        {{32, 32}, handle("tl")},       {{32 + 17.9, 32}, handle("tl")}, {{32 + 18, 32}, -1},
        {{100, 100}, -1},               {{168, 100}, handle("mr")},      {{100, 168 + 17}, handle("bc")},
    };
    for (const auto &h : hits) EXPECT_EQ(cropHandleAt(crop, h.at), h.handle) << h.at.x() << "," << h.at.y();
    // A small crop puts several handles in reach: the earlier in the table wins.
    const QRectF small = cropRectIn(im, CropFractions{0.45, 0.45, 0.55, 0.55});
    EXPECT_EQ(cropHandleAt(small, small.center() + QPointF(-2, -8)), handle("tl"));
    EXPECT_EQ(cropHandleAt(small, small.center() + QPointF(2, 8)), handle("tc")) << "before mr, bc and br";

    EXPECT_EQ(cropSizeText(CropFractions{}, QSize(1000, 500)), "800 × 400 px");
    EXPECT_EQ(cropSizeText(CropFractions{0, 0, 0.3333, 0.5}, QSize(10, 3)), "3 × 2 px") << "rounded, halves away";
}

} // namespace image_drawing_test

// The minimap: bounds grown by 40, the scale and centring into the panel, the shapes at alpha
// 0.85 and the viewport rectangle that follows pan and zoom.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/minimap_painter.h"
#include "diagram_fixture.h"

namespace minimap_painter_test {

using diagram::MinimapPainter;
using diagram_fixture::node;

TEST(MinimapPainter, MapsTheDiagramIntoThePanel) {
    EXPECT_FALSE(MinimapPainter::mapping({}, QSizeF(168, 116)));

    const auto m = MinimapPainter::mapping({node("a", 1000, 500, 160, 120)}, QSizeF(168, 116));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->bounds, QRectF(960, 460, 240, 200));
    EXPECT_DOUBLE_EQ(m->scale, 0.58);
    EXPECT_NEAR(m->offset.x(), (168 - 240 * 0.58) / 2, 1e-9) << "centred across";
    EXPECT_NEAR(m->offset.y(), 0, 1e-9);
    EXPECT_NEAR(m->map(QPointF(1000, 500)).x(), 40 * 0.58 + 14.4, 1e-9);
    const QPointF back = m->unmap(m->map(QPointF(1234, 567)));
    EXPECT_NEAR(back.x(), 1234, 1e-9);
    EXPECT_NEAR(back.y(), 567, 1e-9);

    // Two shapes far apart: the union decides, and the taller side fills the panel.
    const auto wide = MinimapPainter::mapping({node("a", 0, 0, 100, 100), node("b", 900, 0, 100, 100)}, QSizeF(168, 116));
    EXPECT_EQ(wide->bounds, QRectF(-40, -40, 1080, 180));
    EXPECT_DOUBLE_EQ(wide->scale, 168.0 / 1080);
    EXPECT_NEAR(wide->offset.x(), 0, 1e-9);
}

TEST(MinimapPainter, ViewportFollowsPanAndZoom) {
    const struct {
        QPointF pan;
        double zoom;
        QRectF visible;
    } cases[] = {
        {{0, 0}, 1, {0, 0, 800, 600}},
        {{-100, -50}, 2, {50, 25, 400, 300}},
        {{200, 100}, 0.5, {-400, -200, 1600, 1200}},
    };
    for (const auto &c : cases) {
        const MinimapPainter mini({node("a", 0, 0)}, c.pan, c.zoom, QSizeF(800, 600), QColor(0xFF6366F1), Qt::gray);
        EXPECT_EQ(mini.visibleRect(), c.visible) << c.zoom;
    }
}

// Shapes in their colour at alpha 0.85 whatever their own alpha and opacity, the viewport in
// translucent indigo and the frame.
TEST(MinimapPainter, Paints) {
    diagram::Node n = node("a", 0, 0, 400, 400);
    n.color = 0x4010B981;
    n.opacity = 0.2;
    const MinimapPainter mini({n}, QPointF(-5000, -5000), 1, QSizeF(100, 100), QColor::fromRgba(0xFF6366F1),
                              QColor::fromRgba(0xFF808080));
    QImage img(120, 120, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    mini.paint(p, QSizeF(120, 120));
    p.end();
    EXPECT_NEAR(qGreen(img.pixel(60, 60)), 0xB9, 2) << "its own colour";
    EXPECT_NEAR(qBlue(img.pixel(60, 60)), 0x81, 2);
    EXPECT_NEAR(qAlpha(img.pixel(60, 60)), 217, 1);
    EXPECT_EQ(img.pixel(0, 60), 0xFF808080) << "the frame";
    EXPECT_EQ(img.pixel(60, 0), 0xFF808080);
    EXPECT_EQ(qAlpha(img.pixel(5, 5)), 0) << "the margin of 40 stays empty; the viewport lies off the map";

    const MinimapPainter empty({}, QPointF(), 1, QSizeF(100, 100), Qt::blue, Qt::gray);
    img.fill(Qt::transparent);
    QPainter q(&img);
    empty.paint(q, QSizeF(120, 120));
    q.end();
    EXPECT_EQ(img.pixel(0, 60), 0u) << "nothing at all without shapes";
}

} // namespace minimap_painter_test

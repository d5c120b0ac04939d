// The canvas painter's geometry: which edges a join's curve leaves and enters, its control
// points, its label and the box behind the label; joins naming a missing node draw nothing.
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "presentation/screens/query_builder/canvas_painter.h"

namespace canvas_painter_test {

namespace {

_TableNode at(const QString &id, QPointF pos) {
    _TableNode n;
    n.id = id;
    n.table = "t_" + id;
    n.pos = pos;
    return n;
}

QString alias(const QString &id) { return id == "L" ? "a" : id == "R" ? "b" : "t"; }

} // namespace

TEST(CanvasPainter, CurvesRunBetweenTheFacingEdges) {
    const struct {
        const char *name;
        QPointF left, right;
        QPointF start, end;
    } cases[] = {
        {"left node left of right", {40, 40}, {400, 100}, {250, 60}, {400, 120}},
        {"left node right of right", {500, 100}, {100, 50}, {500, 120}, {310, 70}},
        {"equal x runs right edge to left edge", {100, 10}, {100, 300}, {310, 30}, {100, 320}},
        {"centres one apart", {101, 0}, {100, 0}, {101, 20}, {310, 20}},
    };
    for (const auto &c : cases) {
        const _CanvasPainter p({at("L", c.left), at("R", c.right)}, {_JoinDef{"L", "id", "R", "user_id", "INNER"}}, Qt::gray,
                               Qt::blue, Qt::white, alias);
        const QList<_CanvasCurve> curves = p.curves();
        ASSERT_EQ(curves.size(), 1) << c.name;
        const _CanvasCurve &k = curves[0];
        EXPECT_EQ(k.start, c.start) << c.name;
        EXPECT_EQ(k.end, c.end) << c.name;
        const qreal m = (c.start.x() + c.end.x()) / 2;
        EXPECT_EQ(k.control1, QPointF(m, c.start.y())) << c.name;
        EXPECT_EQ(k.control2, QPointF(m, c.end.y())) << c.name;
        EXPECT_EQ(k.label, "a.id = b.user_id") << c.name;
        EXPECT_EQ(k.labelBox.center(), QPointF(m, (c.start.y() + c.end.y()) / 2 - 8)) << c.name;
    }
}

TEST(CanvasPainter, JoinsWithAMissingNodeDrawNothingAndTheFirstNodeOfAnIdCounts) {
    const QList<_TableNode> nodes{at("L", {0, 0}), at("R", {300, 0}), at("R", {900, 900})};
    const _CanvasPainter p(nodes,
                           {_JoinDef{"L", "id", "gone", "x", "INNER"}, _JoinDef{"gone", "id", "R", "x", "INNER"},
                            _JoinDef{"L", "id", "R", "x", "LEFT"}},
                           Qt::gray, Qt::blue, Qt::white, alias);
    const QList<_CanvasCurve> curves = p.curves();
    ASSERT_EQ(curves.size(), 1);
    EXPECT_EQ(curves[0].end, QPointF(300, 20));
}

TEST(CanvasPainter, TheLabelBoxIsTheTextPlusItsMargins) {
    const QFontMetricsF fm(_CanvasPainter::labelFont());
    EXPECT_EQ(_CanvasPainter::labelFont().pointSizeF(), 9);
    for (const QString &text : {QString("a.id = b.user_id"), QString("aa.x = zz.a_much_longer_column")}) {
        const QRectF box = _CanvasPainter::labelBox(text, QPointF(100, 50));
        EXPECT_DOUBLE_EQ(box.width(), fm.horizontalAdvance(text) + 8) << text.toStdString();
        EXPECT_DOUBLE_EQ(box.height(), fm.height() + 4) << text.toStdString();
        EXPECT_EQ(box.center(), QPointF(100, 50)) << text.toStdString();
    }
}

TEST(CanvasPainter, ThePaintedCurveUsesTheLineColourAndTheGridItsOwn) {
    const QColor grid(200, 0, 0), line(0, 0, 220);
    const _CanvasPainter p({at("L", {0, 0}), at("R", {400, 0})}, {_JoinDef{"L", "id", "R", "x", "INNER"}}, grid, line,
                           Qt::white, alias);
    QImage img(700, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter painter(&img);
        p.paint(painter, img.size());
    }
    EXPECT_EQ(img.pixelColor(0, 90), grid);             // a grid line at x = 0
    EXPECT_EQ(img.pixelColor(13, 90), QColor(Qt::white)); // between grid lines
    EXPECT_EQ(img.pixelColor(210, 20), line);           // the dot at the start
    EXPECT_TRUE(p.shouldRepaint(p));
}

} // namespace canvas_painter_test

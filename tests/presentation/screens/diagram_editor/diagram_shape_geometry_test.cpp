// The shapes' outlines and inner strokes as data: every one of the 46 kinds on one box, with the
// points, boxes, ellipses, arcs and curves it is drawn from and the ink of each piece.
#include <QPainterPath>
#include <QStringList>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/diagram_shape_geometry.h"

namespace diagram_shape_geometry_test {

namespace {

using diagram::Shape;
using diagram::ShapePiece;

QString num(double v) {
    QString s = QString::number(v, 'f', 3);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.')))) s.chop(1);
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}
QString pt(QPointF p) { return num(p.x()) + QLatin1Char(',') + num(p.y()); }

QString describe(const ShapePiece &piece) {
    static const char *inks[] = {"fs", "f", "s", "dot", "col"};
    QString ink = QLatin1String(inks[int(piece.ink)]);
    if (piece.ink == ShapePiece::Ink::colorStroke) ink += num(piece.width);
    const QString box = pt(piece.rect.topLeft()) + QLatin1Char(' ') + num(piece.rect.width()) + QLatin1Char('x') + num(piece.rect.height());
    QStringList parts;
    switch (piece.form) {
    case ShapePiece::Form::polygon:
    case ShapePiece::Form::polyline:
        parts << (piece.form == ShapePiece::Form::polygon ? "polygon" : "line") << ink;
        for (const QPointF &p : piece.points) parts << pt(p);
        break;
    case ShapePiece::Form::box:
        parts << "box" << ink << box;
        if (piece.radius > 0) parts << QLatin1Char('r') + num(piece.radius);
        break;
    case ShapePiece::Form::ellipse:
        parts << "ellipse" << ink << box;
        break;
    case ShapePiece::Form::arc:
        parts << "arc" << ink << box << num(piece.startAngle) + QLatin1Char('+') + num(piece.spanAngle);
        break;
    case ShapePiece::Form::path: {
        parts << "path" << ink;
        const QPainterPath &c = piece.curve;
        for (int i = 0; i < c.elementCount(); ++i) {
            const QPainterPath::Element e = c.elementAt(i);
            if (e.isCurveTo()) {
                parts << QLatin1Char('C') + pt(e) << pt(c.elementAt(i + 1)) << pt(c.elementAt(i + 2));
                i += 2;
            } else if (e.isLineTo()) {
                // A line to where the path already is draws nothing.
                const QPointF prev = c.elementAt(i - 1);
                if (prev != QPointF(e)) parts << QLatin1Char('L') + pt(e);
            } else {
                parts << QLatin1Char('M') + pt(e);
            }
        }
        break;
    }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Box L 100, T 50, w 200, h 100: R 300, B 150, centre (200, 100), m 100.
TEST(DiagramShapeGeometry, EveryShapeAsTabled) {
    const QRectF box(100, 50, 200, 100);
    const struct {
        Shape shape;
        QStringList pieces;
    } cases[] = {
        {Shape::rectangle,
         {"box fs 100,50 200x100"}},
        {Shape::rounded,
         {"box fs 100,50 200x100 r12"}},
        {Shape::ellipse,
         {"ellipse fs 100,50 200x100"}},
        {Shape::diamond,
         {"polygon fs 200,50 300,100 200,150 100,100"}},
        {Shape::text,
         {}},
        {Shape::parallelogram,
         {"polygon fs 136,50 300,50 264,150 100,150"}},
        {Shape::actor,
         {"ellipse col2 187.2,51.6 25.6x25.6",
          "line col2 200,77.2 200,99.6",
          "line col2 136,82 264,82",
          "line col2 200,99.6 144,130",
          "line col2 200,99.6 256,130"}},
        {Shape::cylinder,
         {"box f 100,64 200x72",
          "ellipse f 100,122 200x28",
          "ellipse f 100,50 200x28",
          "arc s 100,122 200x28 0+180",
          "line s 100,64 100,136",
          "line s 300,64 300,136",
          "ellipse s 100,50 200x28"}},
        {Shape::cloud,
         {"ellipse f 126,82 60x60",
          "ellipse f 160,52 80x80",
          "ellipse f 212,78 64x64",
          "ellipse f 156,94 56x56",
          "ellipse f 198,98 52x52"}},
        {Shape::document,
         {"path fs M100,50 L300,50 L300,136 C250,116.4 150,161.2 100,136 L100,50"}},
        {Shape::hexagon,
         {"polygon fs 144,50 256,50 300,100 256,150 144,150 100,100"}},
        {Shape::triangle,
         {"polygon fs 200,50 300,150 100,150"}},
        {Shape::process,
         {"box fs 100,50 200x100",
          "line s 116,50 116,150",
          "line s 284,50 284,150"}},
        {Shape::terminator,
         {"box fs 100,50 200x100 r50"}},
        {Shape::note,
         {"polygon fs 100,50 256,50 300,94 300,150 100,150",
          "line s 256,50 256,94 300,94"}},
        {Shape::card,
         {"polygon fs 130,50 300,50 300,150 100,150 100,80"}},
        {Shape::step,
         {"polygon fs 100,50 250,50 300,100 250,150 100,150"}},
        {Shape::manualInput,
         {"polygon fs 100,80 300,50 300,150 100,150"}},
        {Shape::star,
         {"polygon fs 200,50 212.343,83.011 247.553,84.549 219.972,106.489 229.389,140.451 200,121 170.611,140.451 180.028,106.489 152.447,84.549 187.657,83.011"}},
        {Shape::callout,
         {"box f 100,50 200x78 r10",
          "polygon f 144,128 144,150 180,128",
          "box s 100,50 200x78 r10",
          "polygon s 144,128 144,150 180,128"}},
        {Shape::cube,
         {"polygon f 100,82 268,82 268,150 100,150",
          "polygon f 100,82 132,50 300,50 268,82",
          "polygon f 268,82 300,50 300,118 268,150",
          "polygon s 100,82 268,82 268,150 100,150",
          "polygon s 100,82 132,50 300,50 268,82",
          "polygon s 268,82 300,50 300,118 268,150"}},
        {Shape::pentagon,
         {"polygon fs 200,50 247.553,84.549 229.389,140.451 170.611,140.451 152.447,84.549"}},
        {Shape::octagon,
         {"polygon fs 129,50 271,50 300,79 300,121 271,150 129,150 100,121 100,79"}},
        {Shape::cross,
         {"polygon fs 183,50 217,50 217,83 300,83 300,117 217,117 217,150 183,150 183,117 100,117 100,83 183,83"}},
        {Shape::internalStorage,
         {"box fs 100,50 200x100",
          "line s 132,50 132,150",
          "line s 100,74 300,74"}},
        {Shape::arrowRight,
         {"polygon fs 100,75 232,75 232,50 300,100 232,150 232,125 100,125"}},
        {Shape::umlPackage,
         {"box f 100,50 80x20",
          "box f 100,70 200x80",
          "box s 100,50 80x20",
          "box s 100,70 200x80"}},
        {Shape::umlClass,
         {"box fs 100,50 200x100",
          "line s 100,84 300,84"}},
        {Shape::delay,
         {"path fs M100,50 L250,50 C277.614,50 300,72.386 300,100 C300,127.614 277.614,150 250,150 L100,150 L100,50"}},
        {Shape::merge,
         {"polygon fs 100,50 300,50 200,150"}},
        {Shape::orGate,
         {"ellipse fs 100,50 200x100",
          "line s 200,50 200,150",
          "line s 100,100 300,100"}},
        {Shape::summingJunction,
         {"ellipse fs 100,50 200x100",
          "line s 129.2,64.6 270.8,135.4",
          "line s 270.8,64.6 129.2,135.4"}},
        {Shape::offPageConnector,
         {"polygon fs 100,50 300,50 300,110 200,150 100,110"}},
        {Shape::component,
         {"box fs 100,50 200x100",
          "box fs 87.2,72 32x16",
          "box fs 87.2,105 32x16"}},
        {Shape::lifeline,
         {"box fs 100,50 200x18",
          "line s 200,68 200,76",
          "line s 200,82 200,90",
          "line s 200,96 200,104",
          "line s 200,110 200,118",
          "line s 200,124 200,132",
          "line s 200,138 200,146"}},
        {Shape::erTable,
         {"box fs 100,50 200x100",
          "line s 100,76 300,76"}},
        {Shape::startState,
         {"ellipse fs 157.5,57.5 85x85"}},
        {Shape::endState,
         {"ellipse col2 154,54 92x92",
          "ellipse f 175,75 50x50"}},
        {Shape::umlState,
         {"box fs 100,50 200x100 r14",
          "line s 100,84 300,84"}},
        {Shape::interfaceLollipop,
         {"ellipse fs 172,52 56x56",
          "line s 200,108 200,136"}},
        {Shape::bpmnEvent,
         {"ellipse fs 100,50 200x100",
          "ellipse s 109,59 182x82"}},
        {Shape::bpmnGateway,
         {"polygon fs 200,50 300,100 200,150 100,100",
          "line s 180,80 220,120",
          "line s 220,80 180,120"}},
        {Shape::server,
         {"box fs 100,50 200x100",
          "line s 106,75 294,75",
          "ellipse dot 109.8,67.3 4.4x4.4",
          "line s 106,100 294,100",
          "ellipse dot 109.8,92.3 4.4x4.4",
          "line s 106,125 294,125",
          "ellipse dot 109.8,117.3 4.4x4.4"}},
        {Shape::firewall,
         {"box fs 100,50 200x100",
          "line s 100,75 300,75",
          "line s 100,100 300,100",
          "line s 100,125 300,125",
          "line s 166.667,50 166.667,75",
          "line s 233.333,50 233.333,75",
          "line s 200,75 200,100",
          "line s 266.667,75 266.667,100",
          "line s 166.667,100 166.667,125",
          "line s 233.333,100 233.333,125",
          "line s 200,125 200,150",
          "line s 266.667,125 266.667,150"}},
        {Shape::techIcon,
         {}},
        {Shape::image,
         {}},
    };
    static_assert(std::size(cases) == diagram::kShapeCount, "one row per shape");
    for (const auto &c : cases) {
        QStringList got;
        for (const ShapePiece &piece : diagram::shapeGeometry(c.shape, box)) got << describe(piece);
        EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), c.pieces.join(QLatin1Char('\n')).toStdString())
            << "shape " << int(c.shape);
    }
}

// The pieces become the paths the painter fills and strokes: polygons close, inner lines stay
// open, the cylinder's arc is the lower half of its ellipse.
TEST(DiagramShapeGeometry, PiecesBecomePaths) {
    const QRectF box(100, 50, 200, 100);
    const QList<ShapePiece> diamond = diagram::shapeGeometry(Shape::diamond, box);
    const QPainterPath outline = diamond[0].path();
    EXPECT_EQ(outline.elementAt(outline.elementCount() - 1), QPointF(200, 50)) << "a polygon ends where it began";

    const QList<ShapePiece> note = diagram::shapeGeometry(Shape::note, box);
    const QPainterPath fold = note[1].path();
    EXPECT_EQ(fold.elementCount(), 3) << "the fold is an open line";

    const QList<ShapePiece> cylinder = diagram::shapeGeometry(Shape::cylinder, box);
    const QPainterPath arc = cylinder[3].path();
    EXPECT_NEAR(arc.pointAtPercent(0).x(), 300, 1e-6);
    EXPECT_NEAR(arc.pointAtPercent(0.5).y(), 150, 1e-3) << "through the bottom";
    EXPECT_NEAR(arc.pointAtPercent(1).x(), 100, 1e-6);

    const QList<ShapePiece> terminator = diagram::shapeGeometry(Shape::terminator, box);
    EXPECT_TRUE(terminator[0].path().contains(QPointF(102, 100))) << "round ends reach the box's sides at mid height";
    EXPECT_FALSE(terminator[0].path().contains(QPointF(102, 52))) << "and leave its corners";
}

} // namespace diagram_shape_geometry_test

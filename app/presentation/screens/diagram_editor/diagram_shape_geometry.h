#pragma once
// The outlines and inner strokes of the diagram's shapes, as data: for a shape kind and its box,
// the pieces the painter draws, in drawing order, each with the ink it takes. The painter only
// fills and strokes these; tests read them as points.
//
// Contract:
// - Pure: the same shape and box always give the same pieces. Nothing is cached.
// - A polygon is closed, a polyline open (an inner line is a polyline of two points).
// - Arc angles are degrees clockwise on screen from the positive x axis (y grows downward), so
//   0 through 180 is the lower half.
// - `text`, `techIcon` and `image` have no pieces: the painter draws them itself, as their
//   selection outline, glyph and picture depend on more than the box.
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "presentation/screens/diagram_editor/diagram_records.h"

namespace diagram {

struct ShapePiece {
    enum class Form { polygon, polyline, box, ellipse, arc, path };
    enum class Ink {
        fillAndStroke, // the fill paint, then the stroke paint on the same outline
        fill,
        stroke,
        dot,         // a status dot: green at full opacity
        colorStroke, // the node's own colour at full opacity, at `width`, round ends
    };
    Form form = Form::polygon;
    Ink ink = Ink::fillAndStroke;
    QList<QPointF> points; // polygon, polyline
    QRectF rect;           // box, ellipse, arc
    double radius = 0;     // corner radius of a box
    double startAngle = 0; // arc
    double spanAngle = 0;  // arc
    double width = 0;      // colorStroke
    QPainterPath curve;    // path

    QPainterPath path() const;
};

QList<ShapePiece> shapeGeometry(Shape shape, const QRectF &box);

} // namespace diagram

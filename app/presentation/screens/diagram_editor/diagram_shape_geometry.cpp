#include "presentation/screens/diagram_editor/diagram_shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace diagram {

QPainterPath ShapePiece::path() const {
    QPainterPath p;
    switch (form) {
    case Form::polygon:
        p.addPolygon(QPolygonF(points));
        p.closeSubpath();
        break;
    case Form::polyline:
        p.addPolygon(QPolygonF(points));
        break;
    case Form::box:
        if (radius > 0) p.addRoundedRect(rect, radius, radius);
        else p.addRect(rect);
        break;
    case Form::ellipse:
        p.addEllipse(rect);
        break;
    case Form::arc:
        // Qt counts angles counter-clockwise.
        p.arcMoveTo(rect, -startAngle);
        p.arcTo(rect, -startAngle, -spanAngle);
        break;
    case Form::path:
        p = curve;
        break;
    }
    return p;
}

namespace {

using Ink = ShapePiece::Ink;
using Form = ShapePiece::Form;

ShapePiece polygon(QList<QPointF> points, Ink ink = Ink::fillAndStroke) {
    return {.form = Form::polygon, .ink = ink, .points = std::move(points)};
}
ShapePiece line(QPointF a, QPointF b, Ink ink = Ink::stroke) { return {.form = Form::polyline, .ink = ink, .points = {a, b}}; }
ShapePiece polyline(QList<QPointF> points) { return {.form = Form::polyline, .ink = Ink::stroke, .points = std::move(points)}; }
ShapePiece box(const QRectF &r, double radius = 0, Ink ink = Ink::fillAndStroke) {
    return {.form = Form::box, .ink = ink, .rect = r, .radius = radius};
}
ShapePiece ellipse(const QRectF &r, Ink ink = Ink::fillAndStroke) { return {.form = Form::ellipse, .ink = ink, .rect = r}; }
ShapePiece circle(QPointF c, double r, Ink ink = Ink::fillAndStroke) {
    return ellipse(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), ink);
}
ShapePiece curve(QPainterPath p) { return {.form = Form::path, .ink = Ink::fillAndStroke, .curve = std::move(p)}; }

// n points around the centre, starting straight above it, clockwise; `radius(k)` per point.
template <typename Radius> QList<QPointF> around(QPointF c, int n, Radius radius) {
    QList<QPointF> out;
    for (int k = 0; k < n; ++k) {
        const double a = (-90.0 + k * 360.0 / n) * std::numbers::pi / 180.0;
        out.append(QPointF(c.x() + radius(k) * std::cos(a), c.y() + radius(k) * std::sin(a)));
    }
    return out;
}

} // namespace

QList<ShapePiece> shapeGeometry(Shape shape, const QRectF &b) {
    const double L = b.left(), T = b.top(), R = b.right(), B = b.bottom();
    const double w = b.width(), h = b.height(), cx = b.center().x(), cy = b.center().y();
    const double m = std::min(w, h);
    switch (shape) {
    case Shape::rectangle:
        return {box(b)};
    case Shape::rounded:
        return {box(b, 12)};
    case Shape::ellipse:
        return {ellipse(b)};
    case Shape::diamond:
        return {polygon({{cx, T}, {R, cy}, {cx, B}, {L, cy}})};
    case Shape::parallelogram:
        return {polygon({{L + 0.18 * w, T}, {R, T}, {R - 0.18 * w, B}, {L, B}})};
    case Shape::hexagon:
        return {polygon({{L + 0.22 * w, T}, {R - 0.22 * w, T}, {R, cy}, {R - 0.22 * w, B}, {L + 0.22 * w, B}, {L, cy}})};
    case Shape::triangle:
        return {polygon({{cx, T}, {R, B}, {L, B}})};
    case Shape::terminator:
        return {box(b, h / 2)};
    case Shape::card:
        return {polygon({{L + 0.3 * h, T}, {R, T}, {R, B}, {L, B}, {L, T + 0.3 * h}})};
    case Shape::step:
        return {polygon({{L, T}, {R - h / 2, T}, {R, cy}, {R - h / 2, B}, {L, B}})};
    case Shape::manualInput:
        return {polygon({{L, T + 0.3 * h}, {R, T}, {R, B}, {L, B}})};
    case Shape::star:
        return {polygon(around({cx, cy}, 10, [m](int k) { return k % 2 == 0 ? m / 2 : 0.42 * m / 2; }))};
    case Shape::pentagon:
        return {polygon(around({cx, cy}, 5, [m](int) { return m / 2; }))};
    case Shape::octagon: {
        const double c = 0.29 * m;
        return {polygon({{L + c, T}, {R - c, T}, {R, T + c}, {R, B - c}, {R - c, B}, {L + c, B}, {L, B - c}, {L, T + c}})};
    }
    case Shape::cross: {
        const double t = 0.34 * m;
        const double x0 = L + (w - t) / 2, x1 = x0 + t, y0 = T + (h - t) / 2, y1 = y0 + t;
        return {polygon(
            {{x0, T}, {x1, T}, {x1, y0}, {R, y0}, {R, y1}, {x1, y1}, {x1, B}, {x0, B}, {x0, y1}, {L, y1}, {L, y0}, {x0, y0}})};
    }
    case Shape::arrowRight: {
        const double hx = R - 0.34 * w;
        return {polygon({{L, T + 0.25 * h}, {hx, T + 0.25 * h}, {hx, T}, {R, cy}, {hx, B}, {hx, T + 0.75 * h}, {L, T + 0.75 * h}})};
    }
    case Shape::merge:
        return {polygon({{L, T}, {R, T}, {cx, B}})};
    case Shape::offPageConnector:
        return {polygon({{L, T}, {R, T}, {R, T + 0.6 * h}, {cx, B}, {L, T + 0.6 * h}})};
    case Shape::document: {
        const double d = 0.14 * h;
        QPainterPath p;
        p.moveTo(L, T);
        p.lineTo(R, T);
        p.lineTo(R, B - d);
        p.cubicTo(R - 0.25 * w, B - 2.4 * d, L + 0.25 * w, B + 0.8 * d, L, B - d);
        p.closeSubpath();
        return {curve(p)};
    }
    case Shape::delay: {
        QPainterPath p;
        p.moveTo(L, T);
        p.lineTo(R - h / 2, T);
        p.arcTo(QRectF(R - h, T, h, h), 90, -180);
        p.lineTo(L, B);
        p.closeSubpath();
        return {curve(p)};
    }

    case Shape::process:
        return {box(b), line({L + 0.08 * w, T}, {L + 0.08 * w, B}), line({R - 0.08 * w, T}, {R - 0.08 * w, B})};
    case Shape::internalStorage:
        return {box(b), line({L + 0.16 * w, T}, {L + 0.16 * w, B}), line({L, T + 0.24 * h}, {R, T + 0.24 * h})};
    case Shape::umlClass:
        return {box(b), line({L, T + 0.34 * h}, {R, T + 0.34 * h})};
    case Shape::umlState:
        return {box(b, 14), line({L, T + 0.34 * h}, {R, T + 0.34 * h})};
    case Shape::orGate:
        return {ellipse(b), line({cx, T}, {cx, B}), line({L, cy}, {R, cy})};
    case Shape::summingJunction: {
        const double dx = 0.146 * w, dy = 0.146 * h;
        return {ellipse(b), line({L + dx, T + dy}, {R - dx, B - dy}), line({R - dx, T + dy}, {L + dx, B - dy})};
    }
    case Shape::bpmnEvent: {
        const double s = 0.09 * m;
        return {ellipse(b), ellipse(b.adjusted(s, s, -s, -s), Ink::stroke)};
    }
    case Shape::bpmnGateway: {
        const double s = 0.2 * m;
        return {polygon({{cx, T}, {R, cy}, {cx, B}, {L, cy}}), line({cx - s, cy - s}, {cx + s, cy + s}),
                line({cx + s, cy - s}, {cx - s, cy + s})};
    }
    case Shape::server: {
        QList<ShapePiece> out{box(b)};
        for (int k = 1; k <= 3; ++k) {
            const double y = T + k * h / 4;
            out.append(line({L + 6, y}, {R - 6, y}));
            out.append(circle({L + 12, y - 0.055 * h}, 2.2, Ink::dot));
        }
        return out;
    }
    case Shape::firewall: {
        QList<ShapePiece> out{box(b)};
        for (int k = 1; k <= 3; ++k) out.append(line({L, T + k * h / 4}, {R, T + k * h / 4}));
        for (int row = 0; row < 4; ++row) {
            const double top = T + row * h / 4, bottom = T + (row + 1) * h / 4;
            const double offset = row % 2 == 0 ? 0 : w / 6;
            for (double x = L + w / 3 + offset; x < R - 1; x += w / 3) out.append(line({x, top}, {x, bottom}));
        }
        return out;
    }

    case Shape::cylinder: {
        const double e = 0.14 * h;
        const QRectF bottom(L, B - 2 * e, w, 2 * e), top(L, T, w, 2 * e);
        ShapePiece lower{.form = Form::arc, .ink = Ink::stroke, .rect = bottom, .startAngle = 0, .spanAngle = 180};
        return {box(QRectF(QPointF(L, T + e), QPointF(R, B - e)), 0, Ink::fill),
                ellipse(bottom, Ink::fill),
                ellipse(top, Ink::fill),
                lower,
                line({L, T + e}, {L, B - e}),
                line({R, T + e}, {R, B - e}),
                ellipse(top, Ink::stroke)};
    }
    case Shape::note: {
        const double d = 0.22 * w;
        return {polygon({{L, T}, {R - d, T}, {R, T + d}, {R, B}, {L, B}}), polyline({{R - d, T}, {R - d, T + d}, {R, T + d}})};
    }
    case Shape::callout: {
        const QRectF body(QPointF(L, T), QPointF(R, B - 0.22 * h));
        const QList<QPointF> tail{{L + 0.22 * w, B - 0.22 * h}, {L + 0.22 * w, B}, {L + 0.4 * w, B - 0.22 * h}};
        return {box(body, 10, Ink::fill), polygon(tail, Ink::fill), box(body, 10, Ink::stroke), polygon(tail, Ink::stroke)};
    }
    case Shape::cube: {
        const double o = 0.16 * w;
        const QList<QPointF> front{{L, T + o}, {R - o, T + o}, {R - o, B}, {L, B}};
        const QList<QPointF> top{{L, T + o}, {L + o, T}, {R, T}, {R - o, T + o}};
        const QList<QPointF> side{{R - o, T + o}, {R, T}, {R, B - o}, {R - o, B}};
        return {polygon(front, Ink::fill), polygon(top, Ink::fill), polygon(side, Ink::fill),
                polygon(front, Ink::stroke), polygon(top, Ink::stroke), polygon(side, Ink::stroke)};
    }
    case Shape::umlPackage: {
        const QRectF tab(L, T, 0.4 * w, 0.2 * h), body(QPointF(L, T + 0.2 * h), QPointF(R, B));
        return {box(tab, 0, Ink::fill), box(body, 0, Ink::fill), box(tab, 0, Ink::stroke), box(body, 0, Ink::stroke)};
    }
    case Shape::component:
        return {box(b), box(QRectF(L - 0.064 * w, T + 0.22 * h, 0.16 * w, 0.16 * h)),
                box(QRectF(L - 0.064 * w, T + 0.55 * h, 0.16 * w, 0.16 * h))};
    case Shape::lifeline: {
        QList<ShapePiece> out{box(QRectF(QPointF(L, T), QPointF(R, T + 0.18 * h)))};
        for (double y = T + 0.18 * h; y < B; y += 14) out.append(line({cx, y}, {cx, std::min(y + 8, B)}));
        return out;
    }
    case Shape::erTable:
        return {box(b), line({L, T + 26}, {R, T + 26})};
    case Shape::actor: {
        const double H = 0.8 * h, r = 0.16 * H;
        const auto stick = [](ShapePiece p) {
            p.ink = Ink::colorStroke;
            p.width = 2;
            return p;
        };
        const QPointF head(cx, T + r + 0.02 * H), hip(cx, T + 0.62 * H);
        return {stick(circle(head, r)), stick(line({cx, head.y() + r}, hip)),
                stick(line({cx - 0.32 * w, T + 0.4 * H}, {cx + 0.32 * w, T + 0.4 * H})),
                stick(line(hip, {cx - 0.28 * w, T + H})), stick(line(hip, {cx + 0.28 * w, T + H}))};
    }
    case Shape::startState:
        return {circle({cx, cy}, 0.85 * m / 2)};
    case Shape::endState: {
        ShapePiece ring = circle({cx, cy}, 0.92 * m / 2, Ink::colorStroke);
        ring.width = 2;
        return {ring, circle({cx, cy}, 0.5 * m / 2, Ink::fill)};
    }
    case Shape::interfaceLollipop: {
        const double r = 0.28 * m;
        return {circle({cx, T + r + 2}, r), line({cx, T + 2 * r + 2}, {cx, B - 14})};
    }
    case Shape::cloud: {
        struct Puff {
            double x, y, r;
        };
        static constexpr Puff puffs[] = {{0.28, 0.62, 0.3}, {0.5, 0.42, 0.4}, {0.72, 0.6, 0.32}, {0.42, 0.72, 0.28}, {0.62, 0.74, 0.26}};
        QList<ShapePiece> out;
        for (const Puff &p : puffs) out.append(circle({L + p.x * w, T + p.y * h}, p.r * h, Ink::fill));
        return out;
    }
    case Shape::text:
    case Shape::techIcon:
    case Shape::image:
        return {};
    }
    return {};
}

} // namespace diagram

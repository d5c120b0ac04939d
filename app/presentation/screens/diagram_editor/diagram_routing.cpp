#include "presentation/screens/diagram_editor/diagram_routing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace diagram {
namespace {

const QPointF kRight(1, 0);
const QPointF kLeft(-1, 0);
const QPointF kDown(0, 1);
const QPointF kUp(0, -1);

// A clamp that tolerates an empty interval: a side shorter than twice the inset gives its midpoint.
double clampInset(double v, double lo, double hi) {
    if (lo > hi) return (lo + hi) / 2;
    return std::clamp(v, lo, hi);
}

} // namespace

QPointF Routing::_borderPoint(const QRectF &rect, QPointF toward) {
    const QPointF c = rect.center();
    const QPointF d = toward - c;
    if (d.x() == 0 && d.y() == 0) return c;
    const double inf = std::numeric_limits<double>::infinity();
    const double tx = d.x() == 0 ? inf : (rect.width() / 2) / std::abs(d.x());
    const double ty = d.y() == 0 ? inf : (rect.height() / 2) / std::abs(d.y());
    return c + d * std::min(tx, ty);
}

QPointF Routing::_anchorPt(const Node &node, QPointF anchor) {
    return QPointF(node.pos.x() + anchor.x() * node.size.width(), node.pos.y() + anchor.y() * node.size.height());
}

std::pair<QPointF, QPointF> Routing::_floatSide(const Node &node, QPointF toward) {
    const QRectF r = node.rect();
    const QPointF c = r.center();
    const double dx = toward.x() - c.x();
    const double dy = toward.y() - c.y();
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx >= 0) return {QPointF(r.right(), c.y()), kRight};
        return {QPointF(r.left(), c.y()), kLeft};
    }
    if (dy >= 0) return {QPointF(c.x(), r.bottom()), kDown};
    return {QPointF(c.x(), r.top()), kUp};
}

QPointF Routing::_outwardDir(const Node &node, QPointF p) {
    const QRectF r = node.rect();
    const double dl = std::abs(p.x() - r.left());
    const double dr = std::abs(p.x() - r.right());
    const double dt = std::abs(p.y() - r.top());
    const double db = std::abs(p.y() - r.bottom());
    const double m = std::min({dl, dr, dt, db});
    if (dl == m) return kLeft;
    if (dr == m) return kRight;
    if (dt == m) return kUp;
    return kDown;
}

QPointF Routing::_sideAttach(const Node &node, QPointF waypoint) {
    const QRectF r = node.rect();
    const auto [side, dir] = _floatSide(node, waypoint);
    if (dir.x() != 0) return QPointF(side.x(), clampInset(waypoint.y(), r.top() + kSideInset, r.bottom() - kSideInset));
    return QPointF(clampInset(waypoint.x(), r.left() + kSideInset, r.right() - kSideInset), side.y());
}

std::optional<QPointF> Routing::_elbow(QPointF attach, QPointF direction, QPointF waypoint) {
    if (std::abs(attach.x() - waypoint.x()) < kTolerance || std::abs(attach.y() - waypoint.y()) < kTolerance) return std::nullopt;
    if (direction.y() != 0) return QPointF(attach.x(), waypoint.y());
    return QPointF(waypoint.x(), attach.y());
}

Routing::Route Routing::_orthoBetween(QPointF p1, QPointF d1, QPointF p2, QPointF d2, std::optional<double> mid, int midAxis) {
    const QPointF s1 = p1 + kStub * d1;
    const QPointF s2 = p2 + kStub * d2;
    if (d1.x() != 0) {
        const double x = mid && midAxis == 0 ? *mid : (s1.x() + s2.x()) / 2;
        return {p1, s1, QPointF(x, s1.y()), QPointF(x, s2.y()), s2, p2};
    }
    const double y = mid && midAxis == 1 ? *mid : (s1.y() + s2.y()) / 2;
    return {p1, s1, QPointF(s1.x(), y), QPointF(s2.x(), y), s2, p2};
}

Routing::Route Routing::_polyline(const Node &source, const Node &target, const QList<QPointF> &waypoints,
                                  std::optional<QPointF> sourceAnchor, std::optional<QPointF> targetAnchor) {
    std::optional<QPointF> a1, a2;
    if (sourceAnchor) a1 = _anchorPt(source, *sourceAnchor);
    if (targetAnchor) a2 = _anchorPt(target, *targetAnchor);
    const QPointF sourceAim = !waypoints.isEmpty() ? waypoints.first() : a2 ? *a2 : target.center();
    const QPointF targetAim = !waypoints.isEmpty() ? waypoints.last() : a1 ? *a1 : source.center();
    Route route;
    route.reserve(waypoints.size() + 2);
    route.append(a1 ? *a1 : _borderPoint(source.rect(), sourceAim));
    route.append(waypoints);
    route.append(a2 ? *a2 : _borderPoint(target.rect(), targetAim));
    return route;
}

Routing::Route Routing::_polylineOrtho(const Node &source, const Node &target, const QList<QPointF> &waypoints) {
    if (waypoints.isEmpty()) return {source.center(), target.center()};
    const QPointF s = _sideAttach(source, waypoints.first());
    const QPointF e = _sideAttach(target, waypoints.last());
    const auto e1 = _elbow(s, _outwardDir(source, s), waypoints.first());
    const auto e2 = _elbow(e, _outwardDir(target, e), waypoints.last());
    Route route;
    route.reserve(waypoints.size() + 4);
    route.append(s);
    if (e1) route.append(*e1);
    route.append(waypoints);
    if (e2) route.append(*e2);
    route.append(e);
    return route;
}

Routing::Route Routing::_routePolyline(const Edge &edge, const Node &source, const Node &target) {
    if (!edge.points.isEmpty()) {
        if (edge.orthogonal) return _polylineOrtho(source, target, edge.points);
        return _polyline(source, target, edge.points, edge.sourceAnchor, edge.targetAnchor);
    }
    if (!edge.orthogonal) return _polyline(source, target, {}, edge.sourceAnchor, edge.targetAnchor);
    std::optional<QPointF> a1, a2;
    if (edge.sourceAnchor) a1 = _anchorPt(source, *edge.sourceAnchor);
    if (edge.targetAnchor) a2 = _anchorPt(target, *edge.targetAnchor);
    QPointF p1, d1, p2, d2;
    if (!a1) {
        std::tie(p1, d1) = _floatSide(source, a2 ? *a2 : target.center());
    } else {
        p1 = *a1;
        d1 = _outwardDir(source, *a1);
    }
    // The target side faces the source's anchor or centre, not the floating start point.
    if (!a2) {
        std::tie(p2, d2) = _floatSide(target, a1 ? *a1 : source.center());
    } else {
        p2 = *a2;
        d2 = _outwardDir(target, *a2);
    }
    return _orthoBetween(p1, d1, p2, d2, edge.mid, edge.midAxis);
}

Routing::Route Routing::_reduceCollinear(const Route &route) {
    Route out = route;
    for (qsizetype i = out.size() - 2; i >= 1; --i) {
        const QPointF &a = out[i - 1];
        const QPointF &b = out[i];
        const QPointF &c = out[i + 1];
        const bool sameX = std::abs(a.x() - b.x()) < kTolerance && std::abs(b.x() - c.x()) < kTolerance;
        const bool sameY = std::abs(a.y() - b.y()) < kTolerance && std::abs(b.y() - c.y()) < kTolerance;
        if (sameX || sameY) out.removeAt(i);
    }
    return out;
}

QPainterPath Routing::_smoothPath(const Route &route) {
    QPainterPath path;
    if (route.isEmpty()) return path;
    path.moveTo(route.first());
    for (qsizetype i = 1; i + 1 < route.size(); ++i) path.quadTo(route[i], (route[i] + route[i + 1]) / 2);
    if (route.size() > 1) path.lineTo(route.last());
    return path;
}

QList<QPointF> Routing::_sideHandlePts(const QRectF &r) {
    const QPointF c = r.center();
    return {QPointF(c.x(), r.top() - kHandleDistance), QPointF(r.right() + kHandleDistance, c.y()),
            QPointF(c.x(), r.bottom() + kHandleDistance), QPointF(r.left() - kHandleDistance, c.y())};
}

QList<QPointF> Routing::_resizePts(const QRectF &r) {
    const QPointF c = r.center();
    return {r.topLeft(),    QPointF(c.x(), r.top()),    r.topRight(),   QPointF(r.right(), c.y()),
            r.bottomRight(), QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
}

} // namespace diagram

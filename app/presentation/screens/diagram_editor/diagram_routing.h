#pragma once
// Where connectors meet their nodes and the routes they take, plus the small geometry the
// painter and the pointer handling share (border points, connection and resize handles).
// Everything works on a node's bounding rectangle, whatever its shape; no obstacle is avoided.
//
// Contract:
// - Pure functions of their arguments: routes are recomputed on every paint and hit test and
//   nothing is cached. A route has at least two points, from the source end to the target end.
// - A direction is one of the unit vectors right (1, 0), left (-1, 0), down (0, 1), up (0, -1);
//   a side is named by its outward direction.
// - Constants: stub 20 (first and last segment of an automatic orthogonal route), side inset 4
//   (how close to a corner a waypoint-driven end may slide), alignment tolerance 0.5, handle
//   distance 14. A side shorter than twice the inset attaches at its midpoint.
// - The editor state inherits these, so `DiagramEditorScreenState::_routePolyline` and
//   `diagram::Routing::_routePolyline` are the same operation.
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <optional>
#include <utility>

#include "presentation/screens/diagram_editor/diagram_records.h"

namespace diagram {

struct Routing {
    static constexpr double kStub = 20;
    static constexpr double kSideInset = 4;
    static constexpr double kTolerance = 0.5;
    static constexpr double kHandleDistance = 14;

    using Route = QList<QPointF>;

    static Route _routePolyline(const Edge &edge, const Node &source, const Node &target);
    static Route _orthoBetween(QPointF p1, QPointF d1, QPointF p2, QPointF d2, std::optional<double> mid, int midAxis);
    static Route _polyline(const Node &source, const Node &target, const QList<QPointF> &waypoints,
                           std::optional<QPointF> sourceAnchor, std::optional<QPointF> targetAnchor);
    static Route _polylineOrtho(const Node &source, const Node &target, const QList<QPointF> &waypoints);
    static QPointF _borderPoint(const QRectF &rect, QPointF toward);
    static QPointF _anchorPt(const Node &node, QPointF anchor);
    // The attachment point and its outward direction.
    static std::pair<QPointF, QPointF> _floatSide(const Node &node, QPointF toward);
    static QPointF _outwardDir(const Node &node, QPointF onBorder);
    static QPointF _sideAttach(const Node &node, QPointF waypoint);
    static std::optional<QPointF> _elbow(QPointF attach, QPointF direction, QPointF waypoint);
    static Route _reduceCollinear(const Route &route);
    // Quadratic segments through the midpoints, for curved connectors.
    static QPainterPath _smoothPath(const Route &route);
    // Top, right, bottom, left.
    static QList<QPointF> _sideHandlePts(const QRectF &rect);
    // Clockwise from the top-left corner; the index names the handle.
    static QList<QPointF> _resizePts(const QRectF &rect);
};

} // namespace diagram

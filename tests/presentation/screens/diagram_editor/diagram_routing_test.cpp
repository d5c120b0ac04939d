// Connector routes from the nodes' boxes: floating and anchored ends, the six-point orthogonal
// route and its middle, straight routes, waypoint-driven ends with their elbows, and the
// geometry helpers the painter shares.
#include <QPainterPath>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/diagram_routing.h"
#include "diagram_fixture.h"

namespace diagram_routing_test {

namespace {

using diagram::Edge;
using diagram::Routing;
using diagram_fixture::node;
using Route = Routing::Route;

std::string show(const Route &r) {
    std::string s;
    for (const QPointF &p : r) s += "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ") ";
    return s;
}

} // namespace

TEST(DiagramRouting, RoutesFollowTheWorkedExamples) {
    const auto origin = node("a", 0, 0);
    const auto beside = node("b", 300, 0);
    const struct {
        const char *name;
        diagram::Node source, target;
        Edge edge;
        Route expected;
    } cases[] = {
        {"side by side", origin, beside, Edge("e", "a", "b"),
         {{100, 30}, {120, 30}, {200, 30}, {200, 30}, {280, 30}, {300, 30}}},
        {"target straight below", origin, node("b", 0, 200), Edge("e", "a", "b"),
         {{50, 60}, {50, 80}, {50, 130}, {50, 130}, {50, 180}, {50, 200}}},
        {"|dx| equal to |dy| takes the left and right sides", origin, node("b", 200, 200), Edge("e", "a", "b"),
         {{100, 30}, {120, 30}, {150, 30}, {150, 230}, {180, 230}, {200, 230}}},
        {"mid on the start's axis moves the middle", origin, beside, Edge("e", "a", "b", {.mid = 250, .midAxis = 0}),
         {{100, 30}, {120, 30}, {250, 30}, {250, 30}, {280, 30}, {300, 30}}},
        {"mid on the other axis is ignored", origin, beside, Edge("e", "a", "b", {.mid = 77, .midAxis = 1}),
         {{100, 30}, {120, 30}, {200, 30}, {200, 30}, {280, 30}, {300, 30}}},
        {"anchored source: the target faces the anchor", origin, beside,
         Edge("e", "a", "b", {.sourceAnchor = QPointF(0.5, 1)}),
         {{50, 60}, {50, 80}, {50, 55}, {280, 55}, {280, 30}, {300, 30}}},
        {"straight, coinciding centres", origin, node("b", 25, 15, 50, 30), Edge("e", "a", "b", {.orthogonal = false}),
         {{50, 30}, {50, 30}}},
        {"straight, anchor on the source only", origin, beside,
         Edge("e", "a", "b", {.orthogonal = false, .sourceAnchor = QPointF(0.5, 0)}), {{50, 0}, {300, 25}}},
        {"straight through a waypoint", origin, beside,
         Edge("e", "a", "b", {.points = {{200, 130}}, .orthogonal = false}), {{95, 60}, {200, 130}, {305, 60}}},
        {"waypoint level within 0.5: no elbows", origin, beside, Edge("e", "a", "b", {.points = {{200, 3.7}}}),
         {{100, 4}, {200, 3.7}, {300, 4}}},
        {"waypoint off level: elbows on both ends", origin, beside, Edge("e", "a", "b", {.points = {{200, 150}}}),
         {{100, 56}, {200, 56}, {200, 150}, {200, 56}, {300, 56}}},
        {"a side shorter than the insets attaches at its midpoint", node("a", 0, 0, 100, 6), beside,
         Edge("e", "a", "b", {.points = {{200, 50}}}), {{100, 3}, {200, 3}, {200, 50}, {300, 50}}},
    };
    for (const auto &c : cases) {
        const Route got = Routing::_routePolyline(c.edge, c.source, c.target);
        EXPECT_EQ(got, c.expected) << c.name << ": " << show(got);
    }
}

TEST(DiagramRouting, SidesAndDirections) {
    const auto n = node("a", 0, 0);
    EXPECT_EQ(Routing::_floatSide(n, n.center()).second, QPointF(1, 0)) << "the centre itself gives the right side";
    EXPECT_EQ(Routing::_floatSide(n, {-50, 30}).first, QPointF(0, 30));
    EXPECT_EQ(Routing::_floatSide(n, {50, -100}).second, QPointF(0, -1));
    EXPECT_EQ(Routing::_outwardDir(n, {0, 0}), QPointF(-1, 0)) << "a corner: left comes first";
    EXPECT_EQ(Routing::_outwardDir(n, {100, 60}), QPointF(1, 0));
    EXPECT_EQ(Routing::_borderPoint(n.rect(), n.center()), n.center());
    EXPECT_EQ(Routing::_borderPoint(n.rect(), {50, 500}), QPointF(50, 60));
}

TEST(DiagramRouting, CollinearPointsAreDropped) {
    EXPECT_EQ(Routing::_reduceCollinear({{0, 0}, {0, 10}, {0, 20}, {30, 20}}), (Route{{0, 0}, {0, 20}, {30, 20}}));
    EXPECT_EQ(Routing::_reduceCollinear({{0, 0}, {0, 10}, {0, 5}}), (Route{{0, 0}, {0, 5}})) << "doubling back";
    EXPECT_EQ(Routing::_reduceCollinear({{0, 0}, {0.4, 10}, {10, 10}}), (Route{{0, 0}, {0.4, 10}, {10, 10}}));
}

TEST(DiagramRouting, SmoothPathTurnsAtTheMidpoints) {
    const QPointF p0(0, 0), p1(100, 0), p2(100, 100);
    const QPainterPath path = Routing::_smoothPath({p0, p1, p2});
    // A quadratic segment is kept as a cubic one with its controls two thirds toward p1.
    ASSERT_EQ(path.elementCount(), 5);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    EXPECT_EQ(QPointF(path.elementAt(0)), p0);
    EXPECT_TRUE(path.elementAt(1).isCurveTo());
    EXPECT_EQ(QPointF(path.elementAt(1)), p0 + (p1 - p0) * 2.0 / 3.0);
    EXPECT_EQ(QPointF(path.elementAt(3)), QPointF(100, 50));
    EXPECT_TRUE(path.elementAt(4).isLineTo());
    EXPECT_EQ(QPointF(path.elementAt(4)), p2);
}

TEST(DiagramRouting, HandlePositions) {
    const QRectF r(10, 20, 100, 60);
    EXPECT_EQ(Routing::_sideHandlePts(r), (QList<QPointF>{{60, 6}, {124, 50}, {60, 94}, {-4, 50}}));
    EXPECT_EQ(Routing::_resizePts(r),
              (QList<QPointF>{{10, 20}, {60, 20}, {110, 20}, {110, 50}, {110, 80}, {60, 80}, {10, 80}, {10, 50}}));
}

} // namespace diagram_routing_test

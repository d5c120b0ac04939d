// Auto layout by layers along the connectors, the snap step, and the view's recenter and fit.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/diagram_editor/diagram_layout.h"
#include "support/test_env.h"
#include "diagram_fixture.h"

namespace diagram_layout_test {

namespace {

using diagram::Edge;
using diagram::Layout;
using diagram::Node;
using diagram_fixture::Editor;
using diagram_fixture::node;

class DiagramLayout : public testenv::PreferencesTest {
protected:
    Editor e;
    QPointF at(int i) { return e->doc.nodes[i].pos; }
};

} // namespace

TEST_F(DiagramLayout, TwoConnectedNodesStackAndTheViewFits) {
    e->doc.nodes = {node("A", 0, 0), node("B", 200, 200)};
    e->doc.edges = {Edge("e", "A", "B", {.points = {{5, 5}}, .mid = 10})};
    e->setShown(true);
    e->viewSize = QSizeF(800, 600);
    e->_autoLayout();
    EXPECT_EQ(at(0), QPointF(104, 0));
    EXPECT_EQ(at(1), QPointF(104, 160));
    EXPECT_TRUE(e->doc.edges[0].points.isEmpty());
    EXPECT_FALSE(e->doc.edges[0].mid);
    EXPECT_EQ(e->undoList().size(), 1);
    EXPECT_EQ(e->zoom, 1) << "the fit waits for the next frame";
    e->frameDrawn();
    // The result spans (104, 0) to (204, 220): the zoom is capped at 2.
    EXPECT_EQ(e->zoom, 2.0);
    EXPECT_EQ(e->pan, QPointF(400 - 154 * 2, 300 - 110 * 2));
}

TEST_F(DiagramLayout, SelectionDecidesWhatIsArranged) {
    const QList<Node> five = {node("a", 0, 500), node("b", 300, 900), node("c", 700, 100), node("d", 1000, 40),
                              node("e", 1300, 700)};
    e->doc.nodes = five;
    e->selectedIds = {"c"};
    e->_autoLayout();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(at(i).y(), at(0).y()) << "one selected: all five in one row";

    e->doc.nodes = five;
    e->selectedIds = {"b", "d"};
    e->_autoLayout();
    for (int i : {0, 2, 4}) EXPECT_EQ(at(i), five[i].pos) << "not selected, not moved";
    EXPECT_NE(at(1), five[1].pos);
    EXPECT_EQ(at(1).y(), at(3).y());
}

TEST_F(DiagramLayout, LayersFollowTheLongestPath) {
    const double rowY[] = {0, 160, 312}; // 0, 156 and 312 snapped to 8
    const struct {
        const char *name;
        int count; // of the nodes A, B, C
        QList<Edge> edges;
        QList<int> layerOf;
    } cases[] = {
        {"chain plus shortcut", 3, {Edge("1", "A", "B"), Edge("2", "B", "C"), Edge("3", "A", "C")}, {0, 1, 2}},
        {"a cycle alone starts at the first node", 2, {Edge("1", "A", "B"), Edge("2", "B", "A")}, {0, 1}},
        {"a cycle beside a root is never reached", 3, {Edge("1", "A", "B"), Edge("2", "B", "A")}, {0, 0, 0}},
        {"a self connector is ignored", 3, {Edge("1", "C", "C"), Edge("2", "A", "B")}, {0, 1, 0}},
    };
    const QList<Node> abc = {node("A", 0, 0), node("B", 0, 300), node("C", 0, 600)};
    for (const auto &c : cases) {
        e->doc.nodes = abc.first(c.count);
        e->doc.edges = c.edges;
        e->_autoLayout();
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(at(i).y(), rowY[c.layerOf[i]]) << c.name << " node " << i;
    }
}

TEST(DiagramLayering, WorkedExamples) {
    const struct {
        const char *name;
        QList<QList<int>> children;
        QList<int> roots;
        QList<int> layers;
    } cases[] = {
        {"a → b → c → a, no root", {{1}, {2}, {0}}, {0}, {0, 1, 2}},
        {"a → b, a → c, c → b", {{1, 2}, {}, {1}}, {0}, {0, 2, 1}},
        {"a node no root reaches", {{}, {}, {1}}, {0}, {0, 0, 0}},
    };
    for (const auto &c : cases) EXPECT_EQ(Layout::layers(c.children, c.roots), c.layers) << c.name;
}

TEST_F(DiagramLayout, ConnectorsNotFollowedKeepTheirWaypoints) {
    e->doc.nodes = {node("A", 0, 0), node("B", 300, 300), node("X", 900, 900)};
    e->doc.edges = {Edge("self", "A", "A", {.points = {{1, 1}}}), Edge("out", "A", "X", {.points = {{2, 2}}}),
                    Edge("in", "A", "B", {.points = {{3, 3}}})};
    e->selectedIds = {"A", "B"};
    e->_autoLayout();
    EXPECT_EQ(e->doc.edges[0].points.size(), 1);
    EXPECT_EQ(e->doc.edges[1].points.size(), 1);
    EXPECT_TRUE(e->doc.edges[2].points.isEmpty());
}

TEST_F(DiagramLayout, FewerThanTwoNodesSayWhyAndChangeNothing) {
    e->setShown(true);
    e->doc.nodes = {node("A", 3, 3)};
    QSignalSpy snacks(e.state.get(), &DiagramEditorScreenState::snack);
    e->_autoLayout();
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0][0].toString(), AppStrings::of("diag_layout_needs_two"));
    EXPECT_EQ(AppStrings::of("diag_layout_needs_two", "id"), "Butuh minimal 2 node untuk dirapikan");
    EXPECT_TRUE(snacks[0][1].toBool());
    EXPECT_TRUE(e->undoList().isEmpty());
    EXPECT_EQ(at(0), QPointF(3, 3));
}

TEST_F(DiagramLayout, SnapStepAndRounding) {
    EXPECT_EQ(e->_snapStep(), 8) << "snapping off";
    e->doc.snap = true;
    e->doc.gridSize = 2;
    EXPECT_EQ(e->_snapStep(), 4);
    e->doc.gridSize = 500;
    EXPECT_EQ(e->_snapStep(), 200);
    EXPECT_EQ(Layout::snap(12.5, 1), 13);
    EXPECT_EQ(Layout::snap(-12.5, 1), -13);
    e->doc.snap = false;
    EXPECT_EQ(e->_snap(100), 104);
    EXPECT_EQ(e->_snap(-100), -104);
}

TEST_F(DiagramLayout, RecenterAndFit) {
    e->_recenter();
    EXPECT_EQ(e->zoom, 2.0) << "an empty diagram in the 800 × 600 stand-in";
    EXPECT_EQ(e->pan, QPointF(-5600, -5700));

    e->doc.nodes = {node("a", 0, 0)};
    e->zoom = 1;
    e->_fitToScreen();
    EXPECT_EQ(e->zoom, 1) << "no view size yet: fit does nothing";

    const struct {
        const char *name;
        QList<Node> nodes;
        QList<QPointF> waypoints;
        double zoom;
    } cases[] = {
        {"one node of 6000", {node("a", 0, 0, 6000, 6000)}, {}, 0.12},
        {"nodes over 20000 units", {node("a", 0, 0), node("b", 19900, 0)}, {}, 0.1},
        {"a waypoint widens the target", {node("a", 0, 0, 100, 100)}, {{1199, 50}}, 1.0},
    };
    e->viewSize = QSizeF(1280, 800);
    for (const auto &c : cases) {
        e->doc.nodes = c.nodes;
        e->doc.edges = {Edge("e", "a", "a", {.points = c.waypoints})};
        e->_fitToScreen();
        EXPECT_DOUBLE_EQ(e->zoom, c.zoom) << c.name;
    }
}

} // namespace diagram_layout_test

// The editor's keys and pointer without a window: the keyboard map, the grouped nudge, zoom
// about a point, the drag gesture machine with its undo points, alignment snapping and
// resizing, and the wheel, pinch, middle-button and minimap navigation.
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <functional>

#include "presentation/screens/diagram_editor/diagram_editor_interaction.h"
#include "support/test_env.h"
#include "diagram_fixture.h"

namespace diagram_editor_interaction_test {

namespace {

using diagram::Edge;
using diagram::KeyPress;
using diagram::Node;
using diagram::PanDetails;
using diagram_fixture::Editor;
using diagram_fixture::node;

constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto kShift = Qt::ShiftModifier;

// The view starts at the identity (pan 0, zoom 1) so view and canvas points agree.
struct Rig {
    Editor e;
    DiagramEditorInteraction in{*e.state};
    QStringList calls;
    Rig() {
        e->pan = {0, 0};
        e->viewSize = QSizeF(800, 600);
        in.hooks.copy = [this] { calls << "copy"; };
        in.hooks.paste = [this] { calls << "paste"; };
        in.hooks.editLabel = [this](const QString &id) { calls << "label " + id; };
        in.hooks.editEdgeLabel = [this](const QString &id) { calls << "edge label " + id; };
        in.hooks.addShape = [this](diagram::Shape, QPointF at) { calls << QString("shape %1,%2").arg(at.x()).arg(at.y()); };
        in.hooks.addTechIcon = [this](const QString &key, QPointF) { calls << "icon " + key; };
    }
    void select(const QStringList &ids) {
        e->selectedIds = ids;
        e->primaryId = ids.isEmpty() ? std::nullopt : std::optional<QString>(ids.last());
    }
    void drag(QPointF from, const QList<QPointF> &moves) {
        in._onPanStart(PanDetails{from});
        for (QPointF m : moves) in._onPanUpdate(PanDetails{m});
        in._onPanEnd();
    }
    QPointF pos(const QString &id) { return e->_nodeById(id)->pos; }
};

class DiagramInteraction : public testenv::PreferencesTest {};

// ---- keyboard map ----

TEST_F(DiagramInteraction, KeyboardMapAnswersAndEffects) {
    struct Case {
        const char *name;
        std::function<void(Rig &)> setup;
        KeyPress key;
        bool handled;
        std::function<void(Rig &)> check;
    };
    const auto twoNodes = [](Rig &r) {
        r.e->doc.nodes = {node("a", 0, 0), node("b", 200, 0)};
        r.e->doc.edges = {Edge("e1", "a", "b")};
    };
    const Case cases[] = {
        {"undo on an empty stack", nullptr, {Qt::Key_Z, kCtrl}, true, [](Rig &r) { EXPECT_TRUE(r.e->redoList().isEmpty()); }},
        {"a repeat of undo is ignored", [](Rig &r) { r.e->_pushUndo(); }, {Qt::Key_Z, kCtrl, true, true}, false,
         [](Rig &r) { EXPECT_EQ(r.e->undoList().size(), 1); }},
        {"Super+Z is not Mod", [](Rig &r) { r.e->_pushUndo(); }, {Qt::Key_Z, Qt::MetaModifier}, false,
         [](Rig &r) { EXPECT_EQ(r.e->undoList().size(), 1); }},
        {"Ctrl+Z undoes", [](Rig &r) { r.e->_pushUndo(); }, {Qt::Key_Z, kCtrl}, true, [](Rig &r) { EXPECT_EQ(r.e->redoList().size(), 1); }},
        {"Ctrl+Shift+Z redoes",
         [](Rig &r) {
             r.e->_pushUndo();
             r.e->_undoAction();
         },
         {Qt::Key_Z, kCtrl | kShift}, true, [](Rig &r) { EXPECT_EQ(r.e->undoList().size(), 1); }},
        {"Ctrl+C reaches the copy hook", nullptr, {Qt::Key_C, kCtrl}, true, [](Rig &r) { EXPECT_EQ(r.calls, QStringList{"copy"}); }},
        {"an arrow with nothing selected", twoNodes, {Qt::Key_Left}, false, [](Rig &r) { EXPECT_EQ(r.pos("a"), QPointF(0, 0)); }},
        {"a held arrow keeps nudging",
         [&](Rig &r) {
             twoNodes(r);
             r.select({"a"});
         },
         {Qt::Key_Right, Qt::NoModifier, true, true}, true, [](Rig &r) { EXPECT_EQ(r.pos("a"), QPointF(1, 0)); }},
        {"Delete with nothing selected", twoNodes, {Qt::Key_Delete}, false, [](Rig &r) { EXPECT_EQ(r.e->doc.nodes.size(), 2); }},
        {"Backspace removes a node and its connectors",
         [&](Rig &r) {
             twoNodes(r);
             r.select({"a"});
         },
         {Qt::Key_Backspace}, true,
         [](Rig &r) {
             EXPECT_EQ(r.e->doc.nodes.size(), 1);
             EXPECT_TRUE(r.e->doc.edges.isEmpty());
         }},
        {"Enter with neither a node nor a connector", twoNodes, {Qt::Key_Return}, false, [](Rig &r) { EXPECT_TRUE(r.calls.isEmpty()); }},
        {"F2 edits the connector's label",
         [&](Rig &r) {
             twoNodes(r);
             r.e->selectedEdgeId = "e1";
         },
         {Qt::Key_F2}, true, [](Rig &r) { EXPECT_EQ(r.calls, QStringList{"edge label e1"}); }},
        {"Escape leaves connect mode first",
         [](Rig &r) {
             r.e->connectMode = true;
             r.e->connectSourceId = "a";
             r.in.linkFrom = "a";
             r.select({"a"});
         },
         {Qt::Key_Escape}, true,
         [](Rig &r) {
             EXPECT_FALSE(r.e->connectMode);
             EXPECT_FALSE(r.e->connectSourceId);
             EXPECT_TRUE(r.in.linkFrom);
         }},
        {"Escape then cancels a link drag",
         [](Rig &r) {
             r.in.linkFrom = "a";
             r.in.marquee = QRectF(0, 0, 1, 1);
         },
         {Qt::Key_Escape}, true,
         [](Rig &r) {
             EXPECT_FALSE(r.in.linkFrom);
             EXPECT_TRUE(r.in.marquee);
         }},
        {"Escape then a marquee",
         [](Rig &r) {
             r.in.marquee = QRectF(0, 0, 1, 1);
             r.in.marqueeStart = QPointF(0, 0);
             r.select({"a"});
         },
         {Qt::Key_Escape}, true,
         [](Rig &r) {
             EXPECT_FALSE(r.in.marquee);
             EXPECT_EQ(r.e->selectedIds, QStringList{"a"});
         }},
        {"Escape with nothing to cancel", nullptr, {Qt::Key_Escape}, true, [](Rig &r) { EXPECT_TRUE(r.e->selectedIds.isEmpty()); }},
        {"Space down holds the pan", nullptr, {Qt::Key_Space}, true, [](Rig &r) { EXPECT_TRUE(r.in.spaceHeld); }},
        {"Space with the search focused reaches the field", nullptr, {Qt::Key_Space, Qt::NoModifier, true, false, true}, false,
         [](Rig &r) { EXPECT_FALSE(r.in.spaceHeld); }},
        {"Space up releases the pan", [](Rig &r) { r.in.spaceHeld = true; }, {Qt::Key_Space, Qt::NoModifier, false}, true,
         [](Rig &r) { EXPECT_FALSE(r.in.spaceHeld); }},
        {"a key-up is ignored", nullptr, {Qt::Key_Escape, Qt::NoModifier, false}, false, nullptr},
        {"Ctrl+K stays with the command palette", nullptr, {Qt::Key_K, kCtrl}, false, nullptr},
        {"Ctrl+P stays with the command palette", nullptr, {Qt::Key_P, kCtrl}, false, nullptr},
        {"Ctrl+= zooms in", nullptr, {Qt::Key_Equal, kCtrl}, true, [](Rig &r) { EXPECT_DOUBLE_EQ(r.e->zoom, 1.2); }},
        {"Ctrl+keypad minus zooms out", nullptr, {Qt::Key_Minus, kCtrl | Qt::KeypadModifier}, true,
         [](Rig &r) { EXPECT_DOUBLE_EQ(r.e->zoom, 1 / 1.2); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        if (c.setup) c.setup(r);
        EXPECT_EQ(r.in._onKey(c.key), c.handled);
        if (c.check) c.check(r);
    }
}

TEST_F(DiagramInteraction, NudgesCloseTogetherShareOneUndoPoint) {
    Rig r;
    r.e->doc.nodes = {node("a", 0, 0)};
    r.select({"a"});
    for (int i = 0; i < 3; ++i) {
        r.in._onKey({Qt::Key_Right});
        r.e.platform->now += 600;
    }
    EXPECT_EQ(r.pos("a"), QPointF(3, 0));
    EXPECT_EQ(r.e->undoList().size(), 1);
    r.e->_undoAction();
    EXPECT_EQ(r.pos("a"), QPointF(0, 0));

    r.select({"a"});
    r.e.platform->now += 701;
    r.in._onKey({Qt::Key_Down});
    r.e.platform->now += 701;
    r.in._onKey({Qt::Key_Down});
    EXPECT_EQ(r.e->undoList().size(), 2);
}

TEST_F(DiagramInteraction, ShiftNudgeMovesOneSnapStepUnsnapped) {
    struct Case {
        bool snap;
        double grid;
        double step;
    };
    for (const Case c : {Case{false, 24, 8}, Case{true, 24, 24}, Case{true, 2, 4}}) {
        SCOPED_TRACE(c.grid);
        Rig r;
        r.e->doc.snap = c.snap;
        r.e->doc.gridSize = c.grid;
        r.e->doc.nodes = {node("a", 3, 5)};
        r.select({"a"});
        r.in._onKey({Qt::Key_Up, kShift});
        EXPECT_EQ(r.pos("a"), QPointF(3, 5 - c.step));
    }
}

// ---- zoom ----

TEST_F(DiagramInteraction, ZoomStaysInItsLimitsAndKeepsTheCentre) {
    Rig r;
    r.e->zoom = 4.0;
    r.e->pan = {-37, 12};
    r.in._zoomButton(1.2);
    EXPECT_EQ(r.e->zoom, 4.0);
    EXPECT_EQ(r.e->pan, QPointF(-37, 12));
    r.e->zoom = 0.1;
    r.in._zoomButton(1 / 1.2);
    EXPECT_EQ(r.e->zoom, 0.1);
    EXPECT_EQ(r.e->pan, QPointF(-37, 12));

    r.e->zoom = 2.0;
    const QPointF centreBefore = r.e->_toCanvas({400, 300});
    r.in._resetZoom();
    EXPECT_DOUBLE_EQ(r.e->zoom, 1.0);
    const QPointF centreAfter = r.e->_toCanvas({400, 300});
    EXPECT_NEAR(centreAfter.x(), centreBefore.x(), 1e-9);
    EXPECT_NEAR(centreAfter.y(), centreBefore.y(), 1e-9);
}

TEST_F(DiagramInteraction, ZoomWithoutAViewUsesTheFallbackCentre) {
    Rig r;
    r.e->viewSize.reset();
    EXPECT_EQ(r.in.viewCentre(), QPointF(400, 300));
    r.in._zoomButton(2);
    EXPECT_EQ(r.e->_toCanvas({400, 300}), QPointF(400, 300));
    r.e->viewSize = QSizeF(1000, 200);
    EXPECT_EQ(r.in.viewCentre(), QPointF(500, 100));
}

// ---- gestures ----

TEST_F(DiagramInteraction, PressesPickTheirMode) {
    struct Case {
        const char *name;
        std::function<void(Rig &)> setup;
        QPointF press;
        QList<QPointF> moves;
        std::function<void(Rig &)> check;
        int undo;
    };
    const auto threeNodes = [](Rig &r) { r.e->doc.nodes = {node("a", 0, 0), node("b", 200, 0), node("c", 0, 200)}; };
    const Case cases[] = {
        {"an end handle over a node re-attaches the end",
         [&](Rig &r) {
             threeNodes(r);
             r.e->doc.nodes.append(node("cover", 90, 10, 40, 40)); // lies over the start point
             r.e->doc.edges = {Edge("e1", "a", "b", {.orthogonal = false})};
             r.e->selectedEdgeId = "e1";
         },
         {100, 30}, {{30, 230}},
         [](Rig &r) {
             EXPECT_EQ(r.e->doc.edges[0].from, "c");
             EXPECT_EQ(r.e->doc.edges[0].sourceAnchor, std::nullopt);
             EXPECT_EQ(r.pos("cover"), QPointF(90, 10));
         },
         1},
        {"a press on a member of a selection moves them all",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"a", "b"});
         },
         {10, 10}, {{50, 10}},
         [](Rig &r) {
             EXPECT_EQ(r.pos("a"), QPointF(40, 0));
             EXPECT_EQ(r.pos("b"), QPointF(240, 0));
         },
         1},
        {"an unselected node is selected alone first",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"a", "b"});
         },
         {10, 210}, {{10, 226}},
         [](Rig &r) {
             EXPECT_EQ(r.e->selectedIds, QStringList{"c"});
             EXPECT_EQ(r.pos("c"), QPointF(0, 216));
             EXPECT_EQ(r.pos("a"), QPointF(0, 0));
         },
         1},
        {"in connect mode a drag on a node pans",
         [&](Rig &r) {
             threeNodes(r);
             r.e->connectMode = true;
         },
         {10, 10}, {{30, 25}},
         [](Rig &r) {
             EXPECT_EQ(r.e->pan, QPointF(20, 15));
             EXPECT_EQ(r.pos("a"), QPointF(0, 0));
         },
         0},
        {"a marquee replaces the selection and skips an edge-touching node",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"c"});
         },
         {-10, -10}, {{200, 50}},
         [](Rig &r) {
             EXPECT_EQ(r.e->selectedIds, QStringList{"a"});
             EXPECT_EQ(r.e->primaryId, "a");
         },
         0},
        {"a marquee with Ctrl adds",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"c"});
             r.e.platform->modifiers = Qt::ControlModifier;
         },
         {-10, -10}, {{150, 50}}, [](Rig &r) { EXPECT_EQ(r.e->selectedIds, (QStringList{"c", "a"})); }, 0},
        {"an end dropped on its other end changes nothing",
         [&](Rig &r) {
             threeNodes(r);
             r.e->doc.edges = {Edge("e1", "a", "b", {.orthogonal = false})};
             r.e->selectedEdgeId = "e1";
         },
         {200, 30}, {{60, 30}}, [](Rig &r) { EXPECT_EQ(r.e->doc.edges[0].to, "b"); }, 1},
        {"an end dropped on empty canvas changes nothing",
         [&](Rig &r) {
             threeNodes(r);
             r.e->doc.edges = {Edge("e1", "a", "b", {.orthogonal = false})};
             r.e->selectedEdgeId = "e1";
         },
         {200, 30}, {{500, 500}}, [](Rig &r) { EXPECT_EQ(r.e->doc.edges[0].to, "b"); }, 1},
        {"an end near another node's side middle takes that anchor",
         [&](Rig &r) {
             threeNodes(r);
             r.e->doc.edges = {Edge("e1", "a", "b", {.orthogonal = false})};
             r.e->selectedEdgeId = "e1";
         },
         {200, 30}, {{95, 228}},
         [](Rig &r) {
             EXPECT_EQ(r.e->doc.edges[0].to, "c");
             EXPECT_EQ(r.e->doc.edges[0].targetAnchor, QPointF(1.0, 0.5));
         },
         1},
        {"a side-handle drag dropped on its own node makes nothing",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"a"});
         },
         {114, 30}, {{50, 30}}, [](Rig &r) { EXPECT_TRUE(r.e->doc.edges.isEmpty()); }, 0},
        {"a side-handle drag dropped on empty canvas makes nothing",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"a"});
         },
         {114, 30}, {{600, 600}}, [](Rig &r) { EXPECT_TRUE(r.e->doc.edges.isEmpty()); }, 0},
        {"a side-handle drag onto another node connects",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"a"});
         },
         {114, 30}, {{250, 30}},
         [](Rig &r) {
             ASSERT_EQ(r.e->doc.edges.size(), 1);
             EXPECT_EQ(r.e->doc.edges[0].from, "a");
             EXPECT_EQ(r.e->doc.edges[0].to, "b");
         },
         1},
        {"the hovered node's side handle wins over the selected one's",
         [&](Rig &r) {
             r.e->doc.nodes = {node("a", 0, 0), node("b", 128, 0), node("c", 0, 200)};
             r.select({"a"});
             r.in.hoverNode = "b"; // its left handle (114, 30) is also a's right handle
         },
         {114, 30}, {{30, 230}},
         [](Rig &r) {
             ASSERT_EQ(r.e->doc.edges.size(), 1);
             EXPECT_EQ(r.e->doc.edges[0].from, "b");
         },
         1},
        {"a press near a straight connector's middle inserts the pressed point",
         [&](Rig &r) {
             threeNodes(r);
             r.e->doc.edges = {Edge("e1", "a", "b", {.orthogonal = false})};
             r.e->selectedEdgeId = "e1";
         },
         {153, 34}, {},
         [](Rig &r) {
             ASSERT_EQ(r.e->doc.edges[0].points.size(), 1);
             EXPECT_EQ(r.e->doc.edges[0].points[0], QPointF(152, 32)); // rounded at release, step 8
         },
         1},
        {"a move ends on the snap step",
         [](Rig &r) {
             r.e->doc.nodes = {node("a", 0, 0)};
             r.select({"a"});
         },
         {10, 10}, {{23, 15}}, [](Rig &r) { EXPECT_EQ(r.pos("a"), QPointF(16, 8)); }, 1},
        {"a resize pushes its undo point at the press",
         [&](Rig &r) {
             threeNodes(r);
             r.select({"a"});
         },
         {100, 60}, {}, [](Rig &r) { EXPECT_EQ(r.e->doc.nodes[0].size, QSizeF(104, 64)); }, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        c.setup(r);
        r.drag(c.press, c.moves);
        c.check(r);
        EXPECT_EQ(r.e->undoList().size(), c.undo);
        EXPECT_EQ(r.in.draggedNode, std::nullopt);
        EXPECT_EQ(r.in.resizeHandle, -1);
        EXPECT_FALSE(r.in.marquee || r.in.linkFrom || r.in.endEdge || r.in.bendEdge || r.in.segEdge);
    }
}

TEST_F(DiagramInteraction, EscapeMidDragLetsTheRestPan) {
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "marquee");
        Rig r;
        r.e->doc.nodes = {node("a", 0, 0)};
        if (link) r.select({"a"});
        r.in._onPanStart(PanDetails{link ? QPointF(114, 30) : QPointF(300, 300)});
        EXPECT_TRUE(link ? bool(r.in.linkFrom) : bool(r.in.marquee));
        r.in._onKey({Qt::Key_Escape});
        r.in._onPanUpdate(PanDetails{link ? QPointF(124, 40) : QPointF(310, 310)});
        r.in._onPanEnd();
        EXPECT_EQ(r.e->pan, QPointF(10, 10));
        EXPECT_TRUE(r.e->doc.edges.isEmpty());
    }
}

TEST_F(DiagramInteraction, CardinalAnchorAndDeadZone) {
    const Node n = node("a", 0, 0, 100, 100);
    struct Case {
        QPointF p;
        std::optional<QPointF> anchor;
    };
    const Case cases[] = {
        {{95, 50}, QPointF(1, 0.5)}, {{5, 50}, QPointF(0, 0.5)},  {{50, 95}, QPointF(0.5, 1)},
        {{50, 5}, QPointF(0.5, 0)},  {{80, 75}, QPointF(1, 0.5)}, {{60, 40}, std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(DiagramEditorInteraction::_cardinalAnchor(n, c.p), c.anchor) << c.p.x() << "," << c.p.y();
}

TEST_F(DiagramInteraction, DoubleClickOnABendRemovesIt) {
    Rig r;
    r.e->doc.nodes = {node("a", 0, 0), node("b", 300, 0)};
    r.e->doc.edges = {Edge("e1", "a", "b", {.points = {{200, 150}}, .orthogonal = false})};
    r.e->selectedEdgeId = "e1";
    r.in._onDoubleTapDown({205, 153});
    EXPECT_TRUE(r.e->doc.edges[0].points.isEmpty());
    EXPECT_EQ(r.e->undoList().size(), 1);
    EXPECT_TRUE(r.calls.isEmpty());
    r.in._onDoubleTapDown({150, 30});
    EXPECT_EQ(r.calls, QStringList{"edge label e1"});
    r.in._onDoubleTapDown({10, 10});
    EXPECT_EQ(r.calls.last(), "label a");
}

TEST_F(DiagramInteraction, SegmentDragsGiveTheirBendLists) {
    // a on the left, b lower right: the automatic route leaves a rightward, turns down at
    // x 200 and enters b from the left.
    struct Case {
        const char *name;
        QPointF press;
        QPointF to;
        QList<QPointF> during;
    };
    const Case cases[] = {
        {"the middle segment", {200, 100}, {232, 100}, {{232, 30}, {232, 230}}},
        {"the first segment", {130, 30}, {130, 70}, {{120, 70}, {120, 70}, {200, 70}, {200, 230}}},
        {"the last segment", {270, 230}, {270, 190}, {{200, 30}, {200, 190}, {280, 190}, {280, 190}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.e->doc.nodes = {node("a", 0, 0), node("b", 300, 200)};
        r.e->doc.edges = {Edge("e1", "a", "b")};
        r.e->selectedEdgeId = "e1";
        const auto before = r.e->_routePolyline(r.e->doc.edges[0], r.e->doc.nodes[0], r.e->doc.nodes[1]);
        ASSERT_EQ(DiagramEditorInteraction::_bendsOf(before), (QList<QPointF>{{200, 30}, {200, 230}}));
        r.in._onPanStart(PanDetails{c.press});
        r.in._onPanUpdate(PanDetails{c.to});
        EXPECT_EQ(r.e->doc.edges[0].points, c.during);
        r.in._onPanEnd();
        EXPECT_EQ(r.e->undoList().size(), 1);
        EXPECT_FALSE(r.in.segEdge);
    }
}

TEST_F(DiagramInteraction, SegmentReleaseRoundsAndRederivesTheBends) {
    Rig r;
    r.e->doc.nodes = {node("a", 0, 0), node("b", 300, 200)};
    r.e->doc.edges = {Edge("e1", "a", "b")};
    r.e->selectedEdgeId = "e1";
    r.drag({200, 100}, {{229, 100}});
    EXPECT_EQ(r.e->doc.edges[0].points, (QList<QPointF>{{232, 32}, {232, 232}}));
}

// ---- snapping and resizing ----

TEST_F(DiagramInteraction, MoveSnapsToTheNearestOtherNode) {
    struct Case {
        const char *name;
        QList<Node> others; // none selected
        QPointF dragTo;     // where the dragged node's top-left lands before snapping
        QPointF expected;
        QList<diagram::Guide> guides;
    };
    const Case cases[] = {
        {"left edge to a right edge within 6 px", {node("n", 0, 300)}, {105, 500}, {100, 500}, {{true, 100}}},
        {"6 px is too far", {node("n", 0, 300)}, {106, 500}, {106, 500}, {}},
        {"2 px beats 3 px", {node("n1", 0, 300), node("n2", 0, 600, 105)}, {103, 900}, {105, 900}, {{true, 105}}},
        {"a tie goes to the earlier node", {node("n1", 0, 300, 100), node("n2", 0, 600, 104)}, {102, 900}, {100, 900}, {{true, 100}}},
        {"an exact match shows a guide without a shift", {node("n", 0, 300)}, {0, 1000}, {0, 1000}, {{true, 0}}},
        {"both axes", {node("n", 0, 300)}, {103, 362}, {100, 360}, {{true, 100}, {false, 360}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r;
        r.e->doc.nodes = c.others;
        r.e->doc.nodes.prepend(node("d", c.dragTo.x(), c.dragTo.y()));
        r.select({"d"});
        r.in.draggedNode = "d";
        r.in._computeSnap();
        EXPECT_EQ(r.pos("d"), c.expected);
        EXPECT_EQ(r.e->guides, c.guides);
    }
}

TEST_F(DiagramInteraction, SelectedNeighboursAreNoCandidatesAndMoveAlong) {
    Rig r;
    // n1 and n2 would win at 2 px, but they move with d; m at 5 px decides.
    r.e->doc.nodes = {node("m", 0, 300), node("d", 105, 1000), node("n1", 103, 2000), node("n2", 500, 998)};
    r.select({"n1", "n2", "d"});
    r.in.draggedNode = "d";
    r.in._computeSnap();
    EXPECT_EQ(r.pos("d"), QPointF(100, 1000));
    EXPECT_EQ(r.pos("n1"), QPointF(98, 2000));
    EXPECT_EQ(r.pos("n2"), QPointF(495, 998));
    EXPECT_EQ(r.e->guides, (QList<diagram::Guide>{{true, 100}}));
}

TEST_F(DiagramInteraction, ResizeHandlesKeepMinimumsAndRatio) {
    struct Case {
        int handle;
        QPointF delta;
        bool shift;
        QRectF expected;
    };
    // Node 100 × 50 at (0, 0).
    const Case cases[] = {
        {0, {10, 10}, false, {10, 10, 90, 40}},    {1, {10, 10}, false, {0, 10, 100, 40}},
        {2, {10, -10}, false, {0, -10, 110, 60}},  {3, {10, 10}, false, {0, 0, 110, 50}},
        {4, {10, 10}, false, {0, 0, 110, 60}},     {5, {10, 10}, false, {0, 0, 100, 60}},
        {6, {10, 10}, false, {10, 0, 90, 60}},     {7, {200, 0}, false, {76, 0, 24, 50}},
        {1, {0, 200}, false, {0, 30, 100, 20}},    {3, {50, 0}, true, {0, 0, 150, 50}},
        {4, {100, 10}, true, {0, 0, 120, 60}},     {0, {-100, -10}, true, {-20, -10, 120, 60}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        Rig r;
        r.e->doc.nodes = {node("a", 0, 0, 100, 50)};
        r.in.resizeHandle = c.handle;
        r.in.resizeStartRect = QRectF(0, 0, 100, 50);
        r.e.platform->modifiers = c.shift ? Qt::ShiftModifier : Qt::NoModifier;
        r.in._applyResize(r.e->doc.nodes[0], c.delta);
        EXPECT_EQ(r.e->doc.nodes[0].rect(), c.expected);
    }
}

TEST_F(DiagramInteraction, ResizeReleaseRoundsToTheStep) {
    struct Case {
        QSizeF before;
        QSizeF after;
    };
    for (const Case c : {Case{{30, 30}, {32, 32}}, Case{{3, 30}, {8, 32}}}) {
        Rig r;
        r.e->doc.nodes = {node("a", 0, 0, c.before.width(), c.before.height())};
        r.select({"a"});
        r.in.resizeHandle = 4;
        r.in._onPanEnd();
        EXPECT_EQ(r.e->doc.nodes[0].size, c.after);
    }
}

// ---- navigation ----

TEST_F(DiagramInteraction, WheelPansOrZoomsAtThePointer) {
    Rig r;
    r.in._onScroll({100, 100}, {30, 0}, false);
    EXPECT_EQ(r.e->pan, QPointF(-30, 0));
    r.in._onScroll({100, 100}, {-5, 12}, false);
    EXPECT_EQ(r.e->pan, QPointF(-25, -12));

    for (const double start : {4.0, 0.1}) {
        r.e->zoom = start;
        const QPointF pointer(333, 222);
        const QPointF under = r.e->_toCanvas(pointer);
        r.in._onScroll(pointer, {0, start > 1 ? -120.0 : 120.0}, true);
        EXPECT_EQ(r.e->zoom, start);
        EXPECT_EQ(r.e->_toCanvas(pointer), under);
    }
    r.e->zoom = 1;
    const QPointF under = r.e->_toCanvas({333, 222});
    r.in._onScroll({333, 222}, {0, -1}, true);
    EXPECT_DOUBLE_EQ(r.e->zoom, 1.12);
    EXPECT_NEAR(r.e->_toCanvas({333, 222}).x(), under.x(), 1e-9);
}

TEST_F(DiagramInteraction, PinchBackToItsStartRestoresTheZoom) {
    Rig r;
    r.e->zoom = 1.5;
    r.in.pinchStart();
    r.in.pinchUpdate({200, 200}, {}, 1.6);
    EXPECT_DOUBLE_EQ(r.e->zoom, 2.4);
    r.in.pinchUpdate({200, 200}, {}, 1.0);
    EXPECT_DOUBLE_EQ(r.e->zoom, 1.5);
    r.in.pinchUpdate({200, 200}, {}, 1.0005); // inside the dead band
    EXPECT_DOUBLE_EQ(r.e->zoom, 1.5);
    const QPointF before = r.e->pan;
    r.in.pinchUpdate({200, 200}, {4, -3}, 1.0);
    EXPECT_EQ(r.e->pan, before + QPointF(4, -3));
}

TEST_F(DiagramInteraction, MiddleDragPansAndLeavesTheNode) {
    Rig r;
    r.e->doc.nodes = {node("a", 0, 0)};
    r.in.middleDown(1);
    r.in.middleDown(2); // a second press is ignored
    EXPECT_EQ(r.in.panPointer, 1);
    EXPECT_EQ(r.in._canvasCursor(), diagram::CanvasCursor::grabbing);
    r.in.middleMove(2, {50, 50});
    r.in.middleMove(1, {10, 5});
    r.in.middleUp(2);
    EXPECT_EQ(r.in.panPointer, 1);
    r.in.middleUp(1);
    EXPECT_EQ(r.e->pan, QPointF(10, 5));
    EXPECT_EQ(r.pos("a"), QPointF(0, 0));
    EXPECT_EQ(r.in.panPointer, std::nullopt);
}

TEST_F(DiagramInteraction, MinimapJumpCentresAndKeepsTheZoom) {
    Rig r;
    r.e->doc.nodes = {node("a", 0, 0), node("b", 900, 400)};
    r.e->zoom = 0.5;
    r.in.jump({84, 58}); // the box's middle
    const QPointF centre = r.e->_toCanvas({400, 300});
    EXPECT_NEAR(centre.x(), 500, 1e-9);
    EXPECT_NEAR(centre.y(), 230, 1e-9);
    r.in.jump({0, 58});
    EXPECT_LT(r.e->_toCanvas({400, 300}).x(), 0);
    EXPECT_EQ(r.e->zoom, 0.5);
}

TEST_F(DiagramInteraction, CursorTable) {
    using C = diagram::CanvasCursor;
    struct Case {
        bool space;
        int handle;
        bool connect;
        bool overNode;
        C cursor;
    };
    const Case cases[] = {
        {true, 0, true, true, C::grabbing},          {false, 0, true, true, C::resizeMainDiagonal},
        {false, 4, false, false, C::resizeMainDiagonal}, {false, 2, false, false, C::resizeAntiDiagonal},
        {false, 6, false, false, C::resizeAntiDiagonal}, {false, 1, false, false, C::resizeVertical},
        {false, 5, false, false, C::resizeVertical},     {false, 3, false, false, C::resizeHorizontal},
        {false, 7, false, false, C::resizeHorizontal},   {false, -1, true, true, C::crosshair},
        {false, -1, false, true, C::move},               {false, -1, false, false, C::standard},
    };
    for (const Case &c : cases) {
        Rig r;
        r.in.spaceHeld = c.space;
        r.in.hoverHandle = c.handle;
        r.e->connectMode = c.connect;
        r.in.hoveringNode = c.overNode;
        EXPECT_EQ(r.in._canvasCursor(), c.cursor) << c.handle;
    }
}

TEST_F(DiagramInteraction, HoverUpdatesOnlyOnChange) {
    Rig r;
    r.e->doc.nodes = {node("a", 0, 0)};
    QSignalSpy changed(r.e.state.get(), &DiagramEditorScreenState::changed);
    r.in.onHover({-10, -10});
    EXPECT_EQ(r.in.hoverNode, "a");
    EXPECT_FALSE(r.in.hoveringNode);
    r.in.onHover({-12, -12});
    EXPECT_EQ(changed.size(), 1);
    r.in.onHover({10, 10});
    EXPECT_TRUE(r.in.hoveringNode);
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(DiagramInteraction, PaletteDropSnapsAndNeedsALaidOutCanvas) {
    Rig r;
    r.in.paletteDrop({101, 45}, diagram::Shape::ellipse, std::nullopt);
    r.in.paletteDrop({0, 0}, diagram::Shape::ellipse, QString("aws"));
    EXPECT_EQ(r.calls, (QStringList{"shape 104,48", "icon aws"}));
    r.e->viewSize.reset();
    r.in.paletteDrop({101, 45}, diagram::Shape::ellipse, std::nullopt);
    EXPECT_EQ(r.calls.size(), 2);
}

TEST_F(DiagramInteraction, GridColourFollowsTheBackground) {
    Rig r;
    EXPECT_EQ(r.in._gridColor(false), QColor::fromRgba(0x1A000000));
    EXPECT_EQ(r.in._gridColor(true), QColor::fromRgba(0x21FFFFFF));
    r.e->doc.bg = 0xFFFFFFFF;
    EXPECT_EQ(r.in._gridColor(true), QColor::fromRgba(0x1A000000));
}

} // namespace

} // namespace diagram_editor_interaction_test

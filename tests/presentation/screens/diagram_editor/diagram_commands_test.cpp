// The editor's commands without a window: the inspector's edits and what they reach, arrange
// and drawing order, the two-way toggle, labels, copy, paste and duplicate, the context menu's
// selection and entries, the palette's search and additions, pictures and templates.
#include <QRectF>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/json.h"
#include "presentation/screens/diagram_editor/diagram_commands.h"
#include "support/test_env.h"
#include "diagram_fixture.h"

namespace diagram_commands_test {

namespace {

using diagram::Edge;
using diagram::Node;
using diagram::Shape;
using diagram_fixture::Editor;
using diagram_fixture::node;

class DiagramCommandsTest : public testenv::PreferencesTest {
protected:
    Editor e;
    DiagramCommands c{*e.state};

    void select(const QStringList &ids, const QString &primary) {
        e->selectedIds = ids;
        e->primaryId = primary;
        e->selectedEdgeId.reset();
    }
    Node &at(const QString &id) { return *e->_nodeById(id); }
    QStringList order() const {
        QStringList out;
        for (const Node &n : e.state->doc.nodes) out.append(n.id);
        return out;
    }
};

} // namespace

TEST_F(DiagramCommandsTest, SelectionWideControlsReachEveryNodeAndSizeOnlyThePrimary) {
    e->doc.nodes = {node("a", 0, 0), node("b", 200, 0), node("c", 400, 0)};
    e->doc.nodes[1].bold = false;
    select({"c", "a", "b"}, "a");
    EXPECT_EQ(c._selNodes().size(), 3);
    EXPECT_EQ(c._selNodes().first().id, "a") << "drawing order, not the order of picking";

    // Bold follows the primary's value, both ways, for all three.
    const auto bold = [&] {
        const bool to = !at("a").bold;
        e->_applyToSel([to](Node &n) { n.bold = to; });
    };
    bold();
    for (const Node &n : e.state->doc.nodes) EXPECT_FALSE(n.bold) << n.id.toStdString();
    bold();
    for (const Node &n : e.state->doc.nodes) EXPECT_TRUE(n.bold) << n.id.toStdString();
    EXPECT_EQ(e->undoList().size(), 2);

    c.editPrimary([](Node &n) { n.size.setWidth(300); });
    EXPECT_EQ(at("a").size.width(), 300);
    EXPECT_EQ(at("b").size.width(), 100);
    EXPECT_EQ(e->undoList().size(), 3);

    // Several opacity values are several undo points.
    for (double v : {0.9, 0.7, 0.4}) e->_applyToSel([v](Node &n) { n.opacity = v; });
    EXPECT_EQ(e->undoList().size(), 6);
    EXPECT_EQ(at("c").opacity, 0.4);

    // Nothing selected: no change and no undo point.
    select({}, {});
    e->primaryId.reset();
    e->_applyToSel([](Node &n) { n.label = "x"; });
    c.editPrimary([](Node &n) { n.label = "x"; });
    EXPECT_EQ(e->undoList().size(), 6);
}

TEST_F(DiagramCommandsTest, ShapeSwitchKeepsAResizedNodeAndTakesAnImageAlong) {
    Node fresh = node("a", 0, 0, 140, 70);
    Node wide = node("b", 0, 0, 200, 70);
    Node picture = node("c", 0, 0, 160, 120);
    picture.shape = Shape::image;
    e->doc.nodes = {fresh, wide, picture};
    select({"a", "b"}, "a");
    c._shapeSwitch(Shape::ellipse);
    EXPECT_EQ(at("a").size, QSizeF(120, 80));
    EXPECT_EQ(at("b").size, QSizeF(200, 70));
    EXPECT_EQ(at("b").shape, Shape::ellipse);

    select({"c"}, "c");
    c._shapeSwitch(Shape::process);
    EXPECT_EQ(at("c").shape, Shape::process);
    EXPECT_EQ(at("c").size, QSizeF(140, 70)) << "160 x 120 is a picture's default size";
}

TEST_F(DiagramCommandsTest, DeleteTakesTheConnectorsAndOneUndoBringsThemBack) {
    e->doc.nodes = {node("a", 0, 0), node("b", 200, 0), node("c", 400, 0)};
    e->doc.edges = {Edge("ab", "a", "b"), Edge("bc", "b", "c"), Edge("ac", "a", "c")};
    select({"b"}, "b");
    e->selectedEdgeId = "ac";
    e->_deleteSelected();
    ASSERT_EQ(e->doc.edges.size(), 1);
    EXPECT_EQ(e->doc.edges[0].id, "ac");
    EXPECT_EQ(e->selectedEdgeId, "ac") << "a selected connector stays with selected nodes";
    e->_undoAction();
    EXPECT_EQ(e->doc.nodes.size(), 3);
    EXPECT_EQ(e->doc.edges.size(), 3);
}

TEST_F(DiagramCommandsTest, ArrangeCommandsFollowTheExamples) {
    struct Case {
        const char *mode;
        double ax, bx; // expected x of the 10/50 node and of the 100/20 node
    };
    for (const Case &k : {Case{"left", 10, 10}, Case{"right", 70, 100}, Case{"centerH", 40, 55}}) {
        Editor fresh;
        DiagramCommands cmd(*fresh.state);
        fresh->doc.nodes = {node("a", 10, 0, 50, 40), node("b", 100, 30, 20, 40)};
        fresh->selectedIds = {"a", "b"};
        cmd._alignSelected(k.mode);
        EXPECT_EQ(fresh->_nodeById(QString("a"))->pos.x(), k.ax) << k.mode;
        EXPECT_EQ(fresh->_nodeById(QString("b"))->pos.x(), k.bx) << k.mode;
        EXPECT_EQ(fresh->_nodeById(QString("b"))->pos.y(), 30) << "the other axis stays";
    }

    // Distribute centres 0, 10, 100: the middle one to 50; two nodes stay.
    e->doc.nodes = {node("a", -5, 0, 10, 10), node("m", 100 - 5, 0, 10, 10), node("z", 10 - 5, 0, 10, 10)};
    select({"a", "z"}, "a");
    c._distributeSelected(true);
    EXPECT_TRUE(e->undoList().isEmpty());
    select({"a", "m", "z"}, "a");
    c._distributeSelected(true);
    EXPECT_EQ(at("z").center().x(), 50);
    EXPECT_EQ(at("m").center().x(), 100);
    EXPECT_EQ(order(), QStringList({"a", "m", "z"})) << "the node list keeps its order";

    // Same size from the primary.
    e->doc.nodes = {node("a", 0, 0, 80, 30), node("b", 0, 0, 20, 90)};
    select({"a", "b"}, "a");
    c._sameSize(true);
    EXPECT_EQ(at("b").size, QSizeF(80, 90));
    c._sameSize(false);
    EXPECT_EQ(at("b").size, QSizeF(80, 30));
}

TEST_F(DiagramCommandsTest, DrawingOrderMovesTheSelectedGroupOrTheNodeAlone) {
    e->doc.nodes = {node("a", 0, 0), node("x", 0, 0), node("b", 0, 0), node("c", 0, 0), node("y", 0, 0)};
    select({"c", "a", "b"}, "b");
    c._bringToFront("b");
    EXPECT_EQ(order(), QStringList({"x", "y", "a", "b", "c"}));
    c._sendToBack("c");
    EXPECT_EQ(order(), QStringList({"a", "b", "c", "x", "y"}));
    c._bringToFront("x");
    EXPECT_EQ(order(), QStringList({"a", "b", "c", "y", "x"})) << "an unselected node moves alone";
    EXPECT_EQ(e->undoList().size(), 3);
}

TEST_F(DiagramCommandsTest, TwoWayToggleCopiesTheEndCap) {
    struct Case {
        int start, end, wantStart, wantEnd;
    };
    using namespace diagram::cap;
    for (const Case &k : {Case{none, diamond, diamond, diamond}, Case{diamond, diamond, none, diamond}, Case{none, none, arrow, arrow},
                          Case{arrow, arrow, none, arrow}}) {
        e->doc.edges = {Edge("e", "a", "b", {.startCap = k.start, .endCap = k.end})};
        c._toggleTwoWay("e");
        EXPECT_EQ(e->doc.edges[0].startCap, k.wantStart) << k.start << "," << k.end;
        EXPECT_EQ(e->doc.edges[0].endCap, k.wantEnd) << k.start << "," << k.end;
    }
}

TEST_F(DiagramCommandsTest, StyleBarDotFollowsTheTextPrimaryAndLabelsTakeEmptyText) {
    Node text = node("t", 0, 0);
    text.shape = Shape::text;
    e->doc.nodes = {text, node("r", 0, 0)};
    select({"t", "r"}, "t");
    c.styleBarColor(0xFFEF4444);
    EXPECT_EQ(at("r").fontColor, 0xFFEF4444);
    EXPECT_EQ(at("r").color, diagram::kDefaultNodeColor);

    at("r").label = "old";
    const qsizetype before = e->undoList().size();
    c.setNodeLabel("r", std::nullopt);
    EXPECT_EQ(e->undoList().size(), before) << "cancel";
    c.setNodeLabel("r", QString());
    EXPECT_EQ(at("r").label, QString());
    EXPECT_EQ(e->undoList().size(), before + 1);

    e->doc.edges = {Edge("e", "t", "r")};
    c.setEdgeLabel("e", QStringLiteral("Yes"));
    EXPECT_EQ(e->doc.edges[0].label, "Yes");
}

TEST_F(DiagramCommandsTest, CopyTakesInnerConnectorsAndPasteLandsOnePlace) {
    QStringList written;
    c.toClipboard = [&](const QString &t) { written.append(t); };
    e->doc.nodes = {node("A", 0, 0), node("B", 200, 0), node("C", 400, 0)};
    e->doc.edges = {Edge("ab", "A", "B", {.points = {QPointF(150, 10)}, .startCap = 4, .sourceAnchor = QPointF(1, 0.5)}),
                    Edge("bc", "B", "C")};

    // Nothing, or only a connector: nothing.
    c._copySelection();
    e->selectedEdgeId = "ab";
    c._copySelection();
    c._cutSelection();
    EXPECT_TRUE(written.isEmpty());
    EXPECT_FALSE(c.internalClipboard);
    EXPECT_EQ(e->doc.edges.size(), 2);

    select({"A", "B"}, "B");
    c._copySelection();
    ASSERT_EQ(written.size(), 1);
    ASSERT_TRUE(written[0].startsWith("wrenfold-diagram-v1:"));
    const auto records = diagram::readClipboardPayload(written[0].mid(20));
    ASSERT_TRUE(records);
    EXPECT_EQ(records->nodes.size(), 2);
    ASSERT_EQ(records->edges.size(), 1);
    EXPECT_EQ(records->edges[0].id, "ab");

    c._paste(written[0]);
    c._paste(written[0]);
    ASSERT_EQ(e->doc.nodes.size(), 7);
    EXPECT_EQ(e->doc.nodes[3].pos, QPointF(24, 24));
    EXPECT_EQ(e->doc.nodes[5].pos, QPointF(24, 24)) << "both pastes land at one place";
    const Edge &pasted = e->doc.edges.last();
    EXPECT_EQ(pasted.from, e->doc.nodes[5].id);
    EXPECT_EQ(pasted.points, QList<QPointF>{QPointF(174, 34)});
    EXPECT_EQ(pasted.startCap, 4);
    EXPECT_EQ(pasted.sourceAnchor, QPointF(1, 0.5));
    EXPECT_EQ(e->selectedIds, QStringList({e->doc.nodes[5].id, e->doc.nodes[6].id}));
    EXPECT_EQ(e->primaryId, e->doc.nodes[6].id);
    // New ids follow the id rule: prefix, counter, "_" and the count at the time.
    EXPECT_TRUE(e->doc.nodes[3].id.startsWith("n"));
    EXPECT_TRUE(e->doc.nodes[3].id.endsWith("_5"));
    EXPECT_TRUE(pasted.id.startsWith("e"));
    QStringList ids;
    for (const Node &n : e.state->doc.nodes) ids.append(n.id);
    for (const Edge &x : e.state->doc.edges) ids.append(x.id);
    EXPECT_EQ(ids.removeDuplicates(), 0);
}

TEST_F(DiagramCommandsTest, PasteFallsBackOnlyForForeignText) {
    e->doc.nodes = {node("A", 0, 0)};
    select({"A"}, "A");
    c._copySelection();
    const qsizetype undo = e->undoList().size();

    c._paste(QStringLiteral("hello"));
    EXPECT_EQ(e->doc.nodes.size(), 2) << "unrelated text pastes the internal copy";
    c._paste(std::nullopt);
    EXPECT_EQ(e->doc.nodes.size(), 3) << "an unreadable clipboard too";
    for (const char *broken : {"wrenfold-diagram-v1:{", R"(wrenfold-diagram-v1:{"nodes":{},"edges":[]})",
                               R"(wrenfold-diagram-v1:{"nodes":[1],"edges":[]})", R"(wrenfold-diagram-v1:{"nodes":[{"id":"q","w":"x"}],"edges":[]})"}) {
        c._paste(QString::fromUtf8(broken));
        EXPECT_EQ(e->doc.nodes.size(), 3) << broken;
    }
    EXPECT_EQ(e->undoList().size(), undo + 2);

    // A dangling connector is dropped.
    c._pasteNodes({node("p", 0, 0)}, {Edge("pq", "p", "q")});
    EXPECT_TRUE(e->doc.edges.isEmpty());
}

TEST_F(DiagramCommandsTest, DuplicatesStepFurtherEachTime) {
    e->doc.nodes = {node("A", 10, 10)};
    select({"A"}, "A");
    c._duplicateSelected();
    c._duplicateSelected();
    EXPECT_EQ(e->doc.nodes.last().pos, QPointF(58, 58));
}

TEST_F(DiagramCommandsTest, PastedPictureGetsAFreshBlobKey) {
    Node pic = node("p", 0, 0);
    pic.shape = Shape::image;
    pic.image = QStringLiteral("AAAA");
    pic.imageKey = QStringLiteral("b0");
    c._pasteNodes({pic}, {});
    EXPECT_FALSE(e->doc.nodes.last().imageKey);
    EXPECT_EQ(e->doc.nodes.last().image, QStringLiteral("AAAA"));
}

TEST_F(DiagramCommandsTest, MenuSelectsBeforeItOpensAndOffersItsEntries) {
    e->viewSize = QSizeF(800, 600);
    e->pan = QPointF(0, 0);
    e->doc.nodes = {node("a", 0, 0), node("b", 300, 0), node("c", 600, 0)};
    e->doc.edges = {Edge("ab", "a", "b", {.points = {QPointF(200, 30)}, .orthogonal = true, .mid = 180.0})};

    select({"a", "b"}, "b");
    auto hit = c.menuSelect({10, 10});
    EXPECT_EQ(hit.target, diagram::MenuTarget::node);
    EXPECT_EQ(e->selectedIds, QStringList({"a", "b"})) << "a member keeps the selection";
    EXPECT_EQ(e->primaryId, "a");
    hit = c.menuSelect({610, 10});
    EXPECT_EQ(e->selectedIds, QStringList({"c"}));
    hit = c.menuSelect({400, 400});
    EXPECT_EQ(hit.target, diagram::MenuTarget::canvas);
    EXPECT_TRUE(e->selectedIds.isEmpty());
    EXPECT_FALSE(e->primaryId);

    const QList<QPointF> route = e->_routePolyline(e->doc.edges[0], e->doc.nodes[0], e->doc.nodes[1]);
    const QPointF onEdge = (route[0] + route[1]) / 2;
    hit = c.menuSelect(onEdge);
    ASSERT_EQ(hit.target, diagram::MenuTarget::edge);
    EXPECT_EQ(e->selectedEdgeId, "ab");
    c.menuAction(hit, "edgestraight", {});
    EXPECT_TRUE(e->doc.edges[0].points.isEmpty());
    EXPECT_FALSE(e->doc.edges[0].mid);
    QString deferred;
    c.menuAction(hit, "edgelabel", [&](const QString &v) { deferred = v; });
    EXPECT_EQ(deferred, "edgelabel");
    c.menuAction({diagram::MenuTarget::edge, "gone"}, "edgedash", {});
    EXPECT_FALSE(e->doc.edges[0].dashed);

    struct Want {
        diagram::MenuTarget target;
        QStringList values; // "-" for a divider
        QString danger;
    };
    for (const Want &w : {Want{diagram::MenuTarget::node,
                               {"edit", "duplicate", "-", "copy", "cut", "paste", "-", "front", "back", "-", "layoutv", "-", "delete"},
                               "delete"},
                          Want{diagram::MenuTarget::canvas, {"paste", "selectall", "-", "layoutv", "layouth", "-", "fit", "reset", "recenter"}, {}},
                          Want{diagram::MenuTarget::edge,
                               {"edgelabel", "edgedash", "edgecurve", "edgeroute", "edgestraight", "-", "delete"},
                               "delete"}}) {
        QStringList got;
        QString danger;
        for (const diagram::MenuEntry &m : diagram::contextMenuEntries(w.target)) {
            got.append(m.divider() ? QStringLiteral("-") : m.value);
            if (m.danger) danger = m.value;
            EXPECT_FALSE(m.hint.contains(QChar(0x2318))) << "hints use this platform's keys: " << m.hint.toStdString();
        }
        EXPECT_EQ(got, w.values);
        EXPECT_EQ(danger, w.danger);
    }
    EXPECT_EQ(diagram::contextMenuEntries(diagram::MenuTarget::node)[1].hint, "Ctrl+D");
    EXPECT_EQ(diagram::contextMenuEntries(diagram::MenuTarget::canvas)[4].hint, "Ctrl+Shift+G");
}

TEST_F(DiagramCommandsTest, PaletteSearchTable) {
    const auto tiles = [](const diagram::PaletteView &v) {
        QStringList out;
        for (const diagram::PaletteSection &s : v.sections) {
            out.append(s.heading);
            for (const diagram::ShapeSpec *r : s.rows) out.append(r->label);
        }
        if (!v.tech.isEmpty()) out.append("LANGUAGES & TECH");
        for (const diagram::TechIcon *t : v.tech) out.append(t->name);
        return out;
    };
    const diagram::PaletteView all = diagram::paletteView("   ");
    EXPECT_EQ(all.sections.size(), 5);
    EXPECT_EQ(all.tech.size(), 27);
    EXPECT_EQ(all.sections[2].heading, "DATA & UML");
    EXPECT_EQ(tiles(diagram::paletteView("arr")), QStringList({"GENERAL", "Arrow"}));
    EXPECT_EQ(tiles(diagram::paletteView("GO")),
              QStringList({"GENERAL", "Hexagon", "Pentagon", "Octagon", "LANGUAGES & TECH", "Go"}));
    EXPECT_EQ(tiles(diagram::paletteView("css")), QStringList({"LANGUAGES & TECH", "CSS3"}));
    EXPECT_TRUE(diagram::paletteView("xyz").empty());
    EXPECT_EQ(diagram::shapeSpecs().size(), 44);
}

TEST_F(DiagramCommandsTest, AdditionsFromThePalette) {
    // Before the canvas is laid out the centre is where (400, 300) maps to.
    e->pan = QPointF(-100, 50);
    e->zoom = 2;
    c._addShape(Shape::text);
    const Node text = e->doc.nodes.last();
    EXPECT_EQ(text.center(), QPointF(250, 125));
    EXPECT_EQ(text.size, QSizeF(120, 40));
    EXPECT_EQ(text.label, AppStrings::of("diag_text_label"));
    EXPECT_EQ(text.color, 0);
    c._addShape(Shape::erTable, QPointF(0, 0));
    EXPECT_EQ(e->doc.nodes.last().label, "Entity\nid PK\nname\nemail");
    EXPECT_EQ(e->doc.nodes.last().size, QSizeF(170, 130));
    EXPECT_EQ(e->selectedIds, QStringList{e->doc.nodes.last().id});
    e->_undoAction();
    ASSERT_EQ(e->doc.nodes.size(), 1) << "two additions, two undo steps";
    EXPECT_EQ(e->doc.nodes[0].shape, Shape::text);

    c._addTechIcon("docker", QPointF(96, 48));
    const Node icon = e->doc.nodes.last();
    EXPECT_EQ(icon.pos, QPointF(59, 3));
    EXPECT_EQ(icon.label, "Docker");
    EXPECT_EQ(icon.icon, "docker");
    EXPECT_TRUE(icon.id.startsWith("ic"));
    c._addTechIcon("nope");
    EXPECT_EQ(e->doc.nodes.size(), 2);

    struct Pic {
        QSize px;
        QSizeF want;
    };
    for (const Pic &p : {Pic{{1000, 50}, {220, 40}}, Pic{{10, 10}, {10, 40}}, Pic{{200, 800}, {200, 500}}})
        EXPECT_EQ(diagram::imageNodeSize(p.px), p.want) << p.px.width() << "x" << p.px.height();
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(Qt::red);
    c.addImage("AAAA", img);
    EXPECT_EQ(e->doc.nodes.last().shape, Shape::image);
    EXPECT_TRUE(e->_images.contains(e->doc.nodes.last().id));
}

TEST_F(DiagramCommandsTest, TemplatesMatchTheirTablesAndPlaceBesideTheDrawing) {
    int nodes = 0, edges = 0;
    for (const diagram::DiagramTemplate &t : diagram::templates()) {
        nodes += int(t.nodes.size());
        edges += int(t.edges.size());
        for (const diagram::TemplateEdge &x : t.edges) {
            EXPECT_LT(x.from, t.nodes.size());
            EXPECT_LT(x.to, t.nodes.size());
        }
    }
    EXPECT_EQ(diagram::templates().size(), 7);
    EXPECT_EQ(nodes, 40);
    EXPECT_EQ(edges, 38);
    const diagram::DiagramTemplate *erd = diagram::templateFor("erd");
    ASSERT_TRUE(erd);
    EXPECT_EQ(erd->nodes[1].label, QString("orders\n") + QString(6, QChar(0x2500)) + "\nid  PK\nuser_id  FK\ntotal\ncreated_at");

    // Empty diagram, view not laid out: 900 x 600.
    e->pan = QPointF(0, 0);
    c._addTemplate("monolith");
    EXPECT_EQ(e->doc.nodes[0].pos, QPointF(450 - 300 + 260, 300 - 220));
    e->_undoAction();
    EXPECT_TRUE(e->doc.nodes.isEmpty());
    EXPECT_TRUE(e->doc.edges.isEmpty());

    e->viewSize = QSizeF(1000, 800);
    c._addTemplate("monolith");
    EXPECT_EQ(e->doc.nodes[0].pos, QPointF(500 - 40, 400 - 220));
    e->_undoAction();

    e->doc.nodes = {node("x", 0, 0, 140, 70)};
    c._addTemplate("monolith");
    EXPECT_EQ(e->doc.nodes[1].pos, QPointF(280 + 260, 0)) << "the origin is (280, 0)";
    QRectF first;
    for (qsizetype i = 1; i < e->doc.nodes.size(); ++i) first = first.united(e->doc.nodes[i].rect());
    c._addTemplate("monolith");
    EXPECT_EQ(e->doc.nodes[5].pos, QPointF(first.right() + 140 + 260, 0)) << "140 right of the first copy";
    QStringList ids;
    for (const Node &n : e.state->doc.nodes) ids.append(n.id);
    for (const Edge &x : e.state->doc.edges) ids.append(x.id);
    EXPECT_EQ(ids.removeDuplicates(), 0);

    e->doc.nodes.clear();
    e->doc.edges.clear();
    c._addTemplate("erd");
    ASSERT_EQ(e->selectedIds.size(), 3);
    EXPECT_TRUE(e->_nodeById(e->primaryId)->label.startsWith("products\n"));
    EXPECT_EQ(e->doc.edges[0].label, "1 : N");
    EXPECT_EQ(e->doc.edges[1].label, "N : M");
    c._addTemplate("nothing");
    EXPECT_EQ(e->doc.nodes.size(), 3);
}

TEST_F(DiagramCommandsTest, ColourTooltips) {
    EXPECT_EQ(diagram::colorTooltip(0xFF3B82F6), "#3B82F6");
    EXPECT_EQ(diagram::colorTooltip(std::nullopt), "auto");
}

} // namespace diagram_commands_test

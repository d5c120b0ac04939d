// The floating bars over the canvas in a shown editor: which bar shows for which selection, the
// node bar's dots standing for the fill or (text primary) the font colour, the connector bar's
// tooltips that follow the connector and its cap menus, and the align toolbar's buttons.
#include <QAbstractButton>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/diagram_style_bars.h"
#include "support/test_env.h"
#include "diagram_screen_fixture.h"

namespace diagram_style_bars_test {

namespace {

using diagram::Edge;
using diagram::Node;
using diagram_fixture::node;
using diagram_fixture::ShownEditor;

class DiagramStyleBarsTest : public testenv::PreferencesTest {};

QStringList tooltips(ShownEditor &w) {
    QStringList out;
    for (QWidget *b : w.visible<QWidget>("diagramBarButton")) out << b->toolTip();
    return out;
}

} // namespace

TEST_F(DiagramStyleBarsTest, BarsFollowTheSelection) {
    ShownEditor w;
    w.show({node("a", 0, 0), node("b", 300, 0), node("c", 600, 0)}, {Edge("e", "a", "b")}, {}, std::nullopt);
    EXPECT_FALSE(w.screen->styleBars()->isVisible());
    w.show(w.s().doc.nodes, w.s().doc.edges, {"a"}, QString("a"), QString("e"));
    EXPECT_EQ(w.visible<QWidget>("diagramNodeStyleBar").size(), 1);
    EXPECT_TRUE(w.visible<QWidget>("diagramEdgeStyleBar").isEmpty()) << "the node bar wins";
    EXPECT_TRUE(w.visible<QWidget>("diagramAlignToolbar").isEmpty());
    w.show(w.s().doc.nodes, w.s().doc.edges, {"a", "b"}, QString("a"));
    EXPECT_EQ(tooltips(w), (QStringList{"Duplicate", "Delete", "Align left", "Align center (horizontal)", "Align right", "Align top",
                                        "Align center (vertical)", "Align bottom"}));
    w.show(w.s().doc.nodes, w.s().doc.edges, {"a", "b", "c"}, QString("a"));
    EXPECT_EQ(tooltips(w).size(), 10);
    EXPECT_EQ(tooltips(w).last(), "Distribute vertically");
}

TEST_F(DiagramStyleBarsTest, DotsStandForTheFontColourOfATextPrimary) {
    ShownEditor w;
    Node text = node("t", 0, 0);
    text.shape = diagram::Shape::text;
    w.show({text, node("r", 300, 0)}, {}, {"t", "r"}, QString("t"));
    const QList<QAbstractButton *> dots = w.visible<QAbstractButton>("diagramStyleDot");
    ASSERT_EQ(dots.size(), 8);
    dots[3]->click();
    EXPECT_EQ(w.s()._nodeById(QString("r"))->fontColor.value_or(0), 0xFFEF4444);
    EXPECT_EQ(w.s()._nodeById(QString("r"))->color, diagram::kDefaultNodeColor);
    w.show(w.s().doc.nodes, {}, {"t", "r"}, QString("r"));
    w.visible<QAbstractButton>("diagramStyleDot")[1]->click();
    EXPECT_EQ(w.s()._nodeById(QString("t"))->color, 0xFF22C55E);
}

TEST_F(DiagramStyleBarsTest, ConnectorBarFollowsItsConnector) {
    ShownEditor w;
    w.show({node("a", 0, 0), node("b", 300, 0)}, {Edge("e", "a", "b", {.points = {QPointF(200, 200)}})}, {}, std::nullopt, QString("e"));
    EXPECT_EQ(tooltips(w), (QStringList{"Route: auto elbow", "Line: solid", "One-way arrow", "Arrow label", "Delete"}));
    static_cast<QPushButton *>(w.visible<QWidget>("diagramBarButton")[0])->click();
    EXPECT_FALSE(w.s().doc.edges[0].orthogonal);
    EXPECT_TRUE(w.s().doc.edges[0].points.isEmpty()) << "the bends go with a route change";
    static_cast<QPushButton *>(w.visible<QWidget>("diagramBarButton")[1])->click();
    static_cast<QPushButton *>(w.visible<QWidget>("diagramBarButton")[2])->click();
    EXPECT_EQ(tooltips(w).mid(0, 3), (QStringList{"Route: straight", "Line: dashed", "Two-way arrow"}));

    QMenu *source = w.one<QToolButton>("diagramSourceEndMenu")->menu();
    QStringList names;
    for (QAction *a : source->actions()) names << a->text();
    EXPECT_EQ(names, (QStringList{"None", "Arrow", "Open V", "Diamond", "Circle", "Crow's foot (many)", "ER one"}));
    EXPECT_TRUE(source->actions()[1]->isChecked());
    source->actions()[3]->trigger();
    EXPECT_EQ(w.s().doc.edges[0].startCap, 3);
}

} // namespace diagram_style_bars_test

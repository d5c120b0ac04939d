// The inspector in a shown editor: when it is there, its three forms and their rows, what its
// controls change (every selected node or only the primary), the stepper ends, the opacity
// slider's undo points, the two-way switch, the grid rows and the colour tooltips.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include "presentation/screens/diagram_editor/diagram_inspector.h"
#include "support/test_env.h"
#include "diagram_screen_fixture.h"

namespace diagram_inspector_test {

namespace {

using diagram::Edge;
using diagram::Node;
using diagram_fixture::node;
using diagram_fixture::ShownEditor;

class DiagramInspectorTest : public testenv::PreferencesTest {};

// The stepper whose label reads `label`, in the order shown.
QWidget *stepper(ShownEditor &w, const QString &label, int nth = 0) {
    int seen = 0;
    for (QWidget *row : w.visible<QWidget>("diagramStepper"))
        for (QLabel *l : row->findChildren<QLabel *>())
            if (l->objectName() != "diagramStepperValue" && l->text() == label && seen++ == nth) return row;
    ADD_FAILURE() << "no stepper " << label.toStdString();
    return nullptr;
}

void press(QWidget *row, const char *button) { row->findChild<QPushButton *>(button)->click(); }

QString valueOf(QWidget *row) { return row->findChild<QLabel *>("diagramStepperValue")->text(); }

} // namespace

TEST_F(DiagramInspectorTest, ShownFromSevenHundredSixtyPixels) {
    for (const auto &[width, shown] : {std::pair{759, false}, std::pair{760, true}}) {
        ShownEditor w(width, 700);
        QTest::qWait(10);
        EXPECT_EQ(w.screen->width(), width);
        EXPECT_EQ(w.screen->inspector()->isVisible(), shown) << width;
        if (shown) {
            EXPECT_EQ(w.screen->inspector()->width(), DiagramInspector::kWidth);
        }
    }
}

TEST_F(DiagramInspectorTest, NodeRowsReachEverySelectedNodeButSizeOnlyThePrimary) {
    ShownEditor w;
    Node a = node("a", 0, 0), b = node("b", 200, 0), c = node("c", 400, 0);
    b.bold = false;
    w.show({a, b, c}, {}, {"a", "b", "c"}, QString("a"));
    EXPECT_EQ(w.screen->inspector()->title(), "Shape Format");
    EXPECT_EQ(w.one<QLabel>("diagramSelectionCount")->text(), "3 objek terpilih");

    const auto toggles = [&] { return w.visible<QAbstractButton>("diagramToggleButton"); };
    toggles()[0]->click(); // bold: the primary is bold, so all become not bold
    for (const Node &n : w.s().doc.nodes) EXPECT_FALSE(n.bold);
    toggles()[0]->click();
    for (const Node &n : w.s().doc.nodes) EXPECT_TRUE(n.bold);
    toggles()[4]->click(); // align right
    for (const Node &n : w.s().doc.nodes) EXPECT_EQ(n.align, 2);

    // Fill: the second palette dot; font colour row: white after the automatic dot.
    const QList<QWidget *> rows = w.visible<QWidget>("diagramColorRow");
    ASSERT_EQ(rows.size(), 3);
    rows[0]->findChildren<QAbstractButton *>()[1]->click();
    rows[2]->findChildren<QAbstractButton *>()[1]->click();
    for (const Node &n : w.s().doc.nodes) {
        EXPECT_EQ(n.color, 0xFF22C55E);
        EXPECT_EQ(n.fontColor.value_or(0), 0xFFFFFFFF);
    }
    press(stepper(w, "W", 0), "diagramStepperPlus"); // line width
    press(stepper(w, "Size"), "diagramStepperPlus"); // font size
    for (const Node &n : w.s().doc.nodes) {
        EXPECT_DOUBLE_EQ(n.strokeWidth, 2.4);
        EXPECT_EQ(n.fontSize, 14);
    }
    press(stepper(w, "W", 1), "diagramStepperPlus"); // node width
    press(stepper(w, "X"), "diagramStepperMinus");
    EXPECT_EQ(w.s()._nodeById(QString("a"))->size.width(), 110);
    EXPECT_EQ(w.s()._nodeById(QString("a"))->pos.x(), -10);
    EXPECT_EQ(w.s()._nodeById(QString("b"))->size.width(), 100);
    EXPECT_EQ(w.s()._nodeById(QString("b"))->pos.x(), 200);

    // Several opacity positions, several undo points.
    const qsizetype before = w.s().undoList().size();
    QSlider *slider = w.one<QSlider>("diagramOpacitySlider");
    for (int v : {80, 60, 30}) slider->setValue(v);
    EXPECT_EQ(w.s().undoList().size(), before + 3);
    EXPECT_DOUBLE_EQ(w.s()._nodeById(QString("c"))->opacity, 0.4);
}

TEST_F(DiagramInspectorTest, StepperEndsHold) {
    ShownEditor w;
    Node a = node("a", 0, 0);
    a.strokeWidth = 12;
    w.show({a, node("b", 300, 0)}, {Edge("e", "a", "b", {.width = 0.5})}, {"a"}, QString("a"));
    QWidget *line = stepper(w, "W", 0);
    EXPECT_EQ(valueOf(line), "12.0");
    press(line, "diagramStepperPlus");
    EXPECT_EQ(w.s()._nodeById(QString("a"))->strokeWidth, 12);

    w.show(w.s().doc.nodes, w.s().doc.edges, {}, std::nullopt, QString("e"));
    EXPECT_EQ(w.screen->inspector()->title(), "Connector Format");
    QWidget *width = stepper(w, "W", 0);
    EXPECT_EQ(valueOf(width), "0.5");
    press(width, "diagramStepperMinus");
    EXPECT_EQ(w.s().doc.edges[0].width, 0.5);
}

TEST_F(DiagramInspectorTest, TwoWaySwitchAndCapChoices) {
    ShownEditor w;
    w.show({node("a", 0, 0), node("b", 300, 0)}, {Edge("e", "a", "b", {.startCap = 0, .endCap = 0})}, {}, std::nullopt, QString("e"));
    const auto twoWay = [&] {
        for (QWidget *row : w.visible<QWidget>("diagramToggleRow"))
            if (row->findChild<QLabel *>()->text() == "Two-way arrow") return row->findChild<QAbstractButton *>("diagramToggle");
        return static_cast<QAbstractButton *>(nullptr);
    };
    ASSERT_TRUE(twoWay());
    EXPECT_FALSE(twoWay()->isChecked());
    twoWay()->click();
    EXPECT_EQ(w.s().doc.edges[0].startCap, 1);
    EXPECT_EQ(w.s().doc.edges[0].endCap, 1);
    EXPECT_TRUE(twoWay()->isChecked());
    twoWay()->click();
    EXPECT_EQ(w.s().doc.edges[0].startCap, 0);
    EXPECT_EQ(w.s().doc.edges[0].endCap, 1);

    QComboBox *end = w.one<QComboBox>("diagramEndCap");
    QStringList names;
    for (int i = 0; i < end->count(); ++i) names << end->itemText(i);
    EXPECT_EQ(names, (QStringList{"None", "Arrow", "Open", "Diamond", "Circle", "Crow", "One"}));
    emit end->activated(5);
    EXPECT_EQ(w.s().doc.edges[0].endCap, 5);
    const qsizetype undo = w.s().undoList().size();
    emit w.one<QComboBox>("diagramStartCap")->activated(-1);
    EXPECT_EQ(w.s().undoList().size(), undo) << "a none choice is ignored";
}

TEST_F(DiagramInspectorTest, ShapeSwitcherShowsCustomShapesAsAHint) {
    ShownEditor w;
    Node pic = node("p", 0, 0, 160, 120);
    pic.shape = diagram::Shape::image;
    w.show({pic}, {}, {"p"}, QString("p"));
    QComboBox *box = w.one<QComboBox>("diagramShapeSwitcher");
    EXPECT_EQ(box->count(), 44);
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(box->placeholderText(), "(bentuk khusus)");
    const int process = box->findText("Process");
    emit box->activated(process);
    EXPECT_EQ(w.s().doc.nodes[0].shape, diagram::Shape::process);
    EXPECT_EQ(w.one<QComboBox>("diagramShapeSwitcher")->currentText(), "Process");
}

TEST_F(DiagramInspectorTest, DiagramRowsFollowTheGridAndTheBackground) {
    ShownEditor w;
    w.show({}, {}, {}, std::nullopt);
    EXPECT_EQ(w.screen->inspector()->title(), "Diagram");
    EXPECT_EQ(w.visible<QWidget>("diagramGridStyleRow").size(), 1);
    QAbstractButton *grid = w.visible<QAbstractButton>("diagramToggle")[0];
    grid->click();
    EXPECT_FALSE(w.s().doc.grid);
    EXPECT_TRUE(w.visible<QWidget>("diagramGridStyleRow").isEmpty());
    EXPECT_TRUE(w.visible<QWidget>("diagramStepper").isEmpty());

    QList<QAbstractButton *> swatches = w.visible<QAbstractButton>("diagramBackgroundSwatch");
    ASSERT_EQ(swatches.size(), 9);
    swatches[7]->click();
    EXPECT_EQ(w.s().doc.bg, 0xFF334155);
    w.visible<QAbstractButton>("diagramBackgroundSwatch")[0]->click();
    EXPECT_FALSE(w.s().doc.bg);
    EXPECT_FALSE(w.s()._toJson().contains("bg"));

    // The grid stepper keeps 8..200.
    w.s().doc.grid = true;
    for (const auto &[size, button, want] : {std::tuple{200.0, "diagramStepperPlus", 200.0}, std::tuple{8.0, "diagramStepperMinus", 8.0}}) {
        w.s().doc.gridSize = size;
        w.s().viewUpdate([] {});
        press(stepper(w, "Size"), button);
        EXPECT_EQ(w.s().doc.gridSize, want);
    }
}

TEST_F(DiagramInspectorTest, TooltipsAndTheArrangeRow) {
    ShownEditor w;
    w.show({node("a", 0, 0), node("b", 200, 0), node("c", 400, 0)}, {}, {"a", "b"}, QString("a"));
    QList<QAbstractButton *> fill = w.visible<QWidget>("diagramColorRow")[0]->findChildren<QAbstractButton *>();
    EXPECT_EQ(fill[0]->toolTip(), "#3B82F6");
    EXPECT_EQ(w.visible<QWidget>("diagramColorRow")[1]->findChildren<QAbstractButton *>()[0]->toolTip(), "auto");
    EXPECT_EQ(w.visible<QWidget>("diagramMiniButton").size(), 6);
    EXPECT_EQ(w.visible<QWidget>("diagramSameWidth").size(), 1);
    w.show(w.s().doc.nodes, {}, {"a", "b", "c"}, QString("a"));
    EXPECT_EQ(w.visible<QWidget>("diagramMiniButton").size(), 8);
    QStringList labels;
    for (QPushButton *b : w.visible<QPushButton>("diagramInspectorButton")) labels << b->text();
    EXPECT_EQ(labels, (QStringList{"Auto layout ↓ (Ctrl+G)", "Auto layout → (Ctrl+Shift+G)", "Bring to Front", "Send to Back",
                                   "Duplicate", "Delete"}));
}

} // namespace diagram_inspector_test

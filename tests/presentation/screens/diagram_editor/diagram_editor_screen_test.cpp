// The diagram editor screen in a window: keys reaching the map through the body, pointer
// events on the canvas (drag, wheel, pinch, middle button, minimap), the bottom bar, the
// shortcuts sheet, both menus and closing with an autosave pending or failed.
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QWidgetAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "platform/preferences.h"
#include "presentation/screens/diagram_editor/diagram_canvas.h"
#include "presentation/screens/diagram_editor/diagram_editor_screen.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/screenshot_folder.h"
#include "support/test_env.h"
#include "diagram_fixture.h"
#include "diagram_screen_fixture.h"

namespace diagram_editor_screen_test {

namespace {

using diagram::Edge;
using diagram_fixture::ManualPlatform;
using diagram_fixture::node;

struct Shown : diagram_fixture::ShownEditor {
    DiagramCanvas *canvas() { return screen->canvas(); }
    QWidget *body() { return screen->findChild<QWidget *>("diagramEditorBody"); }
    template <typename T = QPushButton> T *child(const char *name) { return screen->findChild<T *>(name); }
    // Puts canvas point (0, 0) at the canvas' top-left at zoom 1.
    void identityView() {
        s().pan = {0, 0};
        s().zoom = 1;
    }
    bool key(int k, Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false) {
        QKeyEvent ev(QEvent::KeyPress, k, m, QString(), repeat);
        QApplication::sendEvent(body(), &ev);
        return ev.isAccepted();
    }
    void mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent ev(type, at, canvas()->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas(), &ev);
    }
    void leftDrag(QPointF from, QPointF to) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    }
};

class DiagramScreen : public testenv::PreferencesTest {};

TEST_F(DiagramScreen, KeysReachTheMapAndUnusedOnesGoOn) {
    Shown w;
    w.s().doc.nodes = {node("a", 0, 0)};
    w.s().selectedIds = {"a"};
    w.s().primaryId = "a";
    EXPECT_TRUE(w.key(Qt::Key_Right));
    EXPECT_TRUE(w.key(Qt::Key_Right, Qt::NoModifier, true));
    EXPECT_EQ(w.s().doc.nodes[0].pos, QPointF(2, 0));
    EXPECT_TRUE(w.key(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(w.s().doc.nodes[0].pos, QPointF(0, 0));
    EXPECT_FALSE(w.key(Qt::Key_K, Qt::ControlModifier));
    EXPECT_FALSE(w.key(Qt::Key_Z, Qt::MetaModifier));
}

TEST_F(DiagramScreen, PointerDragsMoveConnectAndPan) {
    Shown w;
    w.identityView();
    w.s().doc.nodes = {node("a", 40, 40), node("b", 400, 40)};
    // Select a by a tap, then move it.
    w.mouse(QEvent::MouseButtonPress, {60, 60}, Qt::LeftButton, Qt::LeftButton);
    w.mouse(QEvent::MouseButtonRelease, {60, 60}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(w.s().selectedIds, QStringList{"a"});
    w.leftDrag({60, 60}, {100, 76});
    EXPECT_EQ(w.s().doc.nodes[0].pos, QPointF(80, 56));
    // Its right side handle to b makes a connector.
    w.leftDrag({80 + 100 + 14, 56 + 30}, {450, 60});
    ASSERT_EQ(w.s().doc.edges.size(), 1);
    EXPECT_EQ(w.s().doc.edges[0].to, "b");
    // A middle drag over a node pans and leaves it.
    w.mouse(QEvent::MouseButtonPress, {420, 60}, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(w.canvas()->cursor().shape(), Qt::ClosedHandCursor);
    w.mouse(QEvent::MouseMove, {440, 90}, Qt::NoButton, Qt::MiddleButton);
    w.mouse(QEvent::MouseButtonRelease, {440, 90}, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(w.s().pan, QPointF(20, 30));
    EXPECT_EQ(w.s().doc.nodes[1].pos, QPointF(400, 40));
}

TEST_F(DiagramScreen, WheelAndPinchNavigate) {
    Shown w;
    w.identityView();
    const auto wheel = [&](QPoint pixel, QPoint angle, Qt::KeyboardModifiers m) {
        QWheelEvent ev(QPointF(300, 200), w.canvas()->mapToGlobal(QPointF(300, 200)), pixel, angle, Qt::NoButton, m,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(w.canvas(), &ev);
    };
    wheel({}, {0, -120}, Qt::NoModifier); // one notch down
    EXPECT_EQ(w.s().pan, QPointF(0, -50));
    wheel({12, -7}, {24, -14}, Qt::NoModifier); // a diagonal two-finger movement
    EXPECT_EQ(w.s().pan, QPointF(12, -57));
    const QPointF under = w.s()._toCanvas({300, 200});
    wheel({}, {0, 120}, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(w.s().zoom, 1.12);
    EXPECT_NEAR(w.s()._toCanvas({300, 200}).x(), under.x(), 1e-9);

    const auto gesture = [&](Qt::NativeGestureType type, double value) {
        QNativeGestureEvent ev(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(300, 200), QPointF(300, 200),
                               w.canvas()->mapToGlobal(QPointF(300, 200)), value, QPointF());
        QApplication::sendEvent(w.canvas(), &ev);
    };
    gesture(Qt::BeginNativeGesture, 0);
    gesture(Qt::ZoomNativeGesture, 0.25);
    EXPECT_NEAR(w.s().zoom, 1.12 * 1.25, 1e-9);
    gesture(Qt::ZoomNativeGesture, -0.2); // 1.25 × 0.8 = 1
    EXPECT_NEAR(w.s().zoom, 1.12, 1e-9);
    gesture(Qt::EndNativeGesture, 0);
}

TEST_F(DiagramScreen, MinimapClickAndDragRecentre) {
    Shown w;
    w.s().doc.nodes = {node("a", 0, 0), node("b", 900, 400)};
    w.s().zoom = 0.5;
    w.s()._mutate([] {});
    auto *map = w.screen->findChild<QWidget *>("diagramMinimap");
    ASSERT_TRUE(map && map->isVisible());
    EXPECT_EQ(map->geometry().bottomRight(), w.canvas()->rect().bottomRight() - QPoint(12, 12));
    QTest::mousePress(map, Qt::LeftButton, {}, QPoint(84, 58));
    const QPointF mid(w.canvas()->width() / 2.0, w.canvas()->height() / 2.0);
    EXPECT_NEAR(w.s()._toCanvas(mid).x(), 500, 1e-6);
    EXPECT_NEAR(w.s()._toCanvas(mid).y(), 230, 1e-6);
    QMouseEvent move(QEvent::MouseMove, QPointF(20, 58), map->mapToGlobal(QPointF(20, 58)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(map, &move);
    EXPECT_LT(w.s()._toCanvas(mid).x(), 100);
    EXPECT_EQ(w.s().zoom, 0.5);
}

TEST_F(DiagramScreen, BottomBarTextsAndEnablement) {
    Shown w;
    auto *count = w.child<QLabel>("diagramCount");
    EXPECT_EQ(count->text(), "0 node · 0 arrows");
    EXPECT_FALSE(w.child("diagramUndo")->isEnabled());
    EXPECT_FALSE(w.child("diagramRedo")->isEnabled());
    EXPECT_FALSE(w.child("diagramDelete")->isVisible());
    EXPECT_EQ(w.child("diagramRecenter")->toolTip(), "Recenter (Ctrl+0)");
    EXPECT_EQ(w.child("diagramUndo")->toolTip(), "Undo (Ctrl+Z)");
    EXPECT_EQ(w.child("diagramZoomPercent")->toolTip(), "Reset zoom (100%)");

    w.s()._pushUndo();
    w.s()._mutate([&] {
        w.s().doc.nodes = {node("a", 0, 0), node("b", 200, 0)};
        w.s().doc.edges = {Edge("e1", "a", "b")};
        w.s().selectedEdgeId = "e1";
    });
    EXPECT_EQ(count->text(), "2 node · 1 arrow");
    EXPECT_TRUE(w.child("diagramUndo")->isEnabled());
    EXPECT_TRUE(w.child("diagramDelete")->isVisible());

    EXPECT_EQ(w.child("diagramZoomPercent")->text(), "100%");
    w.child("diagramZoomIn")->click();
    EXPECT_EQ(w.child("diagramZoomPercent")->text(), "120%");
    w.child("diagramZoomPercent")->click();
    EXPECT_EQ(w.child("diagramZoomPercent")->text(), "100%");

    w.child("diagramDelete")->click();
    EXPECT_EQ(count->text(), "2 node · 0 arrows");
    w.child("diagramUndo")->click();
    EXPECT_EQ(count->text(), "2 node · 1 arrow");
    EXPECT_TRUE(w.child("diagramRedo")->isEnabled());
}

TEST_F(DiagramScreen, ShortcutsSheetRows) {
    Shown w;
    w.screen->_showShortcuts();
    auto *sheet = w.screen->findChild<QDialog *>("diagramShortcutsSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->windowTitle(), "Pintasan Keyboard");
    EXPECT_EQ(sheet->width(), 460);
    const QList<QWidget *> rows = sheet->findChildren<QWidget *>("diagramShortcutRow");
    ASSERT_EQ(rows.size(), 19);
    const auto texts = [](QWidget *row) {
        const auto labels = row->findChildren<QLabel *>();
        return QStringList{labels[0]->text(), labels[1]->text()};
    };
    EXPECT_EQ(texts(rows[0]), (QStringList{"Ctrl+K / Ctrl+P", "Command palette (global)"}));
    EXPECT_EQ(texts(rows[12]), (QStringList{"Ctrl+Z / Ctrl+Shift+Z", "Undo · Redo"}));
    EXPECT_EQ(texts(rows[18]), (QStringList{"Delete / Backspace", "Hapus item terpilih"}));
    sheet->findChild<QPushButton *>("diagramShortcutsOk")->click();
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(DiagramScreen, MenusOfferTheirEntriesAndCallTheirHooks) {
    Shown w;
    QStringList chosen;
    w.screen->templateChosen = [&](const QString &v) { chosen << "tpl " + v; };
    w.screen->exchangeChosen = [&](const QString &v) { chosen << "x " + v; };

    const auto entries = [&](const char *name) {
        QStringList out;
        for (QAction *a : w.child<QToolButton>(name)->menu()->actions())
            out << (a->isSeparator() ? QStringLiteral("—") : a->data().toString() + "=" + a->text());
        return out;
    };
    EXPECT_EQ(entries("diagramTemplatesMenu"),
              (QStringList{"monolith=Monolith System", "threeTier=3-Tier Web App", "microservices=Microservices",
                           "k8s=Kubernetes Cluster", "aws=AWS Architecture", "gcp=Google Cloud (GCP)", "erd=Database ER Diagram"}));
    EXPECT_EQ(entries("diagramExchangeMenu"),
              (QStringList{"importmermaid=Import Mermaid…", "importdrawio=Import .drawio (file)",
                           "openfile=Buka file diagram (.json)", "import=Import JSON (clipboard)", "—",
                           "mermaid=Export Mermaid (README/GitHub)", "drawio=Export ke draw.io (.drawio)",
                           "svg=Export SVG (vektor)", "pdf=Export PDF", "png=Export PNG",
                           "savefile=Simpan sebagai file (.json)", "json=Export JSON (clipboard)"}));
    w.child<QToolButton>("diagramTemplatesMenu")->menu()->actions()[6]->trigger();
    w.child<QToolButton>("diagramExchangeMenu")->menu()->actions()[5]->trigger();
    w.screen->chooseExchange("nonsense");
    w.screen->chooseTemplate("nonsense");
    EXPECT_EQ(chosen, (QStringList{"tpl erd", "x mermaid"}));
}

TEST_F(DiagramScreen, ClosingWritesAPendingAutosaveOrAsks) {
    {
        Shown w;
        w.s()._mutate([&] { w.s().doc.nodes = {node("a", 0, 0)}; });
        ASSERT_TRUE(w.platform->timerPending());
        EXPECT_EQ(Unsaved::holders(w.screen.get()).size(), 1);
        Unsaved::handOverAll(w.screen.get());
        EXPECT_FALSE(w.screen->hasUnsavedChanges());
        EXPECT_TRUE(Preferences::instance().getString(DiagramEditorScreenState::autosaveKey())->contains("\"a\""));
    }
    {
        Shown w;
        w.s()._mutate([&] { w.s().doc.nodes = {node("b", 0, 0)}; });
        w.screen.reset(); // the tab closes: dispose writes it
        EXPECT_TRUE(Preferences::instance().getString(DiagramEditorScreenState::autosaveKey())->contains("\"b\""));
    }
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::setInstanceFile(dir.filePath("file/prefs.ini")); // its folder is a file
    Shown w;
    w.s()._mutate([&] { w.s().doc.nodes = {node("c", 0, 0)}; });
    Unsaved::handOverAll(w.screen.get());
    EXPECT_TRUE(w.s().autosaveFailed());
    EXPECT_EQ(Unsaved::holders(w.screen.get()).size(), 1);
    EXPECT_EQ(w.screen->unsavedSummary(), "Diagram (autosave): Untitled");
    // Closing asks: the question's cancel keeps the screen and its work.
    auto settled = Unsaved::settle(w.screen.get(), Unsaved::holders(w.screen.get()), {});
    QDialog *question = nullptr;
    for (int i = 0; i < 100 && !question; ++i) {
        QTest::qWait(10);
        question = w.screen->findChild<QDialog *>(Unsaved::kDialogName);
    }
    ASSERT_NE(question, nullptr);
    question->findChild<QPushButton *>("unsavedCancel")->click();
    for (int i = 0; i < 100 && !settled.isFinished(); ++i) QTest::qWait(10);
    ASSERT_TRUE(settled.isFinished());
    EXPECT_FALSE(settled.result());
    EXPECT_TRUE(w.screen->hasUnsavedChanges());
}

// A few dozen shapes, selected, connected and bent, light and dark (WF_SCREENSHOT=/tmp/x.png).
TEST_F(DiagramScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        Shown w;
        w.identityView();
        QList<diagram::Node> nodes;
        for (int i = 0; i < 36; ++i) {
            diagram::Node n = node(QString("n%1").arg(i), 40 + (i % 9) * 130, 40 + (i / 9) * 150, 100, 60);
            n.label = QString("Service %1").arg(i);
            n.shape = diagram::Shape(i % 12);
            nodes << n;
        }
        w.s().doc.nodes = nodes;
        w.s().doc.edges.clear();
        for (int i = 0; i + 1 < 36; i += 2) w.s().doc.edges << Edge(QString("e%1").arg(i), nodes[i].id, nodes[i + 1].id);
        w.s().doc.edges << Edge("bent", "n0", "n27", {.points = {{20, 300}}, .orthogonal = false});
        w.s().selectedIds = {"n10"};
        w.s().primaryId = "n10";
        w.s().selectedEdgeId = "bent";
        w.s()._mutate([] {});
        w.screen->interaction().hoverNode = "n12";
        QTest::qWait(30);
        shotfolder::save(*w.screen, dark ? "dark" : "light");
        w.key(Qt::Key_Escape);
        w.s().connectMode = true;
        w.s()._mutate([] {});
        QTest::qWait(30);
        shotfolder::save(*w.screen, dark ? "connect-dark" : "connect-light");
    }
    AppTheme::apply(false);
}

// The canvas's context menu: the selection set before it opens, its entries with this
// platform's keys, an entry's action, and the label dialogs it reaches.
TEST_F(DiagramScreen, ContextMenuAndLabelDialogs) {
    Shown w;
    w.identityView();
    w.s().doc.nodes = {node("a", 40, 40), node("b", 400, 40)};
    w.s().doc.edges = {Edge("ab", "a", "b", {.orthogonal = false})};
    w.s().viewUpdate([] {});
    const auto menu = [&](QPointF at) {
        w.mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        QMenu *m = nullptr;
        for (int i = 0; i < 50 && !m; ++i) {
            QTest::qWait(5);
            for (QMenu *x : w.screen->findChildren<QMenu *>("diagramContextMenu"))
                if (x->isVisible()) m = x;
        }
        return m;
    };
    const auto rows = [](QMenu *m) {
        QStringList out;
        for (QAction *a : m->actions()) {
            if (a->isSeparator()) {
                out << "—";
                continue;
            }
            QString line = a->text();
            if (auto *hint = static_cast<QWidgetAction *>(a)->defaultWidget()->findChild<QLabel *>("diagramMenuHint"))
                line += " | " + hint->text();
            out << line;
        }
        return out;
    };
    QMenu *m = menu({60, 60});
    ASSERT_TRUE(m);
    EXPECT_EQ(w.s().selectedIds, QStringList{"a"});
    EXPECT_EQ(rows(m), (QStringList{"Edit Label | 2×", "Duplicate | Ctrl+D", "—", "Copy | Ctrl+C", "Cut | Ctrl+X", "Paste | Ctrl+V", "—",
                                    "Bring to Front", "Send to Back", "—", "Auto Layout ↓ | Ctrl+G", "—", "Delete | Del"}));
    m->actions()[0]->trigger(); // "Edit Label"
    QDialog *dialog = nullptr;
    for (int i = 0; i < 50 && !dialog; ++i) {
        QTest::qWait(5);
        dialog = w.screen->findChild<QDialog *>("diagramLabelDialog");
    }
    ASSERT_TRUE(dialog);
    auto *field = dialog->findChild<QPlainTextEdit *>("diagramLabelField");
    ASSERT_TRUE(field);
    field->setPlainText(QString());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->toPlainText(), "\n") << "Enter starts a new line";
    const qsizetype undo = w.s().undoList().size();
    dialog->findChild<QPushButton *>("diagramLabelCancel")->click();
    QTest::qWait(10);
    EXPECT_EQ(w.s().undoList().size(), undo);

    m = menu({250, 70}); // on the connector
    ASSERT_TRUE(m);
    EXPECT_EQ(w.s().selectedEdgeId, "ab");
    EXPECT_EQ(rows(m), (QStringList{"Edit Label", "Toggle Dashed", "Toggle Curved", "Toggle Orthogonal", "Clear Waypoints", "—", "Delete"}));
    m->actions()[1]->trigger();
    EXPECT_TRUE(w.s().doc.edges[0].dashed);
    m = menu({250, 70});
    m->actions()[0]->trigger();
    dialog = nullptr;
    for (int i = 0; i < 50 && !dialog; ++i) {
        QTest::qWait(5);
        for (QDialog *d : w.screen->findChildren<QDialog *>("diagramLabelDialog"))
            if (d->isVisible()) dialog = d;
    }
    ASSERT_TRUE(dialog);
    auto *line = dialog->findChild<QLineEdit *>("diagramLabelField");
    ASSERT_TRUE(line);
    line->setText("Yes");
    QTest::keyClick(line, Qt::Key_Return);
    QTest::qWait(10);
    EXPECT_EQ(w.s().doc.edges[0].label, "Yes");

    m = menu({250, 400}); // empty canvas
    ASSERT_TRUE(m);
    EXPECT_TRUE(w.s().selectedIds.isEmpty());
    EXPECT_FALSE(w.s().selectedEdgeId);
    EXPECT_EQ(m->actions().size(), 9);
    m->close();
}

// A label being typed is work the window's close hands over: the text is taken as saved.
TEST_F(DiagramScreen, ClosingWithALabelBeingTyped) {
    Shown w;
    w.s().doc.nodes = {node("a", 0, 0)};
    w.s().viewUpdate([] {});
    w.screen->_editLabel("a");
    auto *dialog = w.screen->findChild<QDialog *>("diagramLabelDialog");
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(w.screen->hasUnsavedChanges()) << "nothing typed yet";
    dialog->findChild<QPlainTextEdit *>("diagramLabelField")->setPlainText("Gateway\nv2");
    EXPECT_TRUE(w.screen->hasUnsavedChanges());
    Unsaved::handOverAll(w.screen.get());
    EXPECT_EQ(w.s().doc.nodes[0].label, "Gateway\nv2");
    EXPECT_FALSE(w.screen->hasUnsavedChanges());
    EXPECT_TRUE(Preferences::instance().getString(DiagramEditorScreenState::autosaveKey())->contains("Gateway"));
}

// The Templates menu inserts a template; the keyboard's copy and paste go through the
// offscreen clipboard.
TEST_F(DiagramScreen, TemplatesAndTheClipboardKeys) {
    Shown w;
    w.child<QToolButton>("diagramTemplatesMenu")->menu()->actions()[6]->trigger();
    ASSERT_EQ(w.s().doc.nodes.size(), 3);
    EXPECT_EQ(w.s().doc.edges.size(), 2);
    w.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("wrenfold-diagram-v1:"));
    w.key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(w.s().doc.nodes.size(), 6);
    EXPECT_EQ(w.s().doc.edges.size(), 4);
    w.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.s().selectedIds.size(), 6);
}

// The editor's tools as shown: the three inspector forms with their bars, a palette search, the
// three context menus and a template, light and dark (WF_SCREENSHOT=/tmp/x.png).
TEST_F(DiagramScreen, ToolsAsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString theme = dark ? "dark" : "light";
        Shown w;
        w.screen->commands()._addTemplate("microservices");
        w.s().frameDrawn();
        QTest::qWait(30);
        shotfolder::save(*w.screen, "tools-shape-" + theme);
        w.s().selectedIds = {w.s().doc.nodes[1].id};
        w.s().primaryId = w.s().doc.nodes[1].id;
        w.s().viewUpdate([] {});
        QTest::qWait(30);
        shotfolder::save(*w.screen, "tools-single-" + theme);
        w.s().selectedIds.clear();
        w.s().primaryId.reset();
        w.s().selectedEdgeId = w.s().doc.edges[0].id;
        w.s().viewUpdate([] {});
        QTest::qWait(30);
        shotfolder::save(*w.screen, "tools-connector-" + theme);
        w.s().selectedEdgeId.reset();
        w.screen->findChild<QLineEdit *>("diagramShapeSearch")->setText("data");
        w.s().viewUpdate([] {});
        QTest::qWait(30);
        shotfolder::save(*w.screen, "tools-diagram-" + theme);
        w.screen->findChild<QLineEdit *>("diagramShapeSearch")->clear();
        const diagram::Node &n = w.s().doc.nodes[2];
        const QPointF onNode = n.center() * w.s().zoom + w.s().pan;
        const QPointF empty = QPointF(40, 40);
        const diagram::Edge &e = w.s().doc.edges[0];
        const auto route = w.s()._routePolyline(e, *w.s()._nodeById(e.from), *w.s()._nodeById(e.to));
        const QPointF onEdge = ((route[2] + route[3]) / 2) * w.s().zoom + w.s().pan;
        for (const auto &[at, name] : {std::pair{onNode, "menu-node"}, std::pair{empty, "menu-canvas"}, std::pair{onEdge, "menu-edge"}}) {
            w.screen->_showContextMenu(at);
            QTest::qWait(60);
            QMenu *m = nullptr;
            for (QMenu *x : w.screen->findChildren<QMenu *>("diagramContextMenu"))
                if (x->isVisible()) m = x;
            if (m) {
                QPixmap shot = w.screen->grab();
                QPainter p(&shot);
                p.drawPixmap(w.screen->mapFromGlobal(m->pos()), m->grab());
                p.end();
                shot.save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", "-" + QString(name) + "-" + theme + ".png"));
                m->close();
            }
        }
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace diagram_editor_screen_test

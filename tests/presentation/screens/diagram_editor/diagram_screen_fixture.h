#pragma once
// A diagram editor screen shown in its own window on a manual platform, with its autosave load
// finished, for the tests of the editor's widgets.
#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "presentation/screens/diagram_editor/diagram_editor_screen.h"
#include "diagram_fixture.h"

namespace diagram_fixture {

struct ShownEditor {
    ManualPlatform *platform = new ManualPlatform;
    std::unique_ptr<DiagramEditorScreen> screen =
        std::make_unique<DiagramEditorScreen>(nullptr, std::unique_ptr<DiagramEditorPlatform>(platform));
    explicit ShownEditor(int width = 1280, int height = 860) {
        screen->resize(width, height);
        screen->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        const QFuture<void> loaded = screen->autosaveLoaded();
        for (int i = 0; i < 200 && !loaded.isFinished(); ++i) QTest::qWait(5);
        EXPECT_TRUE(loaded.isFinished());
    }
    DiagramEditorScreenState &s() { return screen->state(); }
    DiagramCommands &cmd() { return screen->commands(); }
    // Sets the document and selection and shows them, as an edit would.
    void show(const QList<diagram::Node> &nodes, const QList<diagram::Edge> &edges, const QStringList &selected,
              std::optional<QString> primary, std::optional<QString> edge = std::nullopt) {
        s().doc.nodes = nodes;
        s().doc.edges = edges;
        s().selectedIds = selected;
        s().primaryId = primary;
        s().selectedEdgeId = edge;
        s().viewUpdate([] {});
    }
    // Widgets a rebuild added show on the next turn of the event loop.
    template <typename T> QList<T *> visible(const char *name) {
        QCoreApplication::processEvents();
        QList<T *> out;
        for (T *w : screen->findChildren<T *>(name))
            if (w->isVisibleTo(screen.get()) && !w->property("discarded").toBool()) out.append(w);
        return out;
    }
    template <typename T> T *one(const char *name) {
        const QList<T *> all = visible<T>(name);
        EXPECT_EQ(all.size(), 1) << name;
        return all.value(0);
    }
};

} // namespace diagram_fixture

// The editor state without a window: loading is all or nothing, new ids, picture keys and the
// blob map, undo and redo, the debounced autosave and its start-up load, decoded pictures, and
// what a tap selects or connects.
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "platform/preferences.h"
#include "support/await.h"
#include "support/test_env.h"
#include "diagram_fixture.h"

namespace diagram_editor_screen_state_test {

namespace {

using diagram::Edge;
using diagram::Node;
using diagram_fixture::Editor;
using diagram_fixture::node;

Json parsed(const QString &text) {
    const auto j = json::parse(text);
    if (!j) throw std::runtime_error("test text is not JSON");
    return *j;
}

Node picture(const QString &id, const QString &text) {
    Node n = node(id, 0, 0);
    n.shape = diagram::Shape::image;
    n.image = text;
    return n;
}

QString pngOf(int side, Qt::GlobalColor colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

std::optional<QString> stored(const QString &key) { return Preferences::instance().getString(key); }

class DiagramState : public testenv::PreferencesTest {
protected:
    Editor e;
};

} // namespace

TEST_F(DiagramState, PictureKeyWithoutTextTakesTheBlob) {
    e->doc.nodes = {picture("p", "AAAA")};
    e->_registerBlobs();
    ASSERT_EQ(e->doc.nodes[0].imageKey, "b0");
    e->_loadJson(parsed(R"({"nodes":[{"id":"q","t":45,"x":0,"y":0,"w":1,"h":1,"ik":"b0"},)"
                        R"({"id":"r","t":45,"x":0,"y":0,"w":1,"h":1,"ik":"b9"}]})"));
    EXPECT_EQ(e->doc.nodes[0].image, "AAAA");
    EXPECT_EQ(e->doc.nodes[1].image, std::nullopt) << "a key with no entry leaves the node without a picture";
}

TEST_F(DiagramState, NewIdsSkipTakenCandidates) {
    e->doc.nodes = {node("n0_2", 0, 0)};
    e->doc.edges = {Edge("e", "n0_2", "n0_2")};
    EXPECT_EQ(e->_newId("n"), "n1_2");
    EXPECT_EQ(e->_newId("n"), "n2_2") << "the counter ends one past the value used";
    e->_loadJson(parsed(R"({})"));
    EXPECT_EQ(e->_newId("e"), "e3_0") << "loading never resets the counter";
}

TEST_F(DiagramState, RefusedDocumentLeavesEverythingAsItWas) {
    e->doc.nodes = {node("a", 0, 0), node("b", 200, 0)};
    e->doc.edges = {Edge("e1", "a", "b")};
    e->doc.name = "Keep";
    e->doc.gridSize = 12;
    e->doc.snap = true;
    e->doc.bg = 0xFF000000;
    e->selectedIds = {"a"};
    e->primaryId = "a";
    e->selectedEdgeId = "e1";
    const diagram::Document before = e->doc;
    const char *const bad[] = {
        R"({"name":"New","nodes":[{"id":"x","x":0,"y":0,"w":1,"h":1},{"id":"y","x":0,"y":0,"w":1,"h":1},{"id":"z","x":"0","y":0,"w":1,"h":1}]})",
        R"({"name":"New","nodes":[{"id":"x","x":0,"y":0,"w":1,"h":1}],"edges":[{"id":"e","f":"x","t":"x"},{"id":"f","f":"x"}],"snap":false})",
        R"({"name":"New","gridSize":"big"})",
    };
    for (const char *text : bad) {
        EXPECT_THROW(e->_loadJson(parsed(QString::fromUtf8(text))), AppException) << text;
        EXPECT_EQ(e->doc, before) << text;
        EXPECT_EQ(e->selectedIds, QStringList{"a"}) << text;
        EXPECT_EQ(e->primaryId, "a") << text;
        EXPECT_EQ(e->selectedEdgeId, "e1") << text;
    }
}

TEST_F(DiagramState, UndoKeepsTheSixtyNewestAndRedoRefills) {
    for (int i = 0; i <= 60; ++i) {
        e->doc.name = QString::number(i);
        e->_pushUndo();
    }
    e->doc.name = "current";
    ASSERT_EQ(e->undoList().size(), 60);
    EXPECT_TRUE(e->undoList().first().contains(R"("name":"1")")) << "the oldest is gone";
    const QString oldest = e->undoList().first();

    e->_undoAction();
    EXPECT_EQ(e->doc.name, "60");
    EXPECT_EQ(e->undoList().size(), 59);
    e->_redoAction();
    EXPECT_EQ(e->doc.name, "current");
    EXPECT_EQ(e->undoList().size(), 60);
    EXPECT_EQ(e->undoList().first(), oldest) << "redo does not trim";

    e->_undoAction();
    ASSERT_EQ(e->redoList().size(), 1);
    e->_pushUndo();
    EXPECT_TRUE(e->redoList().isEmpty()) << "a new undo point empties redo";
}

TEST_F(DiagramState, ChangesCloseTogetherWriteOnce) {
    for (int i = 1; i <= 3; ++i) {
        e->_mutate([&] { e->doc.name = QStringLiteral("v%1").arg(i); });
        if (i < 3) e.platform->advance(200);
    }
    e.platform->advance(699);
    EXPECT_FALSE(stored(DiagramEditorScreenState::autosaveKey()));
    e.platform->advance(1);
    ASSERT_TRUE(stored(DiagramEditorScreenState::autosaveKey()));
    EXPECT_EQ(parsed(*stored(DiagramEditorScreenState::autosaveKey()))["name"], "v3");
    Preferences::instance().remove(DiagramEditorScreenState::autosaveKey());
    e.platform->advance(5000);
    EXPECT_FALSE(stored(DiagramEditorScreenState::autosaveKey())) << "one write only";
}

TEST_F(DiagramState, BlobMapIsWrittenOnlyWhenItChanged) {
    e->_mutate([&] { e->doc.nodes = {picture("p", "AAAA")}; });
    e.platform->advance(700);
    const auto autosave = stored(DiagramEditorScreenState::autosaveKey());
    ASSERT_TRUE(autosave);
    EXPECT_FALSE(autosave->contains("AAAA")) << "pictures stay out of the snapshot";
    EXPECT_EQ(stored(DiagramEditorScreenState::blobsKey()), R"({"b0":"AAAA"})");

    Preferences::instance().remove(DiagramEditorScreenState::blobsKey());
    e->_mutate([&] { e->doc.name = "renamed"; });
    e.platform->advance(700);
    EXPECT_TRUE(stored(DiagramEditorScreenState::autosaveKey())->contains("renamed"));
    EXPECT_FALSE(stored(DiagramEditorScreenState::blobsKey()));
}

TEST_F(DiagramState, StartUpLoadRaisesTheBlobCounter) {
    Preferences::instance().setString(DiagramEditorScreenState::blobsKey(), R"({"b7":"A","b3":"B","bx":"C","b12":5})");
    Preferences::instance().setString(DiagramEditorScreenState::autosaveKey(),
                                      R"({"name":"Saved","nodes":[{"id":"p","t":45,"x":0,"y":0,"w":1,"h":1,"ik":"b7"}]})");
    testawait::await(e->initState());
    EXPECT_EQ(e->blobSeq(), 8);
    EXPECT_EQ(e->blob("bx"), "C") << "loaded, though it leaves the counter alone";
    EXPECT_EQ(e->blob("b12"), std::nullopt) << "a value that is not text is skipped";
    EXPECT_EQ(e->doc.name, "Saved");
    EXPECT_EQ(e->doc.nodes[0].image, "A");
    EXPECT_EQ(e->doc.nodes[0].imageKey, "b7") << "snapshot loads keep their keys";
}

TEST_F(DiagramState, UnreadableAutosaveIsKeptBeforeTheNextWrite) {
    const QString bad[] = {"not json{", R"({"nodes":[{"id":1}]})", R"([1,2])"};
    for (const QString &text : bad) {
        Editor fresh;
        Preferences::instance().remove(DiagramEditorScreenState::autosaveKey() + "_unreadable_backup");
        Preferences::instance().setString(DiagramEditorScreenState::blobsKey(), R"({"b1":"QQ=="})");
        Preferences::instance().setString(DiagramEditorScreenState::autosaveKey(), text);
        // A change made while the load runs waits for it.
        const QFuture<void> loading = fresh->initState();
        fresh->_mutate([&] { fresh->doc.name = "first edit"; });
        fresh.platform->advance(700);
        testawait::await(loading);
        EXPECT_TRUE(fresh->doc.nodes.isEmpty()) << text.toStdString();
        EXPECT_EQ(fresh->blob("b1"), "QQ==") << text.toStdString();
        EXPECT_EQ(stored(DiagramEditorScreenState::autosaveKey() + "_unreadable_backup"), text) << text.toStdString();
        EXPECT_TRUE(stored(DiagramEditorScreenState::autosaveKey())->contains("first edit")) << text.toStdString();
    }
}

TEST_F(DiagramState, UndoBringsADeletedPictureBack) {
    e->doc.nodes = {picture("p", "AAAA"), node("n", 200, 0)};
    e->_pushUndo();
    e->_mutate([&] { e->doc.nodes.removeFirst(); });
    e->_undoAction();
    ASSERT_EQ(e->doc.nodes.size(), 2);
    EXPECT_EQ(e->doc.nodes[0].image, "AAAA");
}

TEST_F(DiagramState, DisposeWritesAPendingChange) {
    e->_mutate([&] { e->doc.name = "closing"; });
    e.platform->advance(100);
    e->dispose();
    ASSERT_TRUE(stored(DiagramEditorScreenState::autosaveKey()));
    EXPECT_TRUE(stored(DiagramEditorScreenState::autosaveKey())->contains("closing"));
}

TEST_F(DiagramState, LoadedPictureKeyThatCollidesGetsAFreshOne) {
    e->doc.nodes = {picture("p", "OLD")};
    e->_pushUndo(); // p's picture is now b0
    e->_loadJson(parsed(R"({"nodes":[{"id":"q","t":45,"x":0,"y":0,"w":1,"h":1,"im":"NEW","ik":"b0"}]})"));
    (void)e->_snapshot();
    EXPECT_NE(e->doc.nodes[0].imageKey, "b0");
    EXPECT_EQ(e->blob("b0"), "OLD");
    e->_undoAction();
    EXPECT_EQ(e->doc.nodes[0].id, "p");
    EXPECT_EQ(e->doc.nodes[0].image, "OLD");
}

TEST_F(DiagramState, PicturesAreDecodedAgainWhenTheirTextChanges) {
    e->setShown(true);
    const QString red = pngOf(2, Qt::red);
    const QString blue = pngOf(3, Qt::blue);
    e->_loadJson(parsed(QString(R"({"nodes":[%1]})").arg(json::dump(picture("p", red).toJson()))));
    e->frameDrawn();
    ASSERT_TRUE(testawait::spinUntil([&] { return e->_images.contains("p"); }, 5000));
    EXPECT_EQ(e->_images["p"].image.width(), 2);
    e->_loadJson(parsed(QString(R"({"nodes":[%1]})").arg(json::dump(picture("p", blue).toJson()))));
    e->frameDrawn();
    EXPECT_TRUE(testawait::spinUntil([&] { return e->_images["p"].image.width() == 3; }, 5000));
}

// ---- hits and taps ----

class DiagramTaps : public DiagramState {
protected:
    void SetUp() override {
        DiagramState::SetUp();
        e->pan = {0, 0};
    }
};

TEST_F(DiagramTaps, NodeHits) {
    e->doc.nodes = {node("a", 0, 0), node("b", 50, 30), node("c", 500, 500)};
    const struct {
        QPointF at;
        const char *hit; // nullptr: none
    } cases[] = {
        {{60, 40}, "b"},  // the overlap: the later node
        {{10, 10}, "a"},  {{500, 520}, "c"}, // left border line hits
        {{520, 500}, "c"},                   // top border line hits
        {{600, 520}, nullptr},               // right border line misses
        {{520, 560}, nullptr},               // bottom border line misses
    };
    for (const auto &c : cases) {
        const Node *n = e->_hitNode(c.at);
        EXPECT_EQ(n ? n->id : QString(), c.hit ? QString(c.hit) : QString()) << c.at.x() << ", " << c.at.y();
    }
}

TEST_F(DiagramTaps, ConnectorToleranceFollowsTheZoom) {
    // The route runs along y = 30 from x 100 to 300.
    e->doc.nodes = {node("a", 0, 0), node("c", 300, 0)};
    e->doc.edges = {Edge("gone", "a", "missing"), Edge("e", "a", "c")};
    const struct {
        double zoom, y;
        bool hit;
    } cases[] = {{1, 37.9, true}, {1, 38.1, false}, {2, 33.9, true}, {2, 34.1, false}, {0.5, 45.9, true}, {0.5, 46.1, false}};
    for (const auto &c : cases) {
        e->zoom = c.zoom;
        EXPECT_EQ(e->_hitEdge({200, c.y}), c.hit ? std::optional<QString>("e") : std::nullopt) << c.zoom << " " << c.y;
    }
    e->doc.edges = {Edge("gone", "a", "missing")};
    e->zoom = 1;
    EXPECT_FALSE(e->_hitEdge({50, 30})) << "a connector whose target was deleted";
}

TEST_F(DiagramTaps, TapSelectsNodeOverConnectorAndEmptyCanvasPicksTheConnector) {
    e->doc.nodes = {node("a", 0, 0), node("c", 300, 0), node("m", 180, 0, 40, 60)};
    e->doc.edges = {Edge("e", "a", "c")};
    e->selectedEdgeId = "e";
    e->_onTapUp({200, 30});
    EXPECT_EQ(e->selectedIds, QStringList{"m"});
    EXPECT_EQ(e->primaryId, "m");
    EXPECT_FALSE(e->selectedEdgeId);
    e->_onTapUp({150, 31});
    EXPECT_EQ(e->selectedEdgeId, "e");
    EXPECT_TRUE(e->selectedIds.isEmpty());
    EXPECT_FALSE(e->primaryId);
    e->_onTapUp({150, 300});
    EXPECT_FALSE(e->selectedEdgeId) << "a tap on nothing clears every selection";
    EXPECT_TRUE(e->undoList().isEmpty());
    EXPECT_FALSE(e.platform->timerPending()) << "selection is no edit";
}

TEST_F(DiagramTaps, ShiftTogglesInInsertionOrder) {
    e->doc.nodes = {node("A", 0, 0), node("B", 200, 0), node("C", 400, 0)};
    e.platform->modifiers = Qt::ShiftModifier;
    for (QPointF p : {QPointF(10, 10), QPointF(210, 10), QPointF(410, 10), QPointF(10, 10)}) e->_onTapUp(p);
    EXPECT_EQ(e->selectedIds, (QStringList{"B", "C"}));
    EXPECT_EQ(e->primaryId, "C");
    e->_onTapUp({10, 10});
    EXPECT_EQ(e->selectedIds, (QStringList{"B", "C", "A"}));
    EXPECT_EQ(e->primaryId, "A");

    e.platform->modifiers = Qt::NoModifier;
    e->_onTapUp({10, 10});
    EXPECT_EQ(e->selectedIds, QStringList{"A"});
    e.platform->modifiers = Qt::ShiftModifier;
    e->_onTapUp({10, 10});
    EXPECT_TRUE(e->selectedIds.isEmpty());
    EXPECT_FALSE(e->primaryId);
}

TEST_F(DiagramTaps, ConnectModePicksTwoDifferentEnds) {
    e->doc.nodes = {node("A", 0, 0), node("B", 200, 0)};
    e->selectedIds = {"B"};
    e->connectMode = true;
    e->_onTapUp({10, 10});
    EXPECT_EQ(e->connectSourceId, "A");
    e->_onTapUp({10, 10});
    EXPECT_FALSE(e->connectSourceId) << "the same node twice";
    EXPECT_TRUE(e->doc.edges.isEmpty());

    e->_onTapUp({10, 10});
    e->_onTapUp({150, 500});
    EXPECT_FALSE(e->connectSourceId);
    EXPECT_EQ(e->selectedIds, QStringList{"B"}) << "a tap on empty canvas keeps the node selection";

    e->_onTapUp({10, 10});
    e->_onTapUp({210, 10});
    ASSERT_EQ(e->doc.edges.size(), 1);
    EXPECT_EQ(e->doc.edges[0], Edge("e0_2", "A", "B"));
    EXPECT_EQ(e->undoList().size(), 1);
    EXPECT_TRUE(e.platform->timerPending());
    EXPECT_TRUE(e->connectMode);
    EXPECT_FALSE(e->connectSourceId);
}

} // namespace diagram_editor_screen_state_test

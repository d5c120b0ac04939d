// The commands that move a diagram in and out: the library (save, open, delete and its undo,
// new), the question before replacing, diagram files, clipboard JSON, the Mermaid and draw.io
// commands and the picture exports' file rules. Questions are answered by a script, file
// dialogs through FilePicker, files live in a temporary folder.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

#include "core/utils/json.h"
#include "platform/preferences.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"
#include "presentation/screens/diagram_editor/diagram_files.h"
#include "presentation/widgets/file_picker.h"
#include "support/test_env.h"
#include "diagram_fixture.h"

namespace diagram_files_test {

namespace {

using diagram_fixture::Editor;
using diagram_fixture::node;

// Answers every question from its queue and records what was asked.
class ScriptedDialogs : public DiagramFileDialogs {
public:
    std::deque<std::optional<QString>> names, mermaidTexts;
    std::deque<QString> discards;
    std::deque<bool> mermaidSaves;
    // Runs on the open list (deletions), then gives the choice.
    std::function<std::optional<QString>(DiagramOpenList &)> onOpen;
    std::optional<QString> clipboard;
    QStringList asked; // "name:<prefill>", "discard:<text>", "open:<names>", "mermaid:<prefill>", "show:<text>"
    struct Sticky {
        QString text, action;
        std::function<void()> run;
    };
    std::optional<Sticky> sticky;

    void askName(const QString &prefill, std::function<void(std::optional<QString>)> done) override {
        asked.append("name:" + prefill);
        done(take(names));
    }
    void askDiscard(const QString &text, std::function<void(QString)> done) override {
        asked.append("discard:" + text);
        done(discards.empty() ? QStringLiteral("cancel") : takeFront(discards));
    }
    void openList(std::shared_ptr<DiagramOpenList> list, std::function<void(std::optional<QString>)> done) override {
        asked.append("open:" + list->names().join(','));
        done(onOpen ? onOpen(*list) : std::nullopt);
    }
    void askMermaid(const QString &prefill, std::function<void(std::optional<QString>)> done) override {
        asked.append("mermaid:" + prefill);
        done(take(mermaidTexts));
    }
    void showMermaid(const QString &text, std::function<void(bool)> done) override {
        asked.append("show:" + text);
        done(mermaidSaves.empty() ? false : takeFront(mermaidSaves));
    }
    void stickySnack(const QString &text, const QString &action, std::function<void()> run) override { sticky = Sticky{text, action, run}; }
    std::optional<QString> clipboardText() override { return clipboard; }
    void setClipboard(const QString &text) override { clipboard = text; }

private:
    template <typename T> static T takeFront(std::deque<T> &q) {
        T v = q.front();
        q.pop_front();
        return v;
    }
    static std::optional<QString> take(std::deque<std::optional<QString>> &q) { return q.empty() ? std::nullopt : takeFront(q); }
};

class DiagramFilesTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        e->setShown(true); // messages reach the screen only while it is shown
        auto d = std::make_unique<ScriptedDialogs>();
        dialogs = d.get();
        files = std::make_unique<DiagramFiles>(*e.state, std::move(d));
        QObject::connect(e.state.get(), &DiagramEditorScreenState::snack, [this](const QString &t, bool error) {
            snacks.append((error ? "!" : "") + t);
        });
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            picks.append(r.title + "|" + r.options.startIn);
            if (nextPick.empty()) return std::nullopt;
            const std::optional<QString> p = nextPick.front();
            nextPick.pop_front();
            if (!p) return std::nullopt;
            return QStringList{*p};
        });
    }
    void TearDown() override { FilePicker::setRequestAnswerForTesting({}); }

    // File choices settle on a later turn of the event loop.
    void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
    void oneNode(const QString &name = QStringLiteral("Untitled")) {
        e->doc.name = name;
        e->doc.nodes = {node("a", 0, 0)};
    }
    Json library() { return *json::parse(Preferences::instance().getString(diagram::kLibraryKey).value_or("{}")); }
    QStringList libraryNames() {
        QStringList out;
        const Json lib = library();
        for (const auto &[k, v] : lib.items()) out.append(QString::fromStdString(k));
        return out;
    }
    QString path(const QString &name) { return dir.filePath(name); }
    QByteArray fileBytes(const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Editor e;
    ScriptedDialogs *dialogs = nullptr;
    std::unique_ptr<DiagramFiles> files;
    QStringList snacks;
    QStringList picks;
    std::deque<std::optional<QString>> nextPick;
    QTemporaryDir dir;
};

} // namespace

TEST_F(DiagramFilesTest, SaveAsksOnlyForAnUntitledDiagram) {
    oneNode();
    dialogs->names.push_back("  Plan A  ");
    bool saved = false;
    files->_saveAs([&](bool ok) { saved = ok; });
    EXPECT_TRUE(saved);
    EXPECT_EQ(dialogs->asked, QStringList{"name:"});
    EXPECT_EQ(e->doc.name, "Plan A");
    EXPECT_EQ(snacks.last(), "Saved: Plan A");
    EXPECT_TRUE(e.platform->timerPending()); // the autosave is scheduled
    // The second save writes without asking.
    files->_saveAs();
    EXPECT_EQ(dialogs->asked.size(), 1);
    EXPECT_EQ(libraryNames(), QStringList{"Plan A"});
    const Json stored = *json::parse(QString::fromStdString(library()["Plan A"].get<std::string>()));
    EXPECT_EQ(stored["name"], "Plan A");
    // A cancelled or blank name saves nothing.
    e->doc.name = "Untitled";
    for (const std::optional<QString> &answer : {std::optional<QString>(), std::optional<QString>("   ")}) {
        dialogs->names.push_back(answer);
        saved = true;
        files->_saveAs([&](bool ok) { saved = ok; });
        EXPECT_FALSE(saved);
    }
    EXPECT_EQ(libraryNames(), QStringList{"Plan A"});
}

TEST_F(DiagramFilesTest, ReplacedMemberKeepsItsPlace) {
    for (const char *name : {"one", "two", "three"}) {
        oneNode(name);
        files->_saveAs();
    }
    oneNode("two");
    e->doc.nodes.append(node("b", 200, 0));
    files->_saveAs();
    EXPECT_EQ(libraryNames(), (QStringList{"one", "two", "three"}));
    dialogs->onOpen = [](DiagramOpenList &) { return std::nullopt; };
    files->_openDiagram();
    EXPECT_EQ(dialogs->asked.last(), "open:one,two,three");
}

TEST_F(DiagramFilesTest, DeletionsAndTheirUndo) {
    for (const char *name : {"one", "two", "three"}) {
        oneNode(name);
        files->_saveAs();
    }
    e->doc.nodes.clear();
    dialogs->onOpen = [this](DiagramOpenList &list) {
        list.remove("two");
        EXPECT_EQ(libraryNames(), (QStringList{"one", "three"})); // written at once
        list.remove("one");
        return std::nullopt;
    };
    files->_openDiagram();
    ASSERT_TRUE(dialogs->sticky);
    EXPECT_EQ(dialogs->sticky->text, "2 diagram dihapus");
    EXPECT_EQ(dialogs->sticky->action, "Urungkan");
    dialogs->sticky->run();
    EXPECT_EQ(libraryNames(), (QStringList{"three", "two", "one"}));
    EXPECT_EQ(snacks.last(), "Dikembalikan: two, one");

    dialogs->sticky.reset();
    dialogs->onOpen = [](DiagramOpenList &list) {
        list.remove("three");
        return std::nullopt;
    };
    files->_openDiagram();
    EXPECT_EQ(dialogs->sticky->text, "Diagram \"three\" dihapus");

    dialogs->onOpen = [](DiagramOpenList &list) {
        for (const QString &n : QStringList(list.names())) list.remove(n);
        EXPECT_TRUE(list.names().isEmpty());
        return std::nullopt;
    };
    files->_openDiagram();
    EXPECT_TRUE(library().empty());
    files->_openDiagram();
    EXPECT_EQ(snacks.last(), "!No saved diagrams yet.");
}

TEST_F(DiagramFilesTest, OpenLoadsWithoutAnUndoPoint) {
    oneNode("saved");
    files->_saveAs();
    e->doc.nodes = {};
    e->doc.name = "Untitled";
    e->_pushUndo();
    dialogs->onOpen = [](DiagramOpenList &) { return std::optional<QString>("saved"); };
    files->_openDiagram();
    EXPECT_EQ(e->doc.name, "saved");
    EXPECT_EQ(e->doc.nodes.size(), 1);
    EXPECT_EQ(e->undoList().size(), 1);
    EXPECT_EQ(snacks.last(), "Opened: saved");
}

TEST_F(DiagramFilesTest, ConfirmRules) {
    // Empty canvas: no question.
    bool answer = false;
    files->_confirmDiscardCurrent([&](bool ok) { answer = ok; });
    EXPECT_TRUE(answer);
    EXPECT_TRUE(dialogs->asked.isEmpty());
    oneNode();
    EXPECT_EQ(files->discardText(), "Diagram \"Untitled\" (1 node) may not be saved. Save to library before continuing?");
    const QList<std::pair<QString, bool>> rows = {{"discard", true}, {"cancel", false}, {"dismissed", false}};
    for (const auto &[reply, want] : rows) {
        dialogs->discards.push_back(reply);
        files->_confirmDiscardCurrent([&](bool ok) { answer = ok; });
        EXPECT_EQ(answer, want) << reply.toStdString();
    }
    // Save, then a cancelled name: new, open and file open all stop.
    const Json before = e->_toJson();
    dialogs->discards = {"save", "save", "save"};
    files->_newDiagram();
    oneNode("x");
    files->_saveAs();
    oneNode();
    dialogs->onOpen = [](DiagramOpenList &) { return std::optional<QString>("x"); };
    files->_openDiagram();
    QFile f(path("d.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"name":"file","nodes":[]})");
    f.close();
    nextPick.push_back(path("d.json"));
    files->_openFromFile();
    settle();
    EXPECT_EQ(e->_toJson(), before);
    EXPECT_TRUE(e->undoList().isEmpty());
    // Asked every time, also right after a save.
    oneNode("named");
    files->_saveAs();
    dialogs->asked.clear();
    files->_confirmDiscardCurrent([](bool) {});
    EXPECT_EQ(dialogs->asked.size(), 1);
}

TEST_F(DiagramFilesTest, NewKeepsViewAndGridAndEmptiesHistory) {
    oneNode("old");
    e->doc.gridSize = 40;
    e->doc.bg = 0xFF112233;
    e->zoom = 1.5;
    e->_pushUndo();
    dialogs->discards.push_back("discard");
    files->_newDiagram();
    EXPECT_TRUE(e->doc.nodes.isEmpty());
    EXPECT_EQ(e->doc.name, "Untitled");
    EXPECT_TRUE(e->undoList().isEmpty());
    EXPECT_TRUE(e->redoList().isEmpty());
    EXPECT_TRUE(e->blobsDirty());
    EXPECT_EQ(e->doc.gridSize, 40);
    EXPECT_EQ(e->doc.bg, 0xFF112233);
    EXPECT_EQ(e->zoom, 1.5);
}

TEST_F(DiagramFilesTest, DiagramFilesBothWays) {
    oneNode();
    files->_saveToFile();
    settle();
    EXPECT_EQ(picks.last(), "Simpan file diagram|diagram.wrenfold-diagram.json");
    nextPick.push_back(path("out.json")); // written as chosen: no extension added
    files->_saveToFile();
    settle();
    EXPECT_EQ(snacks.last(), "Tersimpan: out.json");
    const Json written = *json::parse(QString::fromUtf8(fileBytes(path("out.json"))));
    EXPECT_EQ(written, e->_toJson(true));

    // Opening a file: one undo point that brings back the previous diagram.
    const Json previous = e->_toJson();
    QFile f(path("other.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"name":"Other","nodes":[],"edges":[]})");
    f.close();
    dialogs->discards.push_back("discard");
    nextPick.push_back(path("other.json"));
    files->_openFromFile();
    settle();
    EXPECT_EQ(e->doc.name, "Other");
    EXPECT_EQ(snacks.last(), "Opened: Other");
    ASSERT_EQ(e->undoList().size(), 1);
    e->_undoAction();
    EXPECT_EQ(e->_toJson(), previous);

    // A malformed document leaves the diagram as it was (one extra undo entry stays).
    QFile bad(path("bad.json"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"name":"Bad","nodes":[{"id":"x","t":"not a number"}]})");
    bad.close();
    dialogs->discards.push_back("discard");
    nextPick.push_back(path("bad.json"));
    const Json kept = e->_toJson();
    files->_openFromFile();
    settle();
    EXPECT_EQ(e->_toJson(), kept);
    EXPECT_TRUE(snacks.last().startsWith("!Failed to open: ")) << snacks.last().toStdString();
    nextPick.push_back(path("missing.json"));
    files->_openFromFile();
    settle();
    EXPECT_TRUE(snacks.last().startsWith("!Failed to open: "));
}

TEST_F(DiagramFilesTest, ClipboardJson) {
    oneNode("clip");
    files->_exportJson();
    EXPECT_EQ(snacks.last(), "JSON copied to clipboard.");
    EXPECT_EQ(*json::parse(*dialogs->clipboard), e->_toJson(true));
    const QString copied = *dialogs->clipboard;
    for (const std::optional<QString> &empty : {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  \n ")}) {
        dialogs->clipboard = empty;
        files->_importJson();
        EXPECT_EQ(snacks.last(), "!Clipboard is empty.");
    }
    dialogs->clipboard = "wrenfold-diagram-v1:{\"nodes\":[],\"edges\":[]}";
    files->_importJson();
    EXPECT_TRUE(snacks.last().startsWith("!Invalid JSON: ")) << snacks.last().toStdString();
    EXPECT_EQ(e->doc.name, "clip");
    e->doc = {};
    dialogs->clipboard = copied;
    files->_importJson();
    EXPECT_EQ(snacks.last(), "JSON imported.");
    EXPECT_EQ(e->doc.name, "clip");
    EXPECT_TRUE(e->undoList().isEmpty());
}

TEST_F(DiagramFilesTest, UnreadableLibraryIsKeptAside) {
    Preferences::instance().setString(diagram::kLibraryKey, "{not json");
    files->_openDiagram();
    EXPECT_EQ(snacks.last(), "!No saved diagrams yet.");
    EXPECT_EQ(Preferences::instance().getString("diagrams_v1_unreadable_backup"), "{not json");
    oneNode("fresh");
    files->_saveAs();
    EXPECT_EQ(libraryNames(), QStringList{"fresh"});
    EXPECT_EQ(Preferences::instance().getString("diagrams_v1_unreadable_backup"), "{not json");
    EXPECT_FALSE(Preferences::instance().contains("diagrams_v1_unreadable_backup_2"));
}

TEST_F(DiagramFilesTest, MermaidCommands) {
    // A refused question changes nothing.
    oneNode("keep");
    const Json before = e->_toJson();
    dialogs->clipboard = "flowchart LR\nA --> B";
    dialogs->mermaidTexts.push_back("flowchart LR\nA --> B");
    dialogs->discards.push_back("cancel");
    files->_importMermaid();
    EXPECT_EQ(dialogs->asked.first(), "mermaid:flowchart LR\nA --> B");
    EXPECT_EQ(e->_toJson(), before);
    EXPECT_TRUE(e->undoList().isEmpty());

    // An import: two undo entries, laid out, named "Mermaid".
    dialogs->mermaidTexts.push_back("flowchart LR\nA --> B");
    dialogs->discards.push_back("discard");
    files->_importMermaid();
    EXPECT_EQ(e->doc.name, "Mermaid");
    EXPECT_EQ(e->undoList().size(), 2);
    EXPECT_NE(e->doc.nodes[0].pos, e->doc.nodes[1].pos);
    EXPECT_EQ(snacks.last(), "Import Mermaid: 2 node, 1 arrows");
    e->_undoAction();
    EXPECT_EQ(e->doc.nodes[0].pos, e->doc.nodes[1].pos); // stacked at (0, 0) before the layout
    e->_undoAction();
    EXPECT_EQ(e->_toJson(), before);

    // One node: the layout's message, then the summary.
    e->doc.nodes.clear();
    dialogs->mermaidTexts.push_back("graph TD\nA");
    files->_importMermaid();
    EXPECT_EQ(snacks.mid(snacks.size() - 2), (QStringList{"!Auto layout needs at least 2 nodes", "Import Mermaid: 1 node, 0 arrows"}));
    EXPECT_EQ(e->doc.nodes[0].pos, QPointF(0, 0));
    // No node and a blank text.
    dialogs->mermaidTexts.push_back("flowchart TD");
    files->_importMermaid();
    EXPECT_TRUE(snacks.last().startsWith("!Tidak ada node Mermaid yang dikenali."));
    const int count = int(snacks.size());
    dialogs->mermaidTexts.push_back("  ");
    files->_importMermaid();
    EXPECT_EQ(snacks.size(), count);
}

TEST_F(DiagramFilesTest, MermaidExport) {
    dialogs->clipboard = "before";
    files->_exportMermaid();
    EXPECT_EQ(snacks.last(), "!Diagram is empty.");
    EXPECT_EQ(dialogs->clipboard, "before");
    oneNode();
    dialogs->mermaidSaves = {false};
    files->_exportMermaid();
    EXPECT_EQ(*dialogs->clipboard, diagram::_toMermaid(e->doc));
    EXPECT_TRUE(picks.isEmpty());
    const QList<std::pair<QString, QString>> rows = {{"a", "a.mmd"}, {"b.MMD", "b.MMD"}, {"c.txt", "c.txt.mmd"}};
    for (const auto &[chosen, written] : rows) {
        dialogs->mermaidSaves.push_back(true);
        nextPick.push_back(path(chosen));
        files->_exportMermaid();
        settle();
        EXPECT_EQ(picks.last(), "Simpan Mermaid|diagram.mmd");
        EXPECT_EQ(QString::fromUtf8(fileBytes(path(written))), diagram::_toMermaid(e->doc)) << written.toStdString();
        EXPECT_EQ(snacks.last(), "Mermaid disimpan");
    }
    dialogs->mermaidSaves.push_back(true);
    nextPick.push_back(path("a.mmd/x.mmd")); // below a file: cannot be written
    files->_exportMermaid();
    settle();
    EXPECT_TRUE(snacks.last().startsWith("!Gagal menyimpan Mermaid: ")) << snacks.last().toStdString();
}

TEST_F(DiagramFilesTest, DrawioCommands) {
    oneNode("Net");
    e->doc.grid = true;
    e->doc.gridSize = 24;
    const QList<std::pair<QString, QString>> rows = {{"a.XML", "a.XML"}, {"b", "b.drawio"}, {"c.Drawio", "c.Drawio"}};
    for (const auto &[chosen, written] : rows) {
        nextPick.push_back(path(chosen));
        files->_exportDrawio();
        settle();
        EXPECT_EQ(picks.last(), "Save .drawio|Net.drawio");
        EXPECT_EQ(QString::fromUtf8(fileBytes(path(written))), diagram::_toDrawioXml(e->doc)) << written.toStdString();
    }
    EXPECT_EQ(snacks.last(), ".drawio file exported — it can now be opened in the draw.io app.");

    // Import over another diagram, then undo brings back that diagram with its grid and background.
    e->doc.bg = 0xFF222222;
    e->doc.gridSize = 40;
    e->doc.grid = false;
    const Json before = e->_toJson();
    QFile f(path("in.drawio"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<mxfile><diagram><mxGraphModel grid=\"1\" gridSize=\"10\"><root><mxCell id=\"x\" vertex=\"1\"><mxGeometry/></mxCell>"
            "<mxCell id=\"y\" vertex=\"1\"><mxGeometry x=\"300\"/></mxCell><mxCell id=\"l\" edge=\"1\" source=\"x\" target=\"y\"/>"
            "</root></mxGraphModel></diagram></mxfile>");
    f.close();
    nextPick.push_back(path("in.drawio"));
    files->_importDrawio();
    settle();
    EXPECT_TRUE(dialogs->asked.isEmpty()); // no question
    EXPECT_EQ(e->doc.name, "Imported");
    EXPECT_EQ(e->doc.gridSize, 10);
    EXPECT_TRUE(e->doc.grid);
    EXPECT_FALSE(e->doc.bg);
    EXPECT_EQ(snacks.last(), "Imported from draw.io: 2 node, 1 arrows.");
    e->_undoAction();
    EXPECT_EQ(e->_toJson(), before);

    // Nothing readable, and not XML: nothing changes.
    const QList<std::pair<QByteArray, QString>> refused = {
        {"<mxfile><diagram>compressed</diagram></mxfile>", "!No shapes could be read from that file."},
        {"not xml at all", "!Failed to import .drawio: "},
    };
    for (const auto &[bytes, message] : refused) {
        QFile r(path("r.drawio"));
        ASSERT_TRUE(r.open(QIODevice::WriteOnly | QIODevice::Truncate));
        r.write(bytes);
        r.close();
        nextPick.push_back(path("r.drawio"));
        files->_importDrawio();
        settle();
        EXPECT_TRUE(snacks.last().startsWith(message)) << snacks.last().toStdString();
        EXPECT_EQ(e->_toJson(), before);
    }
}

TEST_F(DiagramFilesTest, PictureExportsFileRules) {
    struct Row {
        void (DiagramFiles::*command)();
        const char *title;
        const char *extension;
        const char *done;
    };
    const QList<Row> rows = {
        {&DiagramFiles::_exportSvg, "Simpan SVG", ".svg", "SVG diekspor"},
        {&DiagramFiles::_exportPng, "Save PNG", ".png", "PNG exported."},
        {&DiagramFiles::_exportPdf, "Save PDF", ".pdf", "PDF exported."},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.title);
        e->doc = {};
        (files.get()->*r.command)();
        EXPECT_EQ(snacks.last(), "!Diagram is empty.");
        EXPECT_TRUE(picks.isEmpty());
        oneNode();
        const QString ext = QLatin1String(r.extension);
        nextPick.push_back(std::nullopt); // cancelled: nothing written, no message
        const int before = int(snacks.size());
        (files.get()->*r.command)();
        settle();
        EXPECT_EQ(snacks.size(), before);
        EXPECT_EQ(picks.last(), QLatin1String(r.title) + "|diagram" + ext);
        nextPick.push_back(path("UP" + ext.toUpper()));
        (files.get()->*r.command)();
        settle();
        EXPECT_FALSE(fileBytes(path("UP" + ext.toUpper())).isEmpty());
        nextPick.push_back(path("plain"));
        (files.get()->*r.command)();
        settle();
        EXPECT_FALSE(fileBytes(path("plain" + ext)).isEmpty());
        EXPECT_EQ(snacks.last(), QLatin1String(r.done));
        picks.clear();
    }
}

} // namespace diagram_files_test

// The diagram editor's paste on outside clipboard text: the bytes handed to `_paste` as the
// system clipboard's text of an editor that holds a few nodes, a connector and an internal copy
// of its own. A text with the prefix that does not read must paste nothing and add no undo
// point; any paste must leave every id unique and no connector without both its nodes.
#include <QCoreApplication>
#include <QSet>
#include <QThreadPool>

#include "diagram_fuzz_support.h"
#include "fuzz_input.h"
#include "platform/preferences.h"
#include "presentation/screens/diagram_editor/diagram_commands.h"

namespace {

diagram::Node clipboardBox(const QString &id, double x) {
    diagram::Node n;
    n.id = id;
    n.pos = {x, 0};
    n.size = {100, 60};
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    diagram_fuzz::app();
    const QString text = fuzz::textOf(data, size);

    DiagramEditorScreenState state(std::make_unique<diagram_fuzz::StillPlatform>());
    DiagramCommands commands(state);
    state.doc.nodes = {clipboardBox("n0_0", 0), clipboardBox("b", 200)};
    state.doc.edges = {diagram::Edge("e1_2", "n0_0", "b")};
    commands.internalClipboard = QStringLiteral(R"({"nodes":[{"id":"q","t":0,"x":0.0,"y":0.0,"w":10.0,"h":10.0,"l":"","c":1}],"edges":[]})");
    const diagram::Document before = state.doc;

    const QString prefix = QString::fromLatin1(diagram::kClipboardPrefix);
    const bool ours = text.startsWith(prefix);
    const bool reads = ours && diagram::readClipboardPayload(text.mid(prefix.size())).has_value();
    commands._paste(text);

    if (ours && !reads) {
        fuzz::require(state.doc == before);
        fuzz::require(state.undoList().isEmpty());
    }
    if (!ours) fuzz::require(state.doc.nodes.size() == before.nodes.size() + 1); // the internal copy
    QSet<QString> ids;
    for (const diagram::Node &n : state.doc.nodes) {
        fuzz::require(!ids.contains(n.id));
        ids.insert(n.id);
    }
    for (const diagram::Edge &e : state.doc.edges) {
        fuzz::require(!ids.contains(e.id));
        ids.insert(e.id);
    }
    for (const diagram::Edge &e : state.doc.edges) fuzz::require(state._nodeById(e.from) && state._nodeById(e.to));
    // A pasted picture decodes off the UI thread: let it finish before the editor goes.
    QThreadPool::globalInstance()->waitForDone(5000);
    QCoreApplication::processEvents();
    return 0;
}

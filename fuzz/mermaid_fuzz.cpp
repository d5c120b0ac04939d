// The Mermaid import on outside text: `parseMermaid` of the bytes, then the import table and the
// auto layout into an editor. A text with no node must raise the one message; any graph must
// import with unique ids, connectors only between imported nodes, and a layout that ends.
#include <QSet>

#include "diagram_fuzz_support.h"
#include "domain/services/diagram/mermaid_diagram.h"
#include "fuzz_input.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    diagram_fuzz::app();
    const QString text = fuzz::textOf(data, size);
    MermaidGraph graph;
    try {
        graph = parseMermaid(text);
    } catch (const MermaidParseException &e) {
        fuzz::require(e.message() == MermaidParseException().message());
        return 0;
    }
    fuzz::require(!graph.nodes.isEmpty());
    DiagramEditorScreenState state(std::make_unique<diagram_fuzz::StillPlatform>());
    diagram::applyMermaidImport(state, graph);
    fuzz::require(state.doc.nodes.size() == graph.nodes.size());
    QSet<QString> ids;
    for (const diagram::Node &n : state.doc.nodes) {
        fuzz::require(!ids.contains(n.id));
        ids.insert(n.id);
    }
    for (const diagram::Edge &e : state.doc.edges) fuzz::require(ids.contains(e.from) && ids.contains(e.to));
    // What the import holds writes back as Mermaid text that reads again.
    (void)parseMermaid(diagram::_toMermaid(state.doc));
    return 0;
}

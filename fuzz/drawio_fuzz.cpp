// The draw.io import on outside bytes: `_loadDrawioXml` into a small diagram. A refused file
// (not XML, a document type, no shape) changes nothing, grid and background included; a read
// file leaves every id unique and every connector between nodes it read.
#include <QSet>

#include "core/utils/app_exception.h"
#include "diagram_fuzz_support.h"
#include "fuzz_input.h"
#include "presentation/screens/diagram_editor/diagram_exchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    diagram_fuzz::app();
    const QString text = fuzz::textOf(data, size);
    DiagramEditorScreenState state(std::make_unique<diagram_fuzz::StillPlatform>());
    diagram::Node a;
    a.id = QStringLiteral("n0_0");
    a.size = {100, 60};
    state.doc.nodes = {a};
    state.doc.bg = 0xFF101010;
    state.doc.gridSize = 32;
    const diagram::Document before = state.doc;
    diagram::DrawioRead read;
    try {
        read = diagram::_loadDrawioXml(state, text);
    } catch (const AppException &) {
        fuzz::require(state.doc == before);
        fuzz::require(state.undoList().isEmpty());
        return 0;
    }
    if (read.nodes.isEmpty()) {
        fuzz::require(state.doc == before);
        return 0;
    }
    QSet<QString> ids;
    for (const diagram::Node &n : state.doc.nodes) {
        fuzz::require(!ids.contains(n.id));
        ids.insert(n.id);
    }
    QSet<QString> edgeIds;
    for (const diagram::Edge &e : state.doc.edges) {
        fuzz::require(ids.contains(e.from) && ids.contains(e.to));
        fuzz::require(!ids.contains(e.id) && !edgeIds.contains(e.id));
        edgeIds.insert(e.id);
    }
    fuzz::require((state.doc.gridSize >= 8 && state.doc.gridSize <= 200) || state.doc.gridSize == before.gridSize);
    // What was read saves and reads back.
    (void)diagram::Document::read(state.doc.toJson());
    return 0;
}

#pragma once
// The diagram's exchange texts without widgets: the content bounds every export pages on, the
// Mermaid conversion both ways, the draw.io file both ways and the reading of the saved-diagram
// library. The commands that ask for files and show messages are DiagramFiles.
//
// Contract:
// - draw.io writing is a line writer with the file's fixed layout: one element per line,
//   attributes in a fixed order, " />" on empty elements, the four end tags on the last line.
//   Labels and the name pass `_xmlEsc`, which also writes tab and CR as character references
//   and leaves out what XML 1.0 cannot carry; ids are written as they are.
// - draw.io reading refuses a document type declaration (so no entity is ever expanded) and
//   any text that is not well-formed XML, before anything is handed back. Cells are found by
//   name at any depth, page by page; a cell whose id an earlier node or connector took gets a
//   fresh id, and connectors follow their own page's ids.
// - The library is one JSON object text under kLibraryKey, member order = order of first
//   saving. A stored text that does not read counts as empty, and is first kept under the
//   stored-list backup key, so the next save cannot erase it.
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "core/utils/json.h"
#include "domain/services/diagram/mermaid_diagram.h"
#include "presentation/screens/diagram_editor/diagram_records.h"

class DiagramEditorScreenState;

namespace diagram {

// The union of node rectangles and 2 × 2 squares around stored bend points; none without nodes.
std::optional<QRectF> _contentBounds(const Document &doc);
// The base name of files: "diagram" for "Untitled", else the name.
QString _baseName(const QString &name);

// ---- Mermaid ----
// The Mermaid shape a node is written as; none for text, technology icons and pictures.
std::optional<MermaidShape> mermaidShapeFor(Shape shape);
QString _toMermaid(const Document &doc);
// A parsed graph as new nodes and connectors with fresh ids from `newId`, all at (0, 0).
struct ImportedGraph {
    QList<Node> nodes;
    QList<Edge> edges;
};
ImportedGraph mermaidToDiagram(const MermaidGraph &graph, const std::function<QString(const QString &)> &newId);
// Parse, replace the document as "Mermaid" (one undo point), then lay it out. Throws what
// parseMermaid throws; changes nothing then.
void applyMermaidImport(DiagramEditorScreenState &state, const MermaidGraph &graph);

// ---- draw.io ----
QString _xmlEsc(const QString &text);
QString _drawioStyle(const Node &node);
QString _drawioEdgeStyle(const Edge &edge);
QString drawioArrowName(int cap);
int _capFromArrow(const QString &name);
Shape _shapeFromStyle(const QString &style);
QString _stripHtml(const QString &text);
std::optional<qint64> _hexColor(const QString &text);
QString _toDrawioXml(const Document &doc);

struct DrawioPage {
    bool found = false; // a mxGraphModel was there
    std::optional<qint64> background;
    std::optional<bool> grid;
    std::optional<double> gridSize;
};
struct DrawioRead {
    DrawioPage page;
    QList<Node> nodes;
    QList<Edge> edges; // only those whose two ends were read
};
// Throws AppException for text that is not XML or declares a document type.
DrawioRead readDrawio(const QString &text, const std::function<QString(const QString &)> &newId);
// Reads and, when a node was read, replaces the document as "Imported" with its page settings
// (one undo point). Returns the read; throws as readDrawio, changing nothing.
DrawioRead _loadDrawioXml(DiagramEditorScreenState &state, const QString &text);

// ---- the library ----
inline constexpr auto kLibraryKey = "diagrams_v1";
struct Library {
    Json members = Json::object(); // name → document text
    bool unreadable = false;       // a stored text that did not read (kept aside)
};
// Reads "diagrams_v1"; an unreadable text is kept under its backup key (once per text).
Library _readLibrary();
bool writeLibrary(const Library &library, QString *error = nullptr);

} // namespace diagram

#pragma once
// The diagram editor's commands on the selection and the document, without widgets: the
// inspector's edits, the arrange commands (align, distribute, same size, drawing order), the
// two-way toggle, the label results, select all, copy, cut, paste and duplicate, the palette's
// additions (shapes, technology icons, pictures), the templates and the context menu's entries
// and actions. The inspector, the floating bars, the palette and the menu call these; tests and
// the clipboard fuzz target call them directly.
//
// Contract:
// - Every change of the document is one undo point (`_pushUndo`) followed by one `_mutate`;
//   a command that finds nothing to act on takes no undo point.
// - Controls that act on each selected node go through `_applyToSel`; size and position act on
//   the primary node only.
// - Clipboard text is kClipboardPrefix followed by {"nodes": [...], "edges": [...]}. A payload
//   that does not decode, or whose members are not lists of objects that read as records,
//   pastes nothing and takes no undo point.
// - Pasted and duplicated copies get fresh ids (`_newId`), sit (24, 24) further right and
//   down (bend points too), keep every other field, and a connector whose ends are not both
//   among the copies is dropped. A copied picture gets a fresh blob key.
// - The system clipboard is reached only through `toClipboard` (writes, failures ignored) and
//   the text handed to `_paste`; the internal clipboard lives here as long as the editor.
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"
#include "presentation/screens/diagram_editor/diagram_records.h"
#include "presentation/screens/diagram_editor/diagram_tech_icons.h"

namespace diagram {

inline constexpr auto kClipboardPrefix = "wrenfold-diagram-v1:";
inline constexpr double kPasteOffset = 24;
inline constexpr double kTemplateGap = 140;
inline constexpr qint64 kConnectIndigo = 0xFF6366F1;

// One tile of the shape palette (and one entry of the inspector's shape switcher).
struct ShapeSpec {
    Shape shape;
    const char *icon; // Material Symbols name
    QString label;
    QString section;
};
// The 44 rows in palette order.
const QList<ShapeSpec> &shapeSpecs();
// The default size of a new node of a shape.
QSizeF defaultSize(Shape shape);

// What a drag out of the palette carries: a shape tile sets the shape, a technology tile the key.
struct PaletteDrag {
    std::optional<Shape> shape;
    std::optional<QString> iconKey;
};

// The palette's sections for a search text.
struct PaletteSection {
    QString heading; // upper case
    QList<const ShapeSpec *> rows;
};
struct PaletteView {
    QList<PaletteSection> sections;
    QList<const TechIcon *> tech; // shown under "LANGUAGES & TECH" when not empty
    bool empty() const { return sections.isEmpty() && tech.isEmpty(); }
};
PaletteView paletteView(const QString &search);
// The technology entries matching a lower-cased, trimmed query, in table order.
QList<const TechIcon *> _techMatches(const QString &query);

// A picture's node size: 220 wide at most, the height then scaled and kept to 40..500.
QSizeF imageNodeSize(QSize pixels);

// The inspector's colour sets and cap names.
const QList<qint64> &paletteColors();
const QList<qint64> &fontColorExtras();
const QList<qint64> &backgroundColors();
const QStringList &inspectorCapNames(); // "None" … "One"
// "auto" or "#RRGGBB".
QString colorTooltip(std::optional<qint64> color);

// One template: node rows (offsets from the origin) and connector rows (0-based node rows).
struct TemplateNode {
    Shape shape;
    double x, y, w, h;
    QString label;
    qint64 color;
};
struct TemplateEdge {
    int from, to;
    QString label;
    bool dashed = false;
};
struct DiagramTemplate {
    QString value;
    QList<TemplateNode> nodes;
    QList<TemplateEdge> edges;
};
const QList<DiagramTemplate> &templates();
const DiagramTemplate *templateFor(const QString &value);

// Context menu entries: a divider has an empty value.
enum class MenuTarget { node, canvas, edge };
struct MenuEntry {
    QString value;
    QString label;
    QString hint; // key hint in this platform's terms, or empty
    bool danger = false;
    bool divider() const { return value.isEmpty(); }
};
QList<MenuEntry> contextMenuEntries(MenuTarget target);

// Records of a clipboard payload (the JSON after the prefix); none when it does not read.
struct ClipboardRecords {
    QList<Node> nodes;
    QList<Edge> edges;
};
std::optional<ClipboardRecords> readClipboardPayload(const QString &payload);

} // namespace diagram

class DiagramCommands {
public:
    explicit DiagramCommands(DiagramEditorScreenState &state) : s(state) {}

    DiagramEditorScreenState &s;
    std::optional<QString> internalClipboard;
    // Writes plain text to the system clipboard; failures are ignored.
    std::function<void(const QString &)> toClipboard;

    // Selection helpers.
    QList<diagram::Node> _selNodes() const { return s._selNodes(); }
    QList<diagram::Edge> _selInnerEdges() const;
    diagram::Edge *_edgeById(const std::optional<QString> &id);
    void _selectAll();
    // What the inspector and the floating bars show, as one text: a rebuild is needed only
    // when it changed (view moves leave it as it was).
    QString shownKey() const;

    // Single-value edits, one undo point each.
    void editPrimary(const std::function<void(diagram::Node &)> &change);
    void editEdge(const std::function<void(diagram::Edge &)> &change);
    void editDocument(const std::function<void(diagram::Document &)> &change);
    void _shapeSwitch(diagram::Shape to);
    // The node style bar's dot: the font colour when the primary is a text shape, else the fill.
    void styleBarColor(qint64 color);
    // A label dialog's result; none (cancel) changes nothing, an empty text is a change.
    void setNodeLabel(const QString &nodeId, const std::optional<QString> &text);
    void setEdgeLabel(const QString &edgeId, const std::optional<QString> &text);

    // Arrange.
    void _alignSelected(const QString &mode);
    void _distributeSelected(bool horizontal);
    void _sameSize(bool width);
    QStringList _zGroup(const QString &nodeId) const;
    void _bringToFront(const QString &nodeId);
    void _sendToBack(const QString &nodeId);
    void _toggleTwoWay(const QString &edgeId);

    // Clipboard.
    void _copySelection();
    void _cutSelection();
    // `systemText` is the system clipboard's plain text, none when it could not be read.
    void _paste(const std::optional<QString> &systemText);
    void _pasteNodes(const QList<diagram::Node> &nodes, const QList<diagram::Edge> &edges);
    void _duplicateSelected();

    // The palette.
    QPointF _viewportCenterInCanvas() const;
    void _addShape(diagram::Shape shape, std::optional<QPointF> at = std::nullopt);
    void _addTechIcon(const QString &key, std::optional<QPointF> at = std::nullopt);
    // A decoded picture and its Base64 text, centred in the view.
    void addImage(const QString &base64, const QImage &picture);

    // Templates.
    void _addTemplate(const QString &value);

    // The context menu: the selection before it opens, and the chosen entry.
    struct MenuHit {
        diagram::MenuTarget target = diagram::MenuTarget::canvas;
        QString id; // the node or connector under the pointer
    };
    MenuHit menuSelect(QPointF canvasPoint);
    // Entries that need a dialog or the system clipboard are handed to `deferred`.
    void menuAction(const MenuHit &hit, const QString &value, const std::function<void(const QString &)> &deferred);

private:
    void appendAndSelect(const QList<diagram::Node> &nodes, const QList<diagram::Edge> &edges);
};

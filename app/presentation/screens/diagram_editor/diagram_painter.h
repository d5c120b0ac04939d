#pragma once
// Draws one frame of a diagram from its inputs: the grid, the connectors with their caps,
// labels and handles, the re-attach preview, the snapping guides, the shapes with their labels
// and resize handles, the side handles, the link line being drawn and the rubber band. The
// canvas paints it under the view's pan and zoom; the PNG and PDF export paints it into an
// image with no grid and no selection.
//
// Contract:
// - Holds only its inputs and keeps nothing between frames: paths and text layouts are made
//   during `paint`; `shouldRepaint` always answers true.
// - Never paints the canvas background, and leaves the render hints (antialiasing) to the
//   caller: the canvas and the export turn it on, pixel tests turn it off.
// - Paints only what the painter's clip needs: things lying wholly outside the clip rectangle
//   (or the device, when there is no clip) are skipped, with the same pixels as a full paint.
// - Colours of our own are fixed: indigo 0xFF6366F1 marks selection and interaction, amber
//   0xFFF59E0B the connect-mode source, cyan 0xFF06B6D4 the guides.
// - Labels use the application's user-interface font; technology icons the built-in Font
//   Awesome faces (AppTheme::brandIconFamily, solidIconFamily). A key the icon table lacks
//   draws no glyph, a picture not decoded yet draws the grey placeholder.
#include <QColor>
#include <QPen>
#include <QFont>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <optional>

#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"
#include "presentation/screens/diagram_editor/diagram_records.h"
#include "presentation/screens/diagram_editor/diagram_routing.h"
#include "presentation/screens/diagram_editor/diagram_tech_icons.h"

class QPainter;

namespace diagram {

inline constexpr QRgb kIndigo = 0xFF6366F1;
inline constexpr QRgb kAmber = 0xFFF59E0B;
inline constexpr QRgb kGuideCyan = 0xFF06B6D4;
inline constexpr QRgb kDefaultStroke = 0xFF334155;

// A text block laid out for drawing: wrapped within a maximum width, at most `maxLines` lines,
// a cut last line ending with "…".
class TextBlock {
public:
    TextBlock(const QString &text, const QFont &font, double maxWidth, int maxLines);
    int lineCount() const { return int(m_lines.size()); }
    // The shown text of a line, "…" included on a cut last line.
    QString lineText(int i) const;
    double lineWidth(int i) const;
    bool cut() const { return m_cut; }
    // The widest line and the sum of the line heights.
    double width() const { return m_width; }
    double height() const { return m_height; }
    // Lines placed in a box of `boxWidth` from `topLeft`, each aligned by `align` (0 left,
    // 2 right, else centred).
    void draw(QPainter &p, QPointF topLeft, double boxWidth, int align) const;

private:
    struct Line {
        QTextLine line;
        double y;
    };
    std::unique_ptr<QTextLayout> m_layout;
    std::unique_ptr<QTextLayout> m_lastCut; // the cut last line with its ellipsis
    QList<Line> m_lines;
    bool m_cut = false;
    double m_width = 0;
    double m_height = 0;
};

class DiagramPainter {
public:
    using NodeLookup = std::function<const Node *(const QString &)>;
    using Pictures = QHash<QString, DiagramEditorScreenState::DecodedPicture>;
    using Route = Routing::Route;

    // In the order the editor hands them; required ones have no default worth keeping.
    struct Inputs {
        QList<Node> nodes; // drawing order: later ones on top
        QList<Edge> edges;
        NodeLookup nodeById;
        QSet<QString> selectedNodes;
        std::optional<QString> selectedEdge;
        std::optional<QString> connectSource;
        std::optional<QString> hoverNode;
        std::optional<QString> linkFrom;
        std::optional<QPointF> linkTo;
        std::optional<QRectF> marquee;
        std::optional<QPointF> previewA;
        std::optional<QPointF> previewB;
        bool showGrid = false;
        double gridSize = 24;
        int gridStyle = 0; // 0 lines, 1 dots
        QColor gridColor = QColor::fromRgba(0x1A000000);
        bool dark = false;
        QList<Guide> guides;
        Pictures images;
    };

    explicit DiagramPainter(Inputs inputs) : in(std::move(inputs)) {}

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const DiagramPainter &) const { return true; }

    void _grid(QPainter &p, QSizeF size, const QRectF &visible) const;
    void _node(QPainter &p, const Node &node) const;
    // One connector along its route (at least two points).
    void _edge(QPainter &p, const Edge &edge, const Route &route) const;
    // A block centred on `anchor`, optionally on a background.
    static void _text(QPainter &p, const QString &text, QPointF anchor, const QColor &color, double fontSize,
                      double maxWidth = 200, bool bold = true, bool italic = false, int align = 1,
                      std::optional<QColor> bg = std::nullopt);
    // One line with its top-left corner at `topLeft`.
    static void _textLeft(QPainter &p, const QString &text, QPointF topLeft, const QColor &color, double fontSize,
                          double maxWidth = 200);
    static void _glyph(QPainter &p, const TechIcon &icon, QPointF centre, const QColor &color, double size);
    static void _cap(QPainter &p, QPointF tip, int kind, const QColor &color, double angle);
    static void _dashLine(QPainter &p, QPointF from, QPointF to, const QPen &paint);
    static void _arrow(QPainter &p, QPointF from, QPointF to, const QColor &color);
    static void _sideHandles(QPainter &p, const QRectF &box);

    // The geometry behind the drawing routines, as data.
    static QFont _labelFont(double fontSize, bool bold, bool italic);
    static int _maxLines(const QString &text) { return int(text.count(QLatin1Char('\n'))) + 1 + 2; }
    static QList<QLineF> _dashSegments(QPointF from, QPointF to);
    struct CapGeometry {
        QList<QPointF> filled; // a closed polygon
        QList<QLineF> strokes;
        std::optional<QPointF> circleCentre; // a hollow circle of `circleRadius`
        double circleRadius = 0;
    };
    static CapGeometry _capGeometry(QPointF tip, int kind, double angle);
    static QPointF _labelAnchor(const Route &route);
    // The orthogonal segment handles: one pill per straight run of at least 10.
    static QList<QRectF> _segmentPills(const Route &route);
    QColor _edgeColor(const Edge &edge) const;
    // The label's centre and maximum width for a node.
    static std::pair<QPointF, double> _labelPlace(const Node &node);
    QColor _labelColor(const Node &node) const;
    // The technology-icon glyph colour: white in dark mode below luminance 0.28.
    QColor _iconColor(const TechIcon &icon) const;

    const Inputs in;

private:
    bool selected(const Node &n) const { return in.selectedNodes.contains(n.id); }
    bool onlySelected(const Node &n) const { return in.selectedNodes.size() == 1 && selected(n); }
    QRectF nodeReach(const Node &n) const;
    QRectF edgeReach(const Edge &e, const Route &route) const;
};

} // namespace diagram

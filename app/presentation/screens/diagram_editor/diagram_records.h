#pragma once
// The diagram editor's records and their JSON text: a node (shape, box, label, colours,
// picture), a connector between two nodes, the snapping guide and the whole document. The JSON
// text is a contract: the autosave, the undo snapshots, the library, the diagram files and the
// clipboard all carry the objects written here, and read them back with the same rules.
//
// Contract:
// - Writing: the always-written keys come first in a fixed order; an optional key is written
//   only under its condition ("bd" only as false, "it" only as true, "ma" only right after
//   "m"). Coordinates, sizes, widths, opacity and font size are JSON floats (2600.0); the shape
//   index, colours, caps and alignment are JSON integers.
// - Reading is strict: a key absent or null takes its default, a value of another JSON type
//   throws AppException naming the key. An integer field takes only a JSON integer (1.0 fails),
//   a number field takes either (24 reads as 24.0). Numbers that do not fit the field (a shape
//   index outside 0..45, an integer outside int, a colour outside 64 bits, a number that is
//   not finite) fail too, so what reads always writes back as it was read.
// - Colours are 32-bit ARGB values kept in 64 bits as the text holds them; the painter draws
//   their low 32 bits.
// - `Document::read` builds a whole new document or throws: nothing half-read ever reaches the
//   open diagram.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

#include "core/utils/json.h"

namespace diagram {

// The index is the file format: never reorder, only append.
enum class Shape {
    rectangle,
    rounded,
    ellipse,
    diamond,
    text,
    parallelogram,
    actor,
    cylinder,
    cloud,
    document,
    hexagon,
    triangle,
    process,
    terminator,
    note,
    card,
    step,
    manualInput,
    star,
    callout,
    cube,
    pentagon,
    octagon,
    cross,
    internalStorage,
    arrowRight,
    umlPackage,
    umlClass,
    delay,
    merge,
    orGate,
    summingJunction,
    offPageConnector,
    component,
    lifeline,
    erTable,
    startState,
    endState,
    umlState,
    interfaceLollipop,
    bpmnEvent,
    bpmnGateway,
    server,
    firewall,
    techIcon,
    image,
};
inline constexpr int kShapeCount = 46;

// Connector end caps, as stored in "sc" and "ec".
namespace cap {
inline constexpr int none = 0;
inline constexpr int arrow = 1;     // filled arrow head
inline constexpr int openArrow = 2; // open V
inline constexpr int diamond = 3;
inline constexpr int circle = 4;
inline constexpr int crowsFoot = 5; // many
inline constexpr int erOne = 6;     // a bar across the line
} // namespace cap

inline constexpr qint64 kDefaultNodeColor = 0xFF3B82F6;

struct Node {
    QString id;
    Shape shape = Shape::rectangle;
    QPointF pos;  // top-left corner, canvas units
    QSizeF size;
    QString label;
    qint64 color = kDefaultNodeColor;
    std::optional<QString> icon;     // key of the technology-icon table
    std::optional<QString> image;    // picture bytes in standard Base64
    std::optional<QString> imageKey; // "b" + number, the key in the blob map
    std::optional<qint64> stroke;
    double strokeWidth = 1.4;
    double opacity = 1.0;
    double fontSize = 13;
    bool bold = true;
    bool italic = false;
    std::optional<qint64> fontColor;
    int align = 1; // 0 left, 2 right, anything else centred

    QRectF rect() const { return QRectF(pos, size); }
    QPointF center() const { return rect().center(); }

    Json toJson(bool inlineImage = true) const;
    static Node fromJson(const Json &j);
    bool operator==(const Node &) const = default;
};

// Everything of a connector but its id and ends: the constructor's named parameters.
//   Edge("e1", "a", "b", {.dashed = true, .endCap = cap::none})
struct EdgeStyle {
    QString label;
    QList<QPointF> points; // waypoints from source to target
    bool dashed = false;
    int startCap = cap::none;
    int endCap = cap::arrow;
    bool orthogonal = true;
    std::optional<QPointF> sourceAnchor; // fractions of the node's width and height
    std::optional<QPointF> targetAnchor;
    std::optional<double> mid; // dragged middle segment of an automatic orthogonal route
    int midAxis = 0;           // 0: mid is an x, 1: mid is a y
    bool curved = false;
    std::optional<qint64> color;
    double width = 1.6;
    bool operator==(const EdgeStyle &) const = default;
};

struct Edge : EdgeStyle {
    QString id;
    QString from;
    QString to;

    Edge() = default;
    Edge(QString id, QString from, QString to, EdgeStyle named = {})
        : EdgeStyle(std::move(named)), id(std::move(id)), from(std::move(from)), to(std::move(to)) {}

    Json toJson() const;
    static Edge fromJson(const Json &j);
    // An array of exactly two numbers is an anchor; any other value is none. Two elements of
    // which one is not a number throw.
    static std::optional<QPointF> _anchorFromJson(const Json &value);
    bool operator==(const Edge &) const = default;
};

// A snapping guide drawn while shapes are dragged.
struct Guide {
    bool vertical = false;
    double coordinate = 0;
    bool operator==(const Guide &) const = default;
};

struct Document {
    QString name = QStringLiteral("Untitled");
    QList<Node> nodes; // drawing order: later nodes lie on top
    QList<Edge> edges;
    bool grid = true;
    double gridSize = 24;
    int gridStyle = 0; // 0 lines, 1 dots
    bool snap = false;
    std::optional<qint64> bg;

    Json toJson(bool inlineImages = true) const;
    // Throws AppException at the first record that breaks the rules.
    static Document read(const Json &j);
    bool operator==(const Document &) const = default;
};

} // namespace diagram

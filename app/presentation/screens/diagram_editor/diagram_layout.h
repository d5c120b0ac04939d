#pragma once
// The arithmetic behind auto layout, snapping and the view fitting, without the editor state:
// the layering of nodes along their connectors, the placement of the layers, the snap step and
// the zoom and offset that show a set of nodes.
//
// Contract:
// - Layering walks from each root along the connectors and raises a node's layer whenever a
//   cycle-free path to it is longer than the one it has; a path never repeats a node, so cycles
//   are cut. A node's layer only grows and stays below the node count, so the walk is bounded
//   by nodes × connectors. Nodes no root reaches get layer 0.
// - Gaps: 70 between neighbours of a layer, 96 between layers. Positions are snapped with the
//   given step (halves away from zero); the cross position is carried on unsnapped.
// - Recenter and fit clamp the zoom to 0.1..2.0. Recenter adds 60 canvas units around the
//   nodes and uses 800 × 600 while the view has no size; an empty diagram recenters on the
//   400 × 300 rectangle centred at (3000, 3000). Fit leaves 40 view pixels on each side, holds
//   every waypoint (± 1 unit) and needs a view size.
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <optional>

#include "presentation/screens/diagram_editor/diagram_records.h"

namespace diagram {

struct ViewPlacement {
    double zoom = 1;
    QPointF offset;
    bool operator==(const ViewPlacement &) const = default;
};

struct Layout {
    static constexpr double kNeighbourGap = 70;
    static constexpr double kLayerGap = 96;
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 2.0;
    static constexpr double kRecenterMargin = 60;
    static constexpr double kFitMargin = 80;

    // children[i] are the indexes of node i's children, in connector order; roots in order.
    static QList<int> layers(const QList<QList<int>> &children, const QList<int> &roots);
    // Places the nodes (indexes into `nodes`) by layer; `order` lists them in node-list order.
    static void arrange(QList<Node> &nodes, const QList<int> &order, const QList<int> &layerOf, bool horizontal, double snapStep);

    static double snapStep(bool snapOn, double gridSize);
    static double snap(double v, double step);

    static ViewPlacement recenter(const QList<Node> &nodes, std::optional<QSizeF> viewSize);
    static std::optional<ViewPlacement> fit(const QList<Node> &nodes, const QList<Edge> &edges, std::optional<QSizeF> viewSize);
};

} // namespace diagram

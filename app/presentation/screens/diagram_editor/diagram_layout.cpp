#include "presentation/screens/diagram_editor/diagram_layout.h"

#include <QRectF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace diagram {
namespace {

// Plain min and max: QRectF::united skips rectangles of zero size, a node may be one.
struct Bounds {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    void add(const QRectF &r) {
        const QRectF n = r.normalized();
        left = any ? std::min(left, n.left()) : n.left();
        top = any ? std::min(top, n.top()) : n.top();
        right = any ? std::max(right, n.right()) : n.right();
        bottom = any ? std::max(bottom, n.bottom()) : n.bottom();
        any = true;
    }
    QRectF rect() const { return QRectF(QPointF(left, top), QPointF(right, bottom)); }
};

QRectF boundsOf(const QList<Node> &nodes, const QList<int> &which) {
    Bounds b;
    for (int i : which) b.add(nodes[i].rect());
    return b.rect();
}

QRectF boundsOfAll(const QList<Node> &nodes) {
    Bounds b;
    for (const Node &n : nodes) b.add(n.rect());
    return b.rect();
}

ViewPlacement placementFor(const QRectF &target, double zoom, QSizeF view) {
    // A target of no width fills to the largest zoom (0 / 0 is not a number).
    zoom = std::isnan(zoom) ? Layout::kMaxZoom : std::clamp(zoom, Layout::kMinZoom, Layout::kMaxZoom);
    const QPointF c = target.center();
    return {zoom, QPointF(view.width() / 2 - c.x() * zoom, view.height() / 2 - c.y() * zoom)};
}

} // namespace

QList<int> Layout::layers(const QList<QList<int>> &children, const QList<int> &roots) {
    const qsizetype count = children.size();
    QList<int> layer(count, -1);
    std::vector<char> onPath(size_t(count), 0);
    std::function<void(int, int)> assign = [&](int n, int depth) {
        if (onPath[size_t(n)] || layer[n] >= depth) return;
        layer[n] = depth;
        onPath[size_t(n)] = 1;
        for (int child : children[n]) assign(child, depth + 1);
        onPath[size_t(n)] = 0;
    };
    for (int root : roots) assign(root, 0);
    for (int &l : layer)
        if (l < 0) l = 0;
    return layer;
}

void Layout::arrange(QList<Node> &nodes, const QList<int> &order, const QList<int> &layerOf, bool horizontal, double snapStep) {
    std::map<int, QList<int>> groups; // only layers that hold nodes, ascending
    for (qsizetype k = 0; k < order.size(); ++k) groups[layerOf[k]].append(order[k]);
    const QRectF r = boundsOf(nodes, order);
    double mainPos = horizontal ? r.left() : r.top();
    const double crossCentre = horizontal ? r.center().y() : r.center().x();
    for (auto &[layerIndex, group] : groups) {
        std::stable_sort(group.begin(), group.end(), [&nodes, horizontal](int a, int b) {
            return horizontal ? nodes[a].center().y() < nodes[b].center().y() : nodes[a].center().x() < nodes[b].center().x();
        });
        double crossSum = 0;
        double depth = 0;
        for (int i : group) {
            const QSizeF s = nodes[i].size;
            crossSum += horizontal ? s.height() : s.width();
            depth = std::max(depth, horizontal ? s.width() : s.height());
        }
        double cross = crossCentre - (crossSum + double(group.size() - 1) * kNeighbourGap) / 2;
        for (int i : group) {
            Node &n = nodes[i];
            const double crossSize = horizontal ? n.size.height() : n.size.width();
            const double main = mainPos + (depth - (horizontal ? n.size.width() : n.size.height())) / 2;
            const double x = horizontal ? main : cross;
            const double y = horizontal ? cross : main;
            n.pos = QPointF(snap(x, snapStep), snap(y, snapStep));
            cross += crossSize + kNeighbourGap;
        }
        mainPos += depth + kLayerGap;
    }
}

double Layout::snapStep(bool snapOn, double gridSize) { return snapOn ? std::clamp(gridSize, 4.0, 200.0) : 8.0; }

// std::round takes halves away from zero: 12.5 → 13, −12.5 → −13.
double Layout::snap(double v, double step) { return std::round(v / step) * step; }

ViewPlacement Layout::recenter(const QList<Node> &nodes, std::optional<QSizeF> viewSize) {
    const QSizeF view = viewSize.value_or(QSizeF(800, 600));
    QRectF target;
    if (nodes.isEmpty())
        target = QRectF(3000 - 200, 3000 - 150, 400, 300);
    else
        target = boundsOfAll(nodes).adjusted(-kRecenterMargin, -kRecenterMargin, kRecenterMargin, kRecenterMargin);
    return placementFor(target, std::min(view.width() / target.width(), view.height() / target.height()), view);
}

std::optional<ViewPlacement> Layout::fit(const QList<Node> &nodes, const QList<Edge> &edges, std::optional<QSizeF> viewSize) {
    if (nodes.isEmpty()) return recenter(nodes, viewSize);
    if (!viewSize) return std::nullopt;
    Bounds b;
    for (const Node &n : nodes) b.add(n.rect());
    for (const Edge &e : edges)
        for (const QPointF &p : e.points) b.add(QRectF(p.x() - 1, p.y() - 1, 2, 2));
    const QRectF target = b.rect();
    const QSizeF view = *viewSize;
    return placementFor(target, std::min((view.width() - kFitMargin) / target.width(), (view.height() - kFitMargin) / target.height()),
                        view);
}

} // namespace diagram

#pragma once
// The minimap of the diagram editor: the union of all shape boxes grown by 40, scaled uniformly
// and centred into the panel, each shape as a small box in its fill colour, the area the
// editor shows as a translucent accent rectangle, and a frame. Keeps nothing between frames.
#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

#include "presentation/screens/diagram_editor/diagram_records.h"

class QPainter;

namespace diagram {

// The overview in the canvas corner: every shape as a small box, the visible area and a frame.
class MinimapPainter {
public:
    MinimapPainter(QList<Node> nodes, QPointF pan, double zoom, QSizeF viewport, QColor accent, QColor frame)
        : nodes(std::move(nodes)), pan(pan), zoom(zoom), viewport(viewport), accent(accent), frame(frame) {}

    // How diagram points land in an area of `size`; the editor maps taps back with it.
    struct Mapping {
        QRectF bounds;
        double scale = 1;
        QPointF offset;
        QPointF map(QPointF p) const { return (p - bounds.topLeft()) * scale + offset; }
        QPointF unmap(QPointF p) const { return (p - offset) / scale + bounds.topLeft(); }
        QRectF map(const QRectF &r) const { return QRectF(map(r.topLeft()), r.size() * scale); }
    };
    static std::optional<Mapping> mapping(const QList<Node> &nodes, QSizeF size);
    // The diagram rectangle the editor shows.
    QRectF visibleRect() const { return QRectF((-pan) / zoom, (QPointF(viewport.width(), viewport.height()) - pan) / zoom); }

    void paint(QPainter &p, QSizeF size) const;
    bool shouldRepaint(const MinimapPainter &) const { return true; }

    const QList<Node> nodes;
    const QPointF pan;
    const double zoom;
    const QSizeF viewport;
    const QColor accent;
    const QColor frame;
};

} // namespace diagram

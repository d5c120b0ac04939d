#include "presentation/screens/diagram_editor/minimap_painter.h"

#include <QPainter>
#include <algorithm>

namespace diagram {

std::optional<MinimapPainter::Mapping> MinimapPainter::mapping(const QList<Node> &nodes, QSizeF size) {
    if (nodes.isEmpty()) return std::nullopt;
    QRectF bounds = nodes.first().rect();
    for (const Node &n : nodes) bounds |= n.rect();
    bounds.adjust(-40, -40, 40, 40);
    Mapping m;
    m.bounds = bounds;
    m.scale = std::min(size.width() / bounds.width(), size.height() / bounds.height());
    m.offset = QPointF((size.width() - bounds.width() * m.scale) / 2, (size.height() - bounds.height() * m.scale) / 2);
    return m;
}

void MinimapPainter::paint(QPainter &p, QSizeF size) const {
    const std::optional<Mapping> m = mapping(nodes, size);
    if (!m) return;
    p.save();
    p.setPen(Qt::NoPen);
    for (const Node &n : nodes) {
        QColor c = QColor::fromRgba(QRgb(quint32(n.color & 0xFFFFFFFF)));
        c.setAlphaF(0.85f);
        p.setBrush(c);
        p.drawRoundedRect(m->map(n.rect()), 1, 1);
    }
    const QRectF view = m->map(visibleRect());
    QColor tint = accent;
    tint.setAlphaF(0.12f);
    p.setBrush(tint);
    p.drawRect(view);
    p.setPen(QPen(accent, 1.5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawRect(view);
    p.setPen(QPen(frame, 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawRect(QRectF(QPointF(0, 0), size));
    p.restore();
}

} // namespace diagram

#include "presentation/screens/query_builder/canvas_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_theme.h"

namespace {

const _TableNode *firstWithId(const QList<_TableNode> &nodes, const QString &id) {
    for (const _TableNode &n : nodes)
        if (n.id == id) return &n;
    return nullptr;
}

} // namespace

_CanvasPainter::_CanvasPainter(QList<_TableNode> nodes, QList<_JoinDef> joins, QColor grid, QColor line, QColor label,
                               std::function<QString(const QString &)> aliasFor)
    : m_nodes(std::move(nodes)), m_joins(std::move(joins)), m_grid(grid), m_line(line), m_label(label),
      m_aliasFor(std::move(aliasFor)) {}

QFont _CanvasPainter::labelFont() {
    QFont f = AppTheme::monospaceFont(9);
    f.setPointSizeF(9);
    return f;
}

QRectF _CanvasPainter::labelBox(const QString &text, const QPointF &centre) {
    const QFontMetricsF fm(labelFont());
    const QSizeF size(fm.horizontalAdvance(text) + 8, fm.height() + 4);
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

QList<_CanvasCurve> _CanvasPainter::curves() const {
    QList<_CanvasCurve> out;
    for (const _JoinDef &j : m_joins) {
        const _TableNode *left = firstWithId(m_nodes, j.leftId);
        const _TableNode *right = firstWithId(m_nodes, j.rightId);
        if (!left || !right) continue;
        _CanvasCurve c;
        // A left node lying right of its partner leaves from its left edge, so the curve never
        // crosses the node it starts from; equal centres count as left-to-right.
        if (left->pos.x() + kNodeWidth / 2 > right->pos.x() + kNodeWidth / 2) {
            c.start = QPointF(left->pos.x(), left->pos.y() + kAnchorDown);
            c.end = QPointF(right->pos.x() + kNodeWidth, right->pos.y() + kAnchorDown);
        } else {
            c.start = QPointF(left->pos.x() + kNodeWidth, left->pos.y() + kAnchorDown);
            c.end = QPointF(right->pos.x(), right->pos.y() + kAnchorDown);
        }
        const qreal m = (c.start.x() + c.end.x()) / 2;
        c.control1 = QPointF(m, c.start.y());
        c.control2 = QPointF(m, c.end.y());
        c.label = m_aliasFor(j.leftId) + u'.' + j.leftCol + QStringLiteral(" = ") + m_aliasFor(j.rightId) + u'.' + j.rightCol;
        c.labelBox = labelBox(c.label, QPointF(m, (c.start.y() + c.end.y()) / 2 - 8));
        out << c;
    }
    return out;
}

void _CanvasPainter::paint(QPainter &p, const QSizeF &size) const {
    p.save();
    p.setPen(QPen(m_grid, 1));
    for (int x = 0; x < size.width(); x += kGridStep) p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    for (int y = 0; y < size.height(); y += kGridStep) p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(labelFont());
    for (const _CanvasCurve &c : curves()) {
        QPainterPath path(c.start);
        path.cubicTo(c.control1, c.control2, c.end);
        p.setPen(QPen(m_line, 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
        p.setPen(Qt::NoPen);
        p.setBrush(m_line);
        p.drawEllipse(c.start, 3, 3);
        p.drawEllipse(c.end, 3, 3);
        p.setBrush(QColor(0, 0, 0, int(255 * 0.8)));
        p.drawRoundedRect(c.labelBox, 4, 4);
        p.setPen(m_label);
        p.drawText(c.labelBox, Qt::AlignCenter, c.label);
    }
    p.restore();
}

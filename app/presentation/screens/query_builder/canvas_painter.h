#pragma once
// What the builder's canvas draws under its nodes: the background grid and one labelled curve
// per join between two nodes on the canvas. The geometry is a pure step (`curves`) so it can be
// checked without pixels; `paint` only strokes what it gives.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

#include "presentation/screens/query_builder/query_builder_screen_state.h"

class QPainter;

struct _CanvasCurve {
    QPointF start;
    QPointF control1;
    QPointF control2;
    QPointF end;
    QString label;   // "a.id = b.user_id"
    QRectF labelBox; // the dark box behind the label, centred on the label
};

class _CanvasPainter {
public:
    static constexpr qreal kNodeWidth = 210;
    static constexpr qreal kAnchorDown = 20; // where a curve meets a node, below its top edge
    static constexpr int kGridStep = 28;

    _CanvasPainter(QList<_TableNode> nodes, QList<_JoinDef> joins, QColor grid, QColor line, QColor label,
                   std::function<QString(const QString &)> aliasFor);

    // One curve per join whose two nodes are both on the canvas, in join order.
    QList<_CanvasCurve> curves() const;
    // The label's font and the box behind a label text centred at `centre`.
    static QFont labelFont();
    static QRectF labelBox(const QString &text, const QPointF &centre);

    void paint(QPainter &painter, const QSizeF &size) const;
    // The canvas is drawn again on every change, so every new painter repaints.
    bool shouldRepaint(const _CanvasPainter &) const { return true; }

private:
    QList<_TableNode> m_nodes;
    QList<_JoinDef> m_joins;
    QColor m_grid;
    QColor m_line;
    QColor m_label;
    std::function<QString(const QString &)> m_aliasFor;
};

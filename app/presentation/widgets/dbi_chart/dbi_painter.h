#pragma once
// The chart painter of the BI chart library: one _ChartSpec drawn on a canvas of its own.
//
// - Every figure is in logical units of the canvas (origin top left, y down); the plot areas
//   are fixed margins, not proportions. Font sizes are logical pixels.
// - Each routine is split in two: the `_paint…` routines lay out, appending to a DbiScene the
//   marks and texts with their exact geometry in drawing order, and one drawing step (`draw`)
//   replays any scene on a QPainter. Tests read the geometry from the scene, not from pixels.
// - Degenerate input draws less, never fails: a canvas of 4 units or less, a plot area with
//   no room, no categories or series, a zero total, no points, a heat map without a value.
// - The canvas is a widget of its own, so repainting a chart repaints nothing around it.
#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>
#include <variant>

#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"

class QPainter;

struct DbiScene {
    struct Line {
        QLineF line;
        QColor color;
        qreal width = 1;
    };
    // A rectangle with its corners rounded by `radius` (bars, heat and tree cells).
    struct Box {
        QRectF rect;
        qreal radius = 0;
        QColor color;
    };
    // A filled and/or stroked path (areas, lines, pie sectors); an invalid colour is left out.
    struct Shape {
        QPainterPath path;
        QColor fill;
        QColor stroke;
        qreal strokeWidth = 0;
    };
    struct Dot {
        QPointF centre;
        qreal radius = 0;
        QColor color;
    };
    // One line of text at an anchor. Not rotated: the anchor's x is the left edge, the right
    // edge or the centre by the alignment, its y the top of the text. Rotated: turned by
    // -45 degrees about the anchor, the end of the text at the anchor, centred vertically.
    struct Text {
        QString text;
        QPointF anchor;
        Qt::Alignment align = Qt::AlignLeft;
        QColor color;
        qreal fontSize = 9;
        qreal maxWidth = 80;
        bool rotate = false;
    };
    using Item = std::variant<Line, Box, Shape, Dot, Text>;
    QList<Item> items;

    template <typename T> QList<T> all() const {
        QList<T> out;
        for (const Item &item : items)
            if (const T *t = std::get_if<T>(&item)) out << *t;
        return out;
    }
};

// One tree-map cell before its 1-unit inset.
struct DbiTreeCell {
    int index = 0;
    QRectF rect;
};

struct DbiPainterInput {
    std::shared_ptr<const _ChartSpec> spec;
    bool showValues = false;
    DbiChartColors colors;
};

class _DbiPainter : public QWidget {
    Q_OBJECT

public:
    explicit _DbiPainter(DbiPainterInput input, QWidget *parent = nullptr);

    // Repaints only when shouldRepaint says so.
    void setInput(DbiPainterInput input);
    const DbiPainterInput &input() const { return m_input; }
    // False for the identical spec object, the same flag and an equal text colour.
    static bool shouldRepaint(const DbiPainterInput &now, const DbiPainterInput &previous);

    // The layout of the whole canvas, and its drawing.
    static DbiScene layout(const DbiPainterInput &input, const QSizeF &size);
    static void paint(QPainter &painter, const DbiPainterInput &input, const QSizeF &size);
    static void draw(QPainter &painter, const DbiScene &scene);

    // The layout step of each kind, appending to the scene.
    static void _paintAxis(DbiScene &scene, const DbiPainterInput &input, const QSizeF &size);
    static void _paintPie(DbiScene &scene, const DbiPainterInput &input, const QSizeF &size);
    static void _paintScatter(DbiScene &scene, const DbiPainterInput &input, const QSizeF &size);
    static void _paintHeatmap(DbiScene &scene, const DbiPainterInput &input, const QSizeF &size);
    static void _paintTreemap(DbiScene &scene, const DbiPainterInput &input, const QSizeF &size);
    // The squarified layout of `order` (indices, largest value first) in `rect`.
    static QList<DbiTreeCell> _squarify(const QList<double> &values, const QList<int> &order, const QRectF &rect);
    static double _worstRatio(const QList<double> &row, double sum, double side, double thickness);
    static void _drawTreeCell(DbiScene &scene, const DbiPainterInput &input, const DbiTreeCell &cell);
    // The text routine every text of the canvas goes through.
    static void _text(QPainter &painter, const DbiScene::Text &text);
    // The canvas face at a pixel size.
    static QFont canvasFont(qreal pixelSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DbiPainterInput m_input;
};

#include "presentation/widgets/dbi_chart/dbi_painter.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/theme/app_theme.h"

namespace dbi_painter_local {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

using Values = QList<std::optional<double>>;

DbiScene::Text text(const DbiPainterInput &in, QString s, QPointF at, Qt::Alignment align, qreal maxWidth) {
    DbiScene::Text t;
    t.text = std::move(s);
    t.anchor = at;
    t.align = align;
    t.color = in.colors.text;
    t.maxWidth = maxWidth;
    return t;
}

QPainterPath roundedRect(const QRectF &r, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

// The value range of an axis chart, 0 always inside, never empty.
struct AxisRange {
    double bottom = 0;
    double top = 0;
};

AxisRange axisRange(const _ChartSpec &spec) {
    AxisRange r;
    if (spec.mode == _PaintMode::stackedBars) {
        for (qsizetype i = 0; i < spec.categories.size(); ++i) {
            double pos = 0, neg = 0;
            for (const _Series &s : spec.series) {
                const double v = s.values.value(i).value_or(0);
                (v > 0 ? pos : neg) += v;
            }
            r.top = std::max(r.top, pos);
            r.bottom = std::min(r.bottom, neg);
        }
    } else {
        for (const _Series &s : spec.series)
            for (const auto &v : s.values)
                if (v) {
                    r.top = std::max(r.top, *v);
                    r.bottom = std::min(r.bottom, *v);
                }
    }
    if (r.top == r.bottom) r.top = r.bottom + 1;
    return r;
}

struct AxisFrame {
    qreal plotWidth = 0;
    qreal plotHeight = 0;
    qreal slot = 0;
    qreal baseline = 0;
    AxisRange range;
    double yFor(double v) const { return plotHeight * (1 - (v - range.bottom) / (range.top - range.bottom)) + 14; }
};

void _paintBars(DbiScene &scene, const DbiPainterInput &in, const AxisFrame &f, bool stacked, bool valueLabels) {
    const _ChartSpec &spec = *in.spec;
    const qsizetype n = spec.series.size();
    for (qsizetype i = 0; i < spec.categories.size(); ++i) {
        const qreal slotLeft = 52 + i * f.slot;
        if (stacked) {
            const qreal width = 0.6 * f.slot, left = slotLeft + (f.slot - width) / 2;
            double pos = 0, neg = 0;
            for (qsizetype j = 0; j < n; ++j) {
                const double v = spec.series[j].values.value(i).value_or(0);
                if (v == 0) continue;
                double &end = v > 0 ? pos : neg;
                const double from = end;
                end += v;
                const qreal y1 = f.yFor(from), y2 = f.yFor(end);
                scene.items << DbiScene::Box{QRectF(left, std::min(y1, y2), width, std::fabs(y2 - y1)), 2,
                                             dbiPaletteColor(int(j))};
            }
            continue;
        }
        const qreal sub = 0.7 * f.slot / qreal(n);
        for (qsizetype j = 0; j < n; ++j) {
            const auto v = spec.series[j].values.value(i);
            if (!v) continue;
            const qreal left = slotLeft + 0.15 * f.slot + j * sub, y = f.yFor(*v);
            scene.items << DbiScene::Box{QRectF(left, std::min(y, f.baseline), 0.86 * sub, std::fabs(f.baseline - y)),
                                         2, dbiPaletteColor(int(j))};
            if (valueLabels && n == 1)
                scene.items << text(in, dbiFormatNumber(*v), QPointF(left + 0.43 * sub, y - 12), Qt::AlignHCenter,
                                    f.slot);
        }
    }
}

void _paintLines(DbiScene &scene, const DbiPainterInput &in, const AxisFrame &f, bool area) {
    const _ChartSpec &spec = *in.spec;
    for (qsizetype j = 0; j < spec.series.size(); ++j) {
        QList<QPointF> points;
        for (qsizetype i = 0; i < spec.categories.size(); ++i)
            if (const auto v = spec.series[j].values.value(i))
                points << QPointF(52 + i * f.slot + f.slot / 2, f.yFor(*v));
        if (points.isEmpty()) continue;
        const QColor colour = dbiPaletteColor(int(j));
        QPainterPath path(points.first());
        for (qsizetype k = 1; k < points.size(); ++k) path.lineTo(points[k]);
        if (area) {
            QPainterPath fill = path;
            fill.lineTo(points.last().x(), f.baseline);
            fill.lineTo(points.first().x(), f.baseline);
            fill.closeSubpath();
            scene.items << DbiScene::Shape{fill, AppTheme::withAlpha(colour, 0.18), QColor(), 0};
        }
        scene.items << DbiScene::Shape{path, QColor(), colour, 2.2};
        for (const QPointF &p : points) scene.items << DbiScene::Dot{p, 3, colour};
    }
}

} // namespace dbi_painter_local
using namespace dbi_painter_local;

_DbiPainter::_DbiPainter(DbiPainterInput input, QWidget *parent) : QWidget(parent), m_input(std::move(input)) {
    setObjectName(QStringLiteral("dbiChartCanvas"));
    setAttribute(Qt::WA_NoSystemBackground);
    setMinimumSize(40, 40);
}

bool _DbiPainter::shouldRepaint(const DbiPainterInput &now, const DbiPainterInput &previous) {
    return !(now.spec == previous.spec && now.showValues == previous.showValues &&
             now.colors.text == previous.colors.text);
}

void _DbiPainter::setInput(DbiPainterInput input) {
    const bool repaint = shouldRepaint(input, m_input);
    m_input = std::move(input);
    if (repaint) update();
}

void _DbiPainter::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paint(p, m_input, size());
}

QFont _DbiPainter::canvasFont(qreal pixelSize) {
    QFont f(AppTheme::bodyFamily());
    f.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    return f;
}

DbiScene _DbiPainter::layout(const DbiPainterInput &input, const QSizeF &size) {
    DbiScene scene;
    if (!input.spec || size.width() <= 4 || size.height() <= 4) return scene;
    switch (input.spec->mode) {
    case _PaintMode::bars:
    case _PaintMode::stackedBars:
    case _PaintMode::groupedBars:
    case _PaintMode::line:
    case _PaintMode::area: _paintAxis(scene, input, size); break;
    case _PaintMode::pie: _paintPie(scene, input, size); break;
    case _PaintMode::scatter: _paintScatter(scene, input, size); break;
    case _PaintMode::heatmap: _paintHeatmap(scene, input, size); break;
    case _PaintMode::treemap: _paintTreemap(scene, input, size); break;
    }
    return scene;
}

void _DbiPainter::paint(QPainter &painter, const DbiPainterInput &input, const QSizeF &size) {
    draw(painter, layout(input, size));
}

void _DbiPainter::draw(QPainter &p, const DbiScene &scene) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (const DbiScene::Item &item : scene.items) {
        if (const auto *line = std::get_if<DbiScene::Line>(&item)) {
            p.setPen(QPen(line->color, line->width));
            p.drawLine(line->line);
        } else if (const auto *box = std::get_if<DbiScene::Box>(&item)) {
            p.setPen(Qt::NoPen);
            p.setBrush(box->color);
            if (box->radius > 0)
                p.drawRoundedRect(box->rect, box->radius, box->radius);
            else
                p.drawRect(box->rect);
        } else if (const auto *shape = std::get_if<DbiScene::Shape>(&item)) {
            if (shape->fill.isValid()) p.fillPath(shape->path, shape->fill);
            if (shape->stroke.isValid()) {
                QPen pen(shape->stroke, shape->strokeWidth);
                pen.setJoinStyle(Qt::RoundJoin);
                p.strokePath(shape->path, pen);
            }
        } else if (const auto *dot = std::get_if<DbiScene::Dot>(&item)) {
            p.setPen(Qt::NoPen);
            p.setBrush(dot->color);
            p.drawEllipse(dot->centre, dot->radius, dot->radius);
        } else if (const auto *t = std::get_if<DbiScene::Text>(&item)) {
            _text(p, *t);
        }
    }
    p.restore();
}

void _DbiPainter::_text(QPainter &p, const DbiScene::Text &t) {
    // A chart may carry thousands of labels at two or three sizes: one font and metrics each.
    struct Face {
        QFont font;
        QFontMetricsF metrics;
    };
    static thread_local QHash<int, Face> faces;
    const int px = std::max(1, int(std::lround(t.fontSize)));
    auto it = faces.find(px);
    if (it == faces.end()) {
        const QFont font = canvasFont(px);
        it = faces.insert(px, Face{font, QFontMetricsF(font)});
    }
    const QFontMetricsF &fm = it->metrics;
    const QString shown = fm.elidedText(t.text, Qt::ElideRight, std::max<qreal>(0, t.maxWidth));
    if (shown.isEmpty()) return;
    const qreal w = fm.horizontalAdvance(shown), h = fm.height();
    p.setFont(it->font);
    p.setPen(t.color);
    if (t.rotate) {
        const QTransform before = p.worldTransform();
        p.translate(t.anchor);
        p.rotate(-45);
        p.drawText(QPointF(-w, -h / 2 + fm.ascent()), shown);
        p.setWorldTransform(before);
        return;
    }
    qreal left = t.anchor.x();
    if (t.align & Qt::AlignRight)
        left -= w;
    else if (t.align & Qt::AlignHCenter)
        left -= w / 2;
    p.drawText(QPointF(left, t.anchor.y() + fm.ascent()), shown);
}

void _DbiPainter::_paintAxis(DbiScene &scene, const DbiPainterInput &in, const QSizeF &size) {
    const _ChartSpec &spec = *in.spec;
    AxisFrame f;
    f.plotWidth = size.width() - 14 - 52;
    f.plotHeight = size.height() - 44 - 14;
    if (f.plotWidth <= 0 || f.plotHeight <= 0 || spec.categories.isEmpty() || spec.series.isEmpty()) return;
    f.range = axisRange(spec);
    for (int i = 0; i <= 4; ++i) {
        const double v = f.range.bottom + i * (f.range.top - f.range.bottom) / 4;
        const qreal y = f.yFor(v);
        scene.items << DbiScene::Line{QLineF(52, y, 52 + f.plotWidth, y), in.colors.grid, 1};
        scene.items << text(in, dbiFormatNumber(v), QPointF(46, y - 5), Qt::AlignRight, 44);
    }
    f.baseline = f.yFor(0);
    scene.items << DbiScene::Line{QLineF(52, 14, 52, 14 + f.plotHeight), in.colors.axis, 1.2};
    scene.items << DbiScene::Line{QLineF(52, f.baseline, 52 + f.plotWidth, f.baseline), in.colors.axis, 1.2};
    const qsizetype n = spec.categories.size();
    f.slot = f.plotWidth / qreal(n);
    const bool rotate = n > 6 || f.slot < 46;
    for (qsizetype i = 0; i < n; ++i) {
        DbiScene::Text label = text(in, spec.categories[i], QPointF(52 + i * f.slot + f.slot / 2, 14 + f.plotHeight + 6),
                                    Qt::AlignHCenter, rotate ? 70 : f.slot - 2);
        label.rotate = rotate;
        scene.items << label;
    }
    switch (spec.mode) {
    case _PaintMode::line:
    case _PaintMode::area: _paintLines(scene, in, f, spec.mode == _PaintMode::area); break;
    default: _paintBars(scene, in, f, spec.mode == _PaintMode::stackedBars, in.showValues && n <= 12); break;
    }
}

void _DbiPainter::_paintPie(DbiScene &scene, const DbiPainterInput &in, const QSizeF &size) {
    const _ChartSpec &spec = *in.spec;
    double total = 0;
    for (double v : spec.values) total += v;
    if (total <= 0) return;
    const qreal r = std::min(size.width(), size.height()) / 2 - 26;
    if (r <= 0) return;
    const QPointF c(size.width() / 2, size.height() / 2);
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    double turned = 0; // degrees clockwise from the top
    QList<DbiScene::Text> labels;
    for (qsizetype i = 0; i < spec.values.size(); ++i) {
        const double sweep = spec.values[i] / total * 360;
        QPainterPath sector(c);
        // Qt's angles run anticlockwise from three o'clock: the top is 90, clockwise is negative.
        sector.arcTo(circle, 90 - turned, -sweep);
        sector.closeSubpath();
        scene.items << DbiScene::Shape{sector, dbiPaletteColor(int(i)), QColor(), 0};
        if (in.showValues && sweep * kPi / 180 > 0.25) {
            const double middle = (turned + sweep / 2 - 90) * kPi / 180;
            const QPointF at(c.x() + 0.62 * r * std::cos(middle), c.y() + 0.62 * r * std::sin(middle) - 5);
            DbiScene::Text t = text(in, QString::number(spec.values[i] / total * 100, 'f', 0) + u'%', at,
                                    Qt::AlignHCenter, 80);
            t.color = Qt::white;
            t.fontSize = 11;
            labels << t;
        }
        turned += sweep;
    }
    // Labels over every slice, so a later slice never covers an earlier label.
    for (const DbiScene::Text &t : labels) scene.items << t;
}

void _DbiPainter::_paintScatter(DbiScene &scene, const DbiPainterInput &in, const QSizeF &size) {
    const _ChartSpec &spec = *in.spec;
    const qreal pw = size.width() - 14 - 52, ph = size.height() - 34 - 14;
    if (pw <= 0 || ph <= 0 || spec.points.isEmpty()) return;
    double xb = spec.points.first().x, xt = xb, yb = spec.points.first().y, yt = yb;
    for (const _ScatterPt &pt : spec.points) {
        xb = std::min(xb, pt.x), xt = std::max(xt, pt.x);
        yb = std::min(yb, pt.y), yt = std::max(yt, pt.y);
    }
    if (xt == xb) xt = xb + 1;
    if (yt == yb) yt = yb + 1;
    for (int i = 0; i <= 4; ++i) {
        const qreal y = 14 + i * ph / 4;
        scene.items << DbiScene::Line{QLineF(52, y, 52 + pw, y), in.colors.grid, 1};
        scene.items << text(in, dbiFormatNumber(yt - i * (yt - yb) / 4), QPointF(46, y - 5), Qt::AlignRight, 44);
    }
    scene.items << DbiScene::Line{QLineF(52, 14, 52, 14 + ph), in.colors.axis, 1.2};
    scene.items << DbiScene::Line{QLineF(52, 14 + ph, 52 + pw, 14 + ph), in.colors.axis, 1.2};
    for (const _ScatterPt &pt : spec.points)
        scene.items << DbiScene::Dot{QPointF(52 + (pt.x - xb) * pw / (xt - xb), 14 + (1 - (pt.y - yb) / (yt - yb)) * ph),
                                     4, AppTheme::withAlpha(dbiPaletteColor(pt.group), 0.8)};
    scene.items << text(in, spec.title, QPointF(52 + pw / 2, size.height() - 14), Qt::AlignHCenter, pw);
}

void _DbiPainter::_paintHeatmap(DbiScene &scene, const DbiPainterInput &in, const QSizeF &size) {
    const _ChartSpec &spec = *in.spec;
    const qsizetype cols = spec.heatColumns.size(), rows = spec.heatRows.size();
    if (cols == 0 || rows == 0) return;
    const qreal pw = size.width() - 8 - 70, ph = size.height() - 46 - 8;
    if (pw <= 0 || ph <= 0) return;
    std::optional<double> bottom, top;
    for (const Values &row : spec.heatGrid)
        for (const auto &v : row)
            if (v) {
                bottom = std::min(bottom.value_or(*v), *v);
                top = std::max(top.value_or(*v), *v);
            }
    if (!bottom) return;
    if (*top == *bottom) top = *bottom + 1;
    const qreal cw = pw / qreal(cols), ch = ph / qreal(rows);
    for (qsizetype i = 0; i < rows; ++i)
        for (qsizetype j = 0; j < cols; ++j) {
            const QRectF cell(70 + j * cw, 8 + i * ch, cw - 1.5, ch - 1.5);
            const auto v = spec.heatGrid.value(i).value(j);
            if (!v) {
                scene.items << DbiScene::Box{cell, 0, in.colors.grid};
                continue;
            }
            const double t = (*v - *bottom) / (*top - *bottom);
            scene.items << DbiScene::Box{cell, 0, AppTheme::withAlpha(dbiPaletteColor(0), t * 0.8 + 0.15)};
            if (in.showValues && cw > 34 && ch > 20) {
                DbiScene::Text label = text(in, dbiFormatNumber(*v), QPointF(cell.x() + cw / 2, 8 + i * ch + ch / 2 - 5),
                                            Qt::AlignHCenter, cw);
                if (t > 0.55) label.color = Qt::white;
                scene.items << label;
            }
        }
    for (qsizetype i = 0; i < rows; ++i)
        scene.items << text(in, spec.heatRows[i], QPointF(64, 8 + i * ch + ch / 2 - 5), Qt::AlignRight, 62);
    const bool rotate = cols > 6 || cw < 46;
    for (qsizetype j = 0; j < cols; ++j) {
        DbiScene::Text label = text(in, spec.heatColumns[j], QPointF(70 + j * cw + cw / 2, 8 + ph + 6),
                                    Qt::AlignHCenter, rotate ? 60 : cw);
        label.rotate = rotate;
        scene.items << label;
    }
}

double _DbiPainter::_worstRatio(const QList<double> &row, double sum, double side, double thickness) {
    if (row.isEmpty() || sum <= 0 || thickness <= 0) return kInfinity;
    double worst = -1;
    for (double v : row) {
        const double length = v * side / sum;
        if (length <= 0) continue;
        worst = std::max(worst, std::max(thickness / length, length / thickness));
    }
    return worst < 0 ? kInfinity : worst;
}

QList<DbiTreeCell> _DbiPainter::_squarify(const QList<double> &values, const QList<int> &order, const QRectF &rect) {
    QList<DbiTreeCell> cells;
    double total = 0;
    for (int i : order) total += values[i];
    QRectF r = rect;
    qsizetype next = 0;
    while (next < order.size() && r.width() > 1 && r.height() > 1 && total > 0) {
        const bool wide = r.width() >= r.height();
        const double side = wide ? r.height() : r.width();
        const double across = wide ? r.width() : r.height();
        const auto thickness = [&](double s) { return across * s / total; };
        QList<double> row{values[order[next]]};
        double rowSum = row.first();
        double best = _worstRatio(row, rowSum, side, thickness(rowSum));
        qsizetype end = next + 1;
        for (; end < order.size(); ++end) {
            const double v = values[order[end]];
            QList<double> candidate = row;
            candidate << v;
            const double ratio = _worstRatio(candidate, rowSum + v, side, thickness(rowSum + v));
            if (ratio > best) break;
            row = candidate;
            rowSum += v;
            best = ratio;
        }
        const double c = thickness(rowSum);
        double along = 0;
        for (qsizetype k = next; k < end; ++k) {
            const double length = rowSum > 0 ? side * values[order[k]] / rowSum : 0;
            const QRectF cell = wide ? QRectF(r.left(), r.top() + along, c, length)
                                     : QRectF(r.left() + along, r.top(), length, c);
            cells << DbiTreeCell{order[k], cell};
            along += length;
        }
        if (wide)
            r.setLeft(r.left() + c);
        else
            r.setTop(r.top() + c);
        total -= rowSum;
        next = end;
    }
    return cells;
}

void _DbiPainter::_drawTreeCell(DbiScene &scene, const DbiPainterInput &in, const DbiTreeCell &cell) {
    const QRectF r = cell.rect.adjusted(1, 1, -1, -1);
    if (r.width() <= 0 || r.height() <= 0) return;
    scene.items << DbiScene::Box{r, 3, dbiPaletteColor(cell.index)};
    if (!in.showValues || r.width() <= 40 || r.height() <= 24) return;
    DbiScene::Text label = text(in, in.spec->labels.value(cell.index), r.topLeft() + QPointF(6, 6), Qt::AlignLeft,
                                r.width() - 10);
    label.color = Qt::white;
    label.fontSize = 10;
    DbiScene::Text value = label;
    value.text = dbiFormatNumber(in.spec->values.value(cell.index));
    value.anchor = r.topLeft() + QPointF(6, 20);
    value.color = AppTheme::withAlpha(Qt::white, 0.85);
    scene.items << label << value;
}

void _DbiPainter::_paintTreemap(DbiScene &scene, const DbiPainterInput &in, const QSizeF &size) {
    const QList<double> &values = in.spec->values;
    double total = 0;
    for (double v : values) total += v;
    if (total <= 0) return;
    QList<int> order(values.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return values[a] > values[b]; });
    for (const DbiTreeCell &cell : _squarify(values, order, QRectF(QPointF(0, 0), size)))
        _drawTreeCell(scene, in, cell);
}

#include "presentation/screens/space_lens/space_lens_charts.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/theme/app_theme.h"
#include "domain/services/cleaner/cleaner.h"
#include "presentation/widgets/kit/label.h"

namespace LensLayout {

namespace {
constexpr double kLensInf = std::numeric_limits<double>::infinity();
constexpr double kLensTwoPi = 2 * std::numbers::pi;
} // namespace

double _worst(const QList<double> &row, double sum, double side) {
    double largest = 0;
    double smallest = kLensInf;
    for (double a : row) {
        largest = std::max(largest, a);
        smallest = std::min(smallest, a);
    }
    const double sum2 = sum * sum;
    if (sum > 0 && sum2 != 0 && smallest != 0) {
        const double side2 = side * side;
        return std::max(side2 * largest / sum2, sum2 / (side2 * smallest));
    }
    return kLensInf;
}

QRectF _layoutRow(const QList<double> &areas, qsizetype start, qsizetype end, const QRectF &rect, QList<QRectF> &out,
                  double sum) {
    if (sum <= 0) return rect;
    if (rect.width() > rect.height()) {
        const double thickness = std::clamp(sum / rect.height(), 0.0, rect.width());
        double y = rect.top();
        for (qsizetype i = start; i < end; ++i) {
            const double h = areas[i] / sum * rect.height();
            out[i] = QRectF(rect.left(), y, thickness, h);
            y += h;
        }
        return QRectF(rect.left() + thickness, rect.top(), rect.width() - thickness, rect.height());
    }
    const double thickness = std::clamp(sum / rect.width(), 0.0, rect.height());
    double x = rect.left();
    for (qsizetype i = start; i < end; ++i) {
        const double w = areas[i] / sum * rect.width();
        out[i] = QRectF(x, rect.top(), w, thickness);
        x += w;
    }
    return QRectF(rect.left(), rect.top() + thickness, rect.width(), rect.height() - thickness);
}

QList<QRectF> _squarify(const QList<double> &areas, const QRectF &rect) {
    QList<QRectF> out(areas.size());
    QRectF free = rect;
    qsizetype i = 0;
    while (i < areas.size()) {
        if (free.width() <= 0 || free.height() <= 0) break;
        const double side = std::min(free.width(), free.height());
        double best = kLensInf;
        double sum = 0;
        qsizetype end = i;
        QList<double> row;
        while (end < areas.size()) {
            row.append(areas[end]);
            const double ratio = _worst(row, sum + areas[end], side);
            if (end > i && ratio > best) break;
            best = ratio;
            sum += areas[end];
            ++end;
        }
        free = _layoutRow(areas, i, end, free, out, sum);
        i = end;
    }
    return out;
}

QList<Tile> treemapTiles(const QList<LensEntryPtr> &entries, const QSizeF &size) {
    QList<Tile> tiles;
    if (size.width() < 2 || size.height() < 2 || entries.isEmpty()) return tiles;
    double sum = 0;
    for (const LensEntryPtr &e : entries) sum += double(e->size);
    if (sum <= 0) return tiles;
    const double whole = size.width() * size.height();
    QList<double> areas;
    areas.reserve(entries.size());
    for (const LensEntryPtr &e : entries) areas.append(double(e->size) / sum * whole);
    const QList<QRectF> rects = _squarify(areas, QRectF(QPointF(0, 0), size));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QRectF &r = rects[i];
        if (r.width() < 2 || r.height() < 2) continue;
        const bool label = r.width() > 52 && r.height() > 26;
        tiles.append({entries[i], r, label, label && r.height() > 42});
    }
    return tiles;
}

QList<_Slice> slicesOf(const QList<LensEntryPtr> &entries, qint64 total) {
    double reference = 0;
    if (total > 0) {
        reference = double(total);
    } else {
        for (const LensEntryPtr &e : entries) reference += double(e->size);
    }
    reference = std::max(reference, 1.0);
    QList<_Slice> slices;
    double angle = -std::numbers::pi / 2;
    for (const LensEntryPtr &e : entries) {
        if (e->size <= 0) continue;
        const double sweep = double(e->size) / reference * kLensTwoPi;
        slices.append({e, angle, sweep});
        angle += sweep;
    }
    return slices;
}

DonutGeometry donutGeometry(const QSizeF &size) {
    DonutGeometry g;
    const double side = std::min(size.width(), size.height());
    g.square = QRectF((size.width() - side) / 2, (size.height() - side) / 2, side, side);
    g.center = g.square.center();
    g.outer = side / 2 - 6;
    g.inner = 0.58 * g.outer;
    return g;
}

LensEntryPtr donutHit(const QList<_Slice> &slices, const DonutGeometry &g, const QPointF &point) {
    const QPointF d = point - g.center;
    const double distance = std::hypot(d.x(), d.y());
    if (distance < g.inner || distance > g.outer + 10) return nullptr;
    double angle = std::fmod(std::atan2(d.y(), d.x()) + std::numbers::pi / 2, kLensTwoPi);
    if (angle < 0) angle += kLensTwoPi;
    if (angle >= kLensTwoPi) angle = 0;
    double running = 0;
    for (const _Slice &s : slices) {
        if (angle >= running && angle < running + s.sweep) return s.entry;
        running += s.sweep;
    }
    return nullptr;
}

} // namespace LensLayout

namespace {

// Up to `maxLines` lines of `text` lensWrapped into `width`, the last cut with an ellipsis.
QStringList lensWrapped(const QString &text, const QFont &font, double width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            lines << QFontMetricsF(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QColor lensFaded(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

} // namespace

// ---- treemap --------------------------------------------------------------------------------

_Treemap::_Treemap(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spaceLensTreemap"));
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void _Treemap::setEntries(QList<LensEntryPtr> entries) {
    m_entries = std::move(entries);
    update();
}

void _Treemap::setHighlighted(LensEntryPtr entry) {
    m_highlighted = std::move(entry);
    update();
}

LensEntryPtr _Treemap::entryAt(const QPointF &point) const {
    for (const LensLayout::Tile &t : tiles())
        if (t.rect.contains(point)) return t.entry;
    return nullptr;
}

void _Treemap::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont nameFont = Kit::bodyFont(11, QFont::Bold);
    QFont sizeFont = Kit::bodyFont(10);
    sizeFont.setPointSizeF(9.5 * 72.0 / logicalDpiY());
    for (const LensLayout::Tile &t : tiles()) {
        const bool lit = t.entry == m_highlighted;
        const QRectF tile = t.rect.adjusted(1.5, 1.5, -1.5, -1.5);
        QPainterPath path;
        path.addRoundedRect(tile, 4, 4);
        p.fillPath(path, lensFaded(t.entry->color, lit ? 0.98 : 0.78));
        if (lit) p.strokePath(path, QPen(Qt::white, 2));
        if (!t.label) continue;
        const QRectF text = tile.adjusted(5, 5, -5, -5);
        p.setPen(Qt::white);
        p.setFont(nameFont);
        const QFontMetricsF nm(nameFont);
        p.drawText(QPointF(text.left(), text.top() + nm.ascent()), nm.elidedText(t.entry->name, Qt::ElideRight, text.width()));
        if (!t.sizeLine) continue;
        p.setPen(lensFaded(Qt::white, 0.70));
        p.setFont(sizeFont);
        const QFontMetricsF sm(sizeFont);
        p.drawText(QPointF(text.left(), text.top() + nm.height() + sm.ascent()), humanSize(t.entry->size));
    }
}

void _Treemap::mouseMoveEvent(QMouseEvent *event) {
    LensEntryPtr under = entryAt(event->position());
    if (under && under != m_hovered && onHover) onHover(under);
    m_hovered = std::move(under);
}

void _Treemap::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    if (LensEntryPtr e = entryAt(event->position()); e && onTap) onTap(e);
}

void _Treemap::leaveEvent(QEvent *) {
    m_hovered.reset();
    if (onHover) onHover(nullptr);
}

// ---- donut ----------------------------------------------------------------------------------

_DonutChart::_DonutChart(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("spaceLensDonut"));
    setMouseTracking(true);
}

void _DonutChart::set(QList<LensEntryPtr> entries, qint64 total, LensEntryPtr highlighted, const QString &title,
                      const QString &totalLabel) {
    m_entries = std::move(entries);
    m_total = total;
    m_highlighted = std::move(highlighted);
    m_title = title;
    m_totalLabel = totalLabel;
    update();
}

QString _DonutChart::centreTitle() const { return m_highlighted ? m_highlighted->name : m_title; }
QString _DonutChart::centreSize() const { return m_highlighted ? humanSize(m_highlighted->size) : m_totalLabel; }

void _DonutChart::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    const LensLayout::DonutGeometry g = geometryNow();
    if (g.outer <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double thickness = g.outer - g.inner;
    const double mid = (g.outer + g.inner) / 2;
    const QRectF circle(g.center.x() - mid, g.center.y() - mid, 2 * mid, 2 * mid);
    p.setPen(QPen(c.surfaceContainerHighest, thickness, Qt::SolidLine, Qt::FlatCap));
    p.drawEllipse(circle);
    constexpr double kDeg16 = 180.0 / std::numbers::pi * 16;
    for (const LensLayout::_Slice &s : _slices()) {
        const bool lit = s.entry == m_highlighted;
        const double start = s.start + LensLayout::kArcInset;
        const double sweep = std::clamp(s.sweep - 2 * LensLayout::kArcInset, 0.0001, 2 * std::numbers::pi);
        p.setPen(QPen(lit ? s.entry->color : lensFaded(s.entry->color, 0.88), thickness + (lit ? 8 : 0), Qt::SolidLine,
                      Qt::FlatCap));
        // Qt counts angles counter-clockwise in sixteenths of a degree; ours run clockwise.
        p.drawArc(circle, int(std::lround(-start * kDeg16)), int(std::lround(-sweep * kDeg16)));
    }

    const double side = g.square.width();
    const QRectF inside = g.square.adjusted(0.24 * side, 0.24 * side, -0.24 * side, -0.24 * side);
    if (inside.width() <= 0) return;
    const QFont titleFont = Kit::bodyFont(13, QFont::Bold);
    const QFont sizeFont = Kit::bodyFont(15, QFont::ExtraBold);
    const QStringList lines = lensWrapped(centreTitle(), titleFont, inside.width(), 2);
    const QFontMetricsF tm(titleFont), sm(sizeFont);
    const double height = lines.size() * tm.height() + 4 + sm.height();
    double y = inside.center().y() - height / 2;
    p.setFont(titleFont);
    p.setPen(c.onSurface);
    for (const QString &line : lines) {
        p.drawText(QRectF(inside.left(), y, inside.width(), tm.height()), Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += tm.height();
    }
    y += 4;
    p.setFont(sizeFont);
    p.setPen(c.primary);
    p.drawText(QRectF(inside.left(), y, inside.width(), sm.height()), Qt::AlignHCenter | Qt::AlignVCenter, centreSize());
}

void _DonutChart::mouseMoveEvent(QMouseEvent *event) {
    if (onHover) onHover(hitTest(event->position()));
}

void _DonutChart::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    if (LensEntryPtr e = hitTest(event->position()); e && onTap) onTap(e);
}

void _DonutChart::leaveEvent(QEvent *) {
    if (onHover) onHover(nullptr);
}

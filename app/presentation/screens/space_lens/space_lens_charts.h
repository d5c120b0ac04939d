#pragma once
// The disk-usage explorer's two charts, painted with QPainter: a squarified treemap and a donut
// of slices with the folder (or the pointed-at entry) named in its middle. The layout rules are
// pure functions apart from the painting, so they are tested on their own; the widgets only
// place, paint and map the pointer. Neither chart holds state of its own: the screen passes
// the entries, the highlighted entry (compared by identity, the same shared row object) and the
// callbacks, and every change repaints.
#include <QList>
#include <QRectF>
#include <QWidget>
#include <functional>

#include "presentation/screens/space_lens/space_lens_index.h"

namespace LensLayout {

// The worst aspect ratio of a row of areas laid along `side`; infinity for a zero sum.
double _worst(const QList<double> &row, double sum, double side);
// Places areas [start, end) as one column (rectangle wider than high) or strip; returns the
// rectangle still free. A sum of 0 places nothing.
QRectF _layoutRow(const QList<double> &areas, qsizetype start, qsizetype end, const QRectF &rect, QList<QRectF> &out,
                  double sum);
// One rectangle per area; areas it cannot place keep an empty rectangle.
QList<QRectF> _squarify(const QList<double> &areas, const QRectF &rect);

// A drawn treemap tile: the entry, its rectangle (before the 1.5 inset) and what it shows.
struct Tile {
    LensEntryPtr entry;
    QRectF rect;
    bool label = false;    // more than 52 wide and more than 26 high
    bool sizeLine = false; // a label, and more than 42 high
};
// The tiles of a treemap of that size; tiles under 2 × 2 are left out.
QList<Tile> treemapTiles(const QList<LensEntryPtr> &entries, const QSizeF &size);

struct _Slice {
    LensEntryPtr entry;
    double start = 0; // radians, clockwise from the positive x axis
    double sweep = 0;
};
QList<_Slice> slicesOf(const QList<LensEntryPtr> &entries, qint64 total);

// The donut's square inside a widget of that size (centred), its centre and radii.
struct DonutGeometry {
    QRectF square;
    QPointF center;
    double outer = 0, inner = 0;
};
DonutGeometry donutGeometry(const QSizeF &size);
// The entry whose slice holds the point, from the inner radius to the outer radius + 10.
LensEntryPtr donutHit(const QList<_Slice> &slices, const DonutGeometry &g, const QPointF &point);

inline constexpr double kArcInset = 0.006;

} // namespace LensLayout

using LensCallback = std::function<void(const LensEntryPtr &entry)>;

class _Treemap : public QWidget {
    Q_OBJECT
public:
    explicit _Treemap(QWidget *parent = nullptr);
    void setEntries(QList<LensEntryPtr> entries);
    void setHighlighted(LensEntryPtr entry);
    LensCallback onTap;
    LensCallback onHover; // null when the pointer leaves the treemap

    QList<LensLayout::Tile> tiles() const { return LensLayout::treemapTiles(m_entries, size()); }
    LensEntryPtr entryAt(const QPointF &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<LensEntryPtr> m_entries;
    LensEntryPtr m_highlighted;
    LensEntryPtr m_hovered;
};

class _DonutChart : public QWidget {
    Q_OBJECT
public:
    explicit _DonutChart(QWidget *parent = nullptr);
    void set(QList<LensEntryPtr> entries, qint64 total, LensEntryPtr highlighted, const QString &title,
             const QString &totalLabel);
    LensCallback onTap;
    LensCallback onHover;

    QList<LensLayout::_Slice> _slices() const { return LensLayout::slicesOf(m_entries, m_total); }
    LensLayout::DonutGeometry geometryNow() const { return LensLayout::donutGeometry(size()); }
    LensEntryPtr hitTest(const QPointF &point) const { return LensLayout::donutHit(_slices(), geometryNow(), point); }
    // The two centre texts as drawn now.
    QString centreTitle() const;
    QString centreSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QList<LensEntryPtr> m_entries;
    qint64 m_total = 0;
    LensEntryPtr m_highlighted;
    QString m_title, m_totalLabel;
};

#pragma once
// The report panel's three charts and the colours that carry meaning in it. Each chart is split
// into a geometry function (buckets, rectangles, points, angles: plain data the tests read) and a
// painter that only draws that geometry. A painter is built anew for every panel build;
// ChartView keeps the last drawing until shouldRepaint or a new size asks for another.
//
// Geometry: a chart draws into W x H with the origin top left, y downwards; angles in radians,
// clockwise from the positive x axis.
#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>
#include <memory>

#include "domain/services/load_tester/run_report.h"

namespace LoadTesterChartColors {
inline const QColor kAmber = QColor::fromRgba(0xFFF59E0B);
inline const QColor kRedirectBlue = QColor::fromRgba(0xFF3B82F6);
// By exact, case-sensitive method text; any other text is grey.
QColor methodColor(const QString &method);
// The class colour of a status code: 0 and 500+ `error`, 1..299 green, 3xx blue, 4xx amber.
QColor statusColor(int code, const QColor &error);
// 0 green, above 0 up to 5 amber, above 5 `error`.
QColor errorRateColor(double pct, const QColor &error);
// From a (t = 0) to b (t = 1), every channel alpha included.
QColor blend(const QColor &a, const QColor &b, double t);
} // namespace LoadTesterChartColors

struct HistogramGeometry {
    QList<int> counts;  // per bucket; empty for no latencies
    QList<QRectF> bars; // one per bucket, empty ones 0 high
    QList<QColor> colors;
};
// Clipped at the 99th percentile: larger latencies count in the last bucket.
HistogramGeometry histogramGeometry(const QList<int> &latencies, const QSizeF &size, const QColor &bar, int buckets = 24);

struct TimelineGeometry {
    QList<int> counts;
    QList<double> means; // unrounded, 0 for an empty bucket
    QList<QRectF> bars;  // non-empty buckets only
    QList<int> barBuckets;
    QList<QPointF> line; // one point per non-empty bucket, bridging empty ones
};
TimelineGeometry timelineGeometry(const QList<loadtest::TimePoint> &points, qint64 durationMs, const QSizeF &size, int buckets = 40);

struct GaugeGeometry {
    QRectF arc;
    double start = 0, trackSweep = 0, valueSweep = 0;
    QColor valueColor;
};
GaugeGeometry gaugeGeometry(double pct, const QSizeF &size, const QColor &low, const QColor &high);

class ChartPainter {
public:
    virtual ~ChartPainter() = default;
    virtual void paint(QPainter &painter, const QSizeF &size) const = 0;
    // Against the drawing shown before (the same kind of chart).
    virtual bool shouldRepaint(const ChartPainter &old) const = 0;
};

class HistogramPainter : public ChartPainter {
public:
    HistogramPainter(QList<int> latencies, QColor bar, QColor axis, int buckets = 24)
        : m_latencies(std::move(latencies)), m_bar(bar), m_axis(axis), m_buckets(buckets) {}
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const ChartPainter &old) const override;

private:
    QList<int> m_latencies;
    QColor m_bar, m_axis;
    int m_buckets;
};

class TimelinePainter : public ChartPainter {
public:
    TimelinePainter(QList<loadtest::TimePoint> points, qint64 durationMs, QColor bar, QColor line, QColor axis, int buckets = 40)
        : m_points(std::move(points)), m_durationMs(durationMs), m_bar(bar), m_line(line), m_axis(axis), m_buckets(buckets) {}
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const ChartPainter &old) const override;

private:
    QList<loadtest::TimePoint> m_points;
    qint64 m_durationMs;
    QColor m_bar, m_line, m_axis;
    int m_buckets;
};

class ErrorGaugePainter : public ChartPainter {
public:
    ErrorGaugePainter(double pct, QColor track, QColor low, QColor high) : m_pct(pct), m_track(track), m_low(low), m_high(high) {}
    void paint(QPainter &painter, const QSizeF &size) const override;
    bool shouldRepaint(const ChartPainter &old) const override;

private:
    double m_pct;
    QColor m_track, m_low, m_high;
};

// A widget showing one chart, drawn again only when its painter or its size asks for it.
class ChartView : public QWidget {
public:
    explicit ChartView(QWidget *parent = nullptr) : QWidget(parent) {}
    void setPainter(std::unique_ptr<ChartPainter> painter);
    int drawings() const { return m_drawings; }
    QImage image() const { return m_cache; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<ChartPainter> m_painter;
    QImage m_cache;
    bool m_stale = true;
    int m_drawings = 0;
};

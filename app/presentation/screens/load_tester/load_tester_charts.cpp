#include "presentation/screens/load_tester/load_tester_charts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "domain/services/load_tester/load_test_rules.h"

namespace LoadTesterChartColors {

QColor methodColor(const QString &method) {
    if (method == QLatin1String("GET")) return QColor::fromRgba(0xFF0CBB52);
    if (method == QLatin1String("POST")) return QColor::fromRgba(0xFFFFA41C);
    if (method == QLatin1String("PUT")) return QColor::fromRgba(0xFF1098F7);
    if (method == QLatin1String("PATCH")) return QColor::fromRgba(0xFF8B5CF6);
    if (method == QLatin1String("DELETE")) return QColor::fromRgba(0xFFFF4747);
    return QColor::fromRgba(0xFF6B7785);
}

QColor statusColor(int code, const QColor &error) {
    if (code <= 0 || code >= 500) return error;
    if (code < 300) return QColor::fromRgba(0xFF10B981);
    if (code < 400) return kRedirectBlue;
    return kAmber;
}

QColor errorRateColor(double pct, const QColor &error) {
    if (pct > 5) return error;
    if (pct > 0) return kAmber;
    return QColor::fromRgba(0xFF10B981);
}

QColor blend(const QColor &a, const QColor &b, double t) {
    const auto mix = [t](double x, double y) { return x + (y - x) * t; };
    QColor c;
    c.setRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())), float(mix(a.blueF(), b.blueF())),
              float(mix(a.alphaF(), b.alphaF())));
    return c;
}

} // namespace LoadTesterChartColors

namespace {

QColor chartAlpha(QColor c, double opacity) {
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

void drawChartBaseLine(QPainter &p, const QSizeF &size, const QColor &axis) {
    p.setPen(QPen(axis, 1));
    p.drawLine(QPointF(0, size.height()), QPointF(size.width(), size.height()));
}

// Top corners rounded at 2, bottom corners square.
QPainterPath topRoundedBar(const QRectF &r) {
    QPainterPath path;
    const double rad = std::min({2.0, r.width() / 2, r.height()});
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + rad);
    path.quadTo(r.left(), r.top(), r.left() + rad, r.top());
    path.lineTo(r.right() - rad, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + rad);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

} // namespace

HistogramGeometry histogramGeometry(const QList<int> &latencies, const QSizeF &size, const QColor &bar, int buckets) {
    HistogramGeometry g;
    if (latencies.isEmpty() || buckets <= 0) return g;
    QList<int> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const int hi = std::max(1, loadtest::percentileOf(sorted, 99));
    const int lo = sorted.first();
    const double range = std::max(1, hi - lo);
    g.counts = QList<int>(buckets, 0);
    for (const int v : latencies) {
        const int b = std::clamp(int(std::floor((v - lo) * double(buckets) / range)), 0, buckets - 1);
        ++g.counts[b];
    }
    const int m = *std::max_element(g.counts.begin(), g.counts.end());
    if (m == 0) return g;
    const double W = size.width(), H = size.height();
    const double bw = (W - 2.0 * (buckets - 1)) / buckets;
    const QColor faint = chartAlpha(bar, 0.55);
    for (int i = 0; i < buckets; ++i) {
        const double h = double(g.counts[i]) / m * (H - 4);
        g.bars << QRectF(i * (bw + 2), H - h, bw, h);
        g.colors << LoadTesterChartColors::blend(faint, bar, buckets > 1 ? double(i) / (buckets - 1) : 1.0);
    }
    return g;
}

TimelineGeometry timelineGeometry(const QList<loadtest::TimePoint> &points, qint64 durationMs, const QSizeF &size, int buckets) {
    TimelineGeometry g;
    if (points.isEmpty() || durationMs <= 0 || buckets <= 0) return g;
    g.counts = QList<int>(buckets, 0);
    QList<double> sums(buckets, 0.0);
    for (const auto &pt : points) {
        const qint64 raw = qint64(std::floor(double(pt.elapsedMs) * buckets / double(durationMs)));
        const int b = int(std::clamp<qint64>(raw, 0, buckets - 1));
        ++g.counts[b];
        sums[b] += pt.latencyMs;
    }
    g.means = QList<double>(buckets, 0.0);
    int m = 0;
    qint64 a = 0;
    for (int i = 0; i < buckets; ++i) {
        if (g.counts[i] == 0) continue;
        g.means[i] = sums[i] / g.counts[i];
        m = std::max(m, g.counts[i]);
        a = std::max(a, loadtest::roundHalfAway(g.means[i]));
    }
    a = std::max<qint64>(a, 1);
    const double W = size.width(), H = size.height();
    const double bw = (W - 1.5 * (buckets - 1)) / buckets;
    const double s = bw + 1.5;
    for (int i = 0; i < buckets; ++i) {
        if (g.counts[i] == 0) continue;
        const double h = double(g.counts[i]) / m * (H - 4);
        g.bars << QRectF(i * s, H - h, bw, h);
        g.barBuckets << i;
        g.line << QPointF(i * s + bw / 2, H - g.means[i] / double(a) * (H - 4));
    }
    return g;
}

GaugeGeometry gaugeGeometry(double pct, const QSizeF &size, const QColor &low, const QColor &high) {
    GaugeGeometry g;
    const QPointF c(size.width() / 2, size.height() / 2);
    const double side = std::min(size.width(), size.height());
    const double edge = (side / 2 - 6) * 2;
    g.arc = QRectF(c.x() - edge / 2, c.y() - edge / 2, edge, edge);
    g.start = 3 * std::numbers::pi / 4;
    g.trackSweep = 3 * std::numbers::pi / 2;
    const double p = std::isnan(pct) ? 0.0 : pct;
    g.valueSweep = std::clamp(p / 100, 0.0, 1.0) * g.trackSweep;
    g.valueColor = LoadTesterChartColors::blend(low, high, std::clamp(p / 15, 0.0, 1.0));
    return g;
}

void HistogramPainter::paint(QPainter &p, const QSizeF &size) const {
    drawChartBaseLine(p, size, m_axis);
    const HistogramGeometry g = histogramGeometry(m_latencies, size, m_bar, m_buckets);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < g.bars.size(); ++i) {
        if (g.bars[i].height() <= 0) continue;
        p.setBrush(g.colors[i]);
        p.drawPath(topRoundedBar(g.bars[i]));
    }
}

bool HistogramPainter::shouldRepaint(const ChartPainter &old) const {
    const auto *o = dynamic_cast<const HistogramPainter *>(&old);
    return !o || o->m_latencies.size() != m_latencies.size();
}

void TimelinePainter::paint(QPainter &p, const QSizeF &size) const {
    drawChartBaseLine(p, size, m_axis);
    const TimelineGeometry g = timelineGeometry(m_points, m_durationMs, size, m_buckets);
    p.setPen(Qt::NoPen);
    p.setBrush(chartAlpha(m_bar, 0.5));
    for (const QRectF &r : g.bars) p.drawRect(r);
    if (g.line.isEmpty()) return;
    QPainterPath path(g.line.first());
    for (int i = 1; i < g.line.size(); ++i) path.lineTo(g.line[i]);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(m_line, 1.6));
    p.drawPath(path);
}

bool TimelinePainter::shouldRepaint(const ChartPainter &old) const {
    const auto *o = dynamic_cast<const TimelinePainter *>(&old);
    return !o || o->m_points.size() != m_points.size() || o->m_durationMs != m_durationMs;
}

void ErrorGaugePainter::paint(QPainter &p, const QSizeF &size) const {
    const GaugeGeometry g = gaugeGeometry(m_pct, size, m_low, m_high);
    // QPainter's angles run counter-clockwise in 1/16 degree.
    const auto sixteenths = [](double radians) { return int(std::lround(-radians * 180 / std::numbers::pi * 16)); };
    QPen pen(m_track, 8, Qt::SolidLine, Qt::RoundCap);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen);
    p.drawArc(g.arc, sixteenths(g.start), sixteenths(g.trackSweep));
    if (g.valueSweep <= 0) return;
    pen.setColor(g.valueColor);
    p.setPen(pen);
    p.drawArc(g.arc, sixteenths(g.start), sixteenths(g.valueSweep));
}

bool ErrorGaugePainter::shouldRepaint(const ChartPainter &old) const {
    const auto *o = dynamic_cast<const ErrorGaugePainter *>(&old);
    // NaN never equals itself, so it always draws again.
    return !o || !(o->m_pct == m_pct);
}

void ChartView::setPainter(std::unique_ptr<ChartPainter> painter) {
    if (!painter) return;
    if (!m_painter || painter->shouldRepaint(*m_painter)) m_stale = true;
    m_painter = std::move(painter);
    if (m_stale) update();
}

void ChartView::paintEvent(QPaintEvent *) {
    if (!m_painter) return;
    const qreal dpr = devicePixelRatioF();
    const QSize px = (QSizeF(size()) * dpr).toSize();
    if (m_stale || m_cache.size() != px) {
        m_cache = QImage(px, QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(Qt::transparent);
        QPainter ip(&m_cache);
        ip.setRenderHint(QPainter::Antialiasing);
        m_painter->paint(ip, QSizeF(size()));
        m_stale = false;
        ++m_drawings;
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_cache);
}

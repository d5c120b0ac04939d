// The report charts' geometry as data, the colour rules and a few painted pixels.
#include <QImage>
#include <QPainter>
#include <cmath>
#include <numeric>
#include <gtest/gtest.h>
#include <numbers>

#include "presentation/screens/load_tester/load_tester_charts.h"

namespace load_tester_charts_test {

using namespace LoadTesterChartColors;
using loadtest::TimePoint;

namespace {
const QSizeF kSize(300, 90);
const QColor kBar = QColor::fromRgba(0xFFEF4444);
const QColor kError = QColor::fromRgba(0xFFB00020);
const QColor kGreen = QColor::fromRgba(0xFF10B981);

double heightOf(const HistogramGeometry &g, int i) { return g.bars[i].height(); }
} // namespace

TEST(LoadTesterChartsTest, HistogramBuckets) {
    const auto equal = histogramGeometry(QList<int>(10, 120), kSize, kBar);
    ASSERT_EQ(equal.counts.size(), 24);
    EXPECT_EQ(equal.counts[0], 10);
    EXPECT_DOUBLE_EQ(heightOf(equal, 0), 90 - 4);
    for (int i = 1; i < 24; ++i) EXPECT_EQ(heightOf(equal, i), 0) << i;

    // 99 latencies from 10 to 1000 ms and one outlier: the scale ends at p99, the outlier lands last.
    QList<int> spread;
    for (int i = 0; i < 99; ++i) spread << 10 + i * 10;
    spread << 60000;
    const auto clipped = histogramGeometry(spread, kSize, kBar);
    EXPECT_EQ(clipped.counts[23], 6); // 950 to 990 (p99 = 990) and the outlier
    EXPECT_EQ(std::accumulate(clipped.counts.begin(), clipped.counts.end(), 0), 100);
    EXPECT_GT(clipped.counts[0], 1);

    // Bars of width (W - 46) / 24 two pixels apart; colours from 55 % to full opacity.
    const double bw = (300 - 46) / 24.0;
    EXPECT_DOUBLE_EQ(clipped.bars[1].left(), bw + 2);
    EXPECT_DOUBLE_EQ(clipped.bars[23].right(), 300);
    EXPECT_NEAR(clipped.colors[0].alphaF(), 0.55, 0.01);
    EXPECT_NEAR(clipped.colors[23].alphaF(), 1.0, 0.01);

    EXPECT_TRUE(histogramGeometry({}, kSize, kBar).bars.isEmpty());
}

TEST(LoadTesterChartsTest, TimelineBucketsAndLine) {
    // Elapsed at or past the run length goes into the last bucket.
    const auto last = timelineGeometry({{1000, 5}, {1500, 5}}, 1000, kSize);
    EXPECT_EQ(last.counts[39], 2);

    // Buckets 5 and 8 only: two bars, and the line goes straight from one to the other.
    const auto gap = timelineGeometry({{5 * 25, 10}, {8 * 25, 20}}, 1000, kSize);
    EXPECT_EQ(gap.barBuckets, (QList<int>{5, 8}));
    ASSERT_EQ(gap.line.size(), 2);
    const double bw = (300 - 58.5) / 40, s = bw + 1.5;
    EXPECT_DOUBLE_EQ(gap.line[0].x(), 5 * s + bw / 2);
    EXPECT_DOUBLE_EQ(gap.line[1].x(), 8 * s + bw / 2);
    EXPECT_DOUBLE_EQ(gap.line[1].y(), 90 - (90 - 4)); // the highest mean reaches the top margin

    // A mean of 10.4 against the rounded 10 rises into the top margin: 1.04 x (H - 4).
    const auto over = timelineGeometry({{0, 10}, {0, 11}, {0, 10}, {0, 11}, {0, 10}}, 1000, kSize);
    EXPECT_NEAR(over.means[0], 10.4, 1e-9);
    EXPECT_NEAR(90 - over.line[0].y(), 1.04 * 86, 1e-9);

    EXPECT_TRUE(timelineGeometry({{1, 1}}, 0, kSize).bars.isEmpty());
}

TEST(LoadTesterChartsTest, GaugeArcAndBlend) {
    const QColor low = kGreen, high = kError;
    const double full = 3 * std::numbers::pi / 2;
    struct Case {
        double pct, fraction, t;
    } cases[] = {{0, 0, 0}, {7.5, 0.075, 0.5}, {20, 0.2, 1}, {100, 1, 1}, {150, 1, 1}};
    for (const auto &c : cases) {
        const auto g = gaugeGeometry(c.pct, QSizeF(84, 84), low, high);
        EXPECT_DOUBLE_EQ(g.start, 3 * std::numbers::pi / 4) << c.pct;
        EXPECT_DOUBLE_EQ(g.trackSweep, full);
        EXPECT_NEAR(g.valueSweep, c.fraction * full, 1e-9) << c.pct;
        EXPECT_EQ(g.valueColor.rgba(), blend(low, high, c.t).rgba()) << c.pct;
    }
    EXPECT_EQ(gaugeGeometry(20, QSizeF(84, 84), low, high).valueColor.rgb(), high.rgb());
    EXPECT_EQ(gaugeGeometry(0, QSizeF(84, 60), low, high).arc, QRectF(42 - 24, 30 - 24, 48, 48));
}

TEST(LoadTesterChartsTest, ColourTables) {
    EXPECT_EQ(errorRateColor(0, kError), kGreen);
    EXPECT_EQ(errorRateColor(5.0, kError), kAmber);
    EXPECT_EQ(errorRateColor(5.01, kError), kError);
    struct Code {
        int code;
        QColor color;
    } codes[] = {{0, kError}, {200, kGreen}, {302, kRedirectBlue}, {404, kAmber}, {503, kError}};
    for (const auto &c : codes) EXPECT_EQ(statusColor(c.code, kError), c.color) << c.code;
    struct Method {
        const char *method;
        QRgb rgba;
    } methods[] = {{"GET", 0xFF0CBB52}, {"POST", 0xFFFFA41C}, {"PUT", 0xFF1098F7}, {"PATCH", 0xFF8B5CF6},
                   {"DELETE", 0xFFFF4747}, {"get", 0xFF6B7785}, {"HEAD", 0xFF6B7785}};
    for (const auto &m : methods) EXPECT_EQ(methodColor(m.method).rgba(), m.rgba) << m.method;
}

TEST(LoadTesterChartsTest, RepaintRules) {
    EXPECT_FALSE(HistogramPainter({1, 2}, kBar, kBar).shouldRepaint(HistogramPainter({3, 4}, kBar, kBar)));
    EXPECT_TRUE(HistogramPainter({1, 2, 3}, kBar, kBar).shouldRepaint(HistogramPainter({3, 4}, kBar, kBar)));
    const TimelinePainter t({{1, 1}}, 100, kBar, kBar, kBar);
    EXPECT_FALSE(TimelinePainter({{9, 9}}, 100, kBar, kBar, kBar).shouldRepaint(t));
    EXPECT_TRUE(TimelinePainter({{9, 9}}, 101, kBar, kBar, kBar).shouldRepaint(t));
    EXPECT_TRUE(TimelinePainter({{9, 9}, {1, 1}}, 100, kBar, kBar, kBar).shouldRepaint(t));
    EXPECT_FALSE(ErrorGaugePainter(2, kBar, kBar, kBar).shouldRepaint(ErrorGaugePainter(2, kBar, kBar, kBar)));
    EXPECT_TRUE(ErrorGaugePainter(2.5, kBar, kBar, kBar).shouldRepaint(ErrorGaugePainter(2, kBar, kBar, kBar)));
    EXPECT_TRUE(ErrorGaugePainter(NAN, kBar, kBar, kBar).shouldRepaint(ErrorGaugePainter(NAN, kBar, kBar, kBar)));
}

// The painted pixels carry the blends: a histogram's first bar at 55 % of the colour, its last
// opaque; the gauge at 7.5 % halfway between its two colours at the arc's start.
TEST(LoadTesterChartsTest, PaintedBlends) {
    QImage img(300, 90, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        QList<int> v;
        for (int i = 0; i < 24; ++i) v << i * 10;
        v << 230; // the p99 is then 230 and every bucket holds one, the last two
        HistogramPainter(v, kBar, Qt::black).paint(p, QSizeF(300, 90));
    }
    const QColor first = img.pixelColor(4, 85), last = img.pixelColor(296, 85);
    EXPECT_NEAR(first.alphaF(), 0.55, 0.02);
    EXPECT_NEAR(last.alphaF(), 1.0, 0.02);
    EXPECT_EQ(last.rgb(), kBar.rgb());

    QImage gauge(84, 84, QImage::Format_ARGB32);
    gauge.fill(Qt::white);
    {
        QPainter p(&gauge);
        ErrorGaugePainter(7.5, Qt::gray, QColor(0, 0, 0), QColor(200, 100, 0)).paint(p, QSizeF(84, 84));
    }
    // The value arc runs clockwise from the lower left (135 degrees) over 20.25 degrees, radius 36.
    const double a = 145 * std::numbers::pi / 180;
    const QPoint start(int(std::lround(42 + 36 * std::cos(a))), int(std::lround(42 + 36 * std::sin(a))));
    const QColor mid = gauge.pixelColor(start);
    EXPECT_NEAR(mid.red(), 100, 12);
    EXPECT_NEAR(mid.green(), 50, 12);
}

} // namespace load_tester_charts_test

// The charts' layout rules as tables (squarify, rows, worst ratios, tiles and their labels,
// donut slices and the hit test), the pointer on both widgets, and one offscreen grab of a
// one-entry donut for the gap at the top.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>

#include "core/theme/app_theme.h"
#include "presentation/screens/space_lens/space_lens_charts.h"

namespace space_lens_charts_test {

using namespace LensLayout;

LensEntryPtr entry(qint64 size, const char *name = "e", QColor color = QColor(0x63, 0x66, 0xF1)) {
    auto e = std::make_shared<_LensEntry>();
    e->name = QString::fromUtf8(name);
    e->path = QStringLiteral("/r/") + e->name;
    e->size = size;
    e->color = color;
    return e;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SpaceLensCharts, WorstRatios) {
    const struct {
        QList<double> row;
        double sum, side, want;
    } cases[] = {
        {{}, 0, 10, kInf},            // nothing to lay out
        {{0, 0}, 0, 10, kInf},        // a zero sum
        {{5, 0}, 5, 10, kInf},        // a zero area in the row
        {{100}, 100, 10, 1},          // a square
        {{50, 50}, 100, 10, 2},       // two 5 × 10 halves
        {{40}, 40, 10, 2.5},          // a strip 4 thick along 10
    };
    for (const auto &c : cases) EXPECT_DOUBLE_EQ(_worst(c.row, c.sum, c.side), c.want) << c.sum << " " << c.side;
}

TEST(SpaceLensCharts, RowsBecomeColumnsOrStripsByTheFreeRectangle) {
    const QList<double> areas{60, 40};
    {
        QList<QRectF> out(2);
        const QRectF rest = _layoutRow(areas, 0, 2, QRectF(0, 0, 20, 10), out, 100); // wider: a column on the left
        EXPECT_EQ(out[0], QRectF(0, 0, 10, 6));
        EXPECT_EQ(out[1], QRectF(0, 6, 10, 4));
        EXPECT_EQ(rest, QRectF(10, 0, 10, 10));
    }
    {
        QList<QRectF> out(2);
        const QRectF rest = _layoutRow(areas, 0, 2, QRectF(0, 0, 10, 20), out, 100); // higher: a strip on top
        EXPECT_EQ(out[0], QRectF(0, 0, 6, 10));
        EXPECT_EQ(out[1], QRectF(6, 0, 4, 10));
        EXPECT_EQ(rest, QRectF(0, 10, 10, 10));
    }
    {
        QList<QRectF> out(2);
        EXPECT_EQ(_layoutRow({0, 0}, 0, 2, QRectF(0, 0, 10, 20), out, 0), QRectF(0, 0, 10, 20));
        EXPECT_TRUE(out[0].isNull() && out[1].isNull());
    }
}

TEST(SpaceLensCharts, SquarifyCoversTheRectangleAndZeroAreasTakeNone) {
    // An equal ratio still joins the row: two equal squares in a 2 × 1 rectangle share one column.
    const QList<QRectF> halves = _squarify({1, 1}, QRectF(0, 0, 2, 1));
    EXPECT_EQ(halves[0], QRectF(0, 0, 1, 1));
    EXPECT_EQ(halves[1], QRectF(1, 0, 1, 1));

    const QList<double> areas{600, 300, 60, 40, 0};
    const QList<QRectF> rects = _squarify(areas, QRectF(0, 0, 40, 25));
    ASSERT_EQ(rects.size(), 5);
    double covered = 0;
    for (qsizetype i = 0; i < 4; ++i) {
        EXPECT_NEAR(rects[i].width() * rects[i].height(), areas[i], 1e-6) << i;
        covered += rects[i].width() * rects[i].height();
    }
    EXPECT_NEAR(covered, 1000, 1e-6);
    EXPECT_DOUBLE_EQ(rects[4].width() * rects[4].height(), 0);
}

TEST(SpaceLensCharts, TilesSkipTheTinyAndLabelOnlyWhereTheyFit) {
    const LensEntryPtr one = entry(10);
    const QList<Tile> alone = treemapTiles({one}, QSizeF(300, 200));
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0].rect, QRectF(0, 0, 300, 200)) << "one entry fills the area (the inset is drawn inside)";

    const struct {
        QSizeF size;
        bool label, sizeLine;
    } cases[] = {
        {{52, 26}, false, false}, {{53, 27}, true, false}, {{53, 42}, true, false},
        {{53, 43}, true, true},   {{52, 80}, false, false},
    };
    for (const auto &c : cases) {
        const QList<Tile> t = treemapTiles({entry(1)}, c.size);
        ASSERT_EQ(t.size(), 1);
        EXPECT_EQ(t[0].label, c.label) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(t[0].sizeLine, c.sizeLine) << c.size.width() << "x" << c.size.height();
    }

    const LensEntryPtr big = entry(100000, "big"), tiny = entry(1, "tiny"), none = entry(0, "none");
    const QList<Tile> mixed = treemapTiles({big, tiny, none}, QSizeF(100, 100));
    ASSERT_EQ(mixed.size(), 1) << "under 2 × 2 and size 0 are not drawn";
    EXPECT_EQ(mixed[0].entry, big);
    EXPECT_TRUE(treemapTiles({big}, QSizeF(1.5, 100)).isEmpty());
    EXPECT_TRUE(treemapTiles({none}, QSizeF(100, 100)).isEmpty());
}

TEST(SpaceLensCharts, SlicesAndTheHitTest) {
    const LensEntryPtr a = entry(25, "a"), zero = entry(0, "zero"), b = entry(25, "b");
    const QList<_Slice> slices = slicesOf({a, zero, b}, 100); // half the ring is left to the track
    ASSERT_EQ(slices.size(), 2) << "size 0 gets no slice";
    EXPECT_DOUBLE_EQ(slices[0].start, -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(slices[0].sweep, std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(slices[1].start, 0);
    EXPECT_EQ(slicesOf({a, b}, 0)[0].sweep, std::numbers::pi) << "no total: the sum is the reference";

    const DonutGeometry g = donutGeometry(QSizeF(212, 300));
    EXPECT_EQ(g.square, QRectF(0, 44, 212, 212));
    EXPECT_DOUBLE_EQ(g.outer, 100);
    EXPECT_DOUBLE_EQ(g.inner, 58);
    const struct {
        QPointF offset; // from the centre; y grows downwards
        LensEntryPtr want;
    } cases[] = {
        {{0, 0}, nullptr},                       // the hole
        {{40, -40}, nullptr},                    // still the hole (56.6 < 58)
        {{50, -50}, a},                          // the ring, top right
        {{80, 10}, b},                           // the ring, below the x axis
        {{-80, 10}, nullptr},                    // the ring where only the track lies
        {{0, -109}, a},                          // within the 10 beyond the outer radius
        {{0, -111}, nullptr},                    // beyond it
    };
    for (const auto &c : cases)
        EXPECT_EQ(donutHit(slices, g, g.center + c.offset), c.want) << c.offset.x() << "," << c.offset.y();
}

TEST(SpaceLensCharts, PointingNamesTheEntryAndTapsReachTheScreen) {
    const LensEntryPtr a = entry(60, "alpha"), b = entry(40, "beta");
    _Treemap map;
    map.resize(200, 100);
    map.setEntries({a, b});
    LensEntryPtr hovered = b, tapped;
    int hovers = 0;
    map.onHover = [&](const LensEntryPtr &e) {
        hovered = e;
        ++hovers;
    };
    map.onTap = [&](const LensEntryPtr &e) { tapped = e; };
    map.show();
    QTest::mouseMove(&map, QPoint(20, 50));
    EXPECT_EQ(hovered, a);
    QTest::mouseMove(&map, QPoint(30, 50));
    EXPECT_EQ(hovers, 1) << "moving inside one tile reports it once";
    QTest::mouseClick(&map, Qt::LeftButton, {}, QPoint(180, 50));
    EXPECT_EQ(tapped, b);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&map, &leave);
    EXPECT_EQ(hovered, nullptr);

    _DonutChart donut;
    donut.resize(212, 212);
    donut.set({a, b}, 100, nullptr, QStringLiteral("home"), QStringLiteral("100 B"));
    donut.onHover = [&](const LensEntryPtr &e) { hovered = e; };
    donut.onTap = [&](const LensEntryPtr &e) { tapped = e; };
    donut.show();
    QTest::mouseMove(&donut, QPoint(106 + 60, 106 + 40));
    EXPECT_EQ(hovered, a);
    EXPECT_EQ(donut.centreTitle(), QStringLiteral("home"));
    donut.set({a, b}, 100, hovered, QStringLiteral("home"), QStringLiteral("100 B"));
    EXPECT_EQ(donut.centreTitle(), QStringLiteral("alpha"));
    EXPECT_EQ(donut.centreSize(), QStringLiteral("60 B"));
    QTest::mouseClick(&donut, Qt::LeftButton, {}, QPoint(106 - 70, 106));
    EXPECT_EQ(tapped, b);
    QTest::mouseMove(&donut, QPoint(106, 106));
    EXPECT_EQ(hovered, nullptr) << "the hole names nothing";
}

TEST(SpaceLensCharts, AOneEntryDonutLeavesTheGapAtTheTop) {
    AppTheme::apply(false);
    _DonutChart donut;
    donut.resize(400, 400);
    donut.set({entry(10, "only", QColor(Qt::red))}, 10, nullptr, QStringLiteral("r"), QStringLiteral("10 B"));
    const QImage img = donut.grab().toImage();
    const double mid = (194 + 0.58 * 194) / 2; // the ring's centre line
    auto isRed = [&](double angleFromTop) {
        const QPoint p(int(std::lround(200 + mid * std::sin(angleFromTop))), int(std::lround(200 - mid * std::cos(angleFromTop))));
        const QColor c = img.pixelColor(p);
        return c.red() > 180 && c.green() < 90 && c.blue() < 90;
    };
    EXPECT_FALSE(isRed(0)) << "the 0.012 gap at the top shows the track";
    EXPECT_TRUE(isRed(0.02));
    EXPECT_TRUE(isRed(-0.02));
    EXPECT_TRUE(isRed(std::numbers::pi));
}

} // namespace space_lens_charts_test

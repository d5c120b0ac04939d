// The chart painter: the geometry its layout steps give for each kind, read from the scene,
// and a few pixels of the drawn canvas.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>

#include "core/theme/app_theme.h"
#include "presentation/widgets/dbi_chart/dbi_painter.h"

namespace dbi_painter_test {

using Opt = std::optional<double>;
using Text = DbiScene::Text;

namespace {

const DbiChartColors kColors = DbiChartColors::from(AppTheme::lightColors());

DbiPainterInput input(_ChartSpec spec, bool showValues = true) {
    return {std::make_shared<const _ChartSpec>(std::move(spec)), showValues, kColors};
}

_ChartSpec axis(_PaintMode mode, QList<_Series> series, int categories = -1) {
    QStringList names;
    const qsizetype n = categories < 0 ? series.first().values.size() : categories;
    for (qsizetype i = 0; i < n; ++i) names << QStringLiteral("c%1").arg(i);
    for (_Series &s : series)
        if (s.values.size() < n) s.values.resize(n, Opt(1));
    return _ChartSpec::axis(names, {}, mode, series, QStringLiteral("Title"));
}

DbiScene scene(const _ChartSpec &spec, QSizeF size = {400, 300}, bool showValues = true) {
    return _DbiPainter::layout(input(spec, showValues), size);
}

// The texts anchored at x: the grid labels sit at 46.
QList<Text> textsAt(const DbiScene &s, qreal x) {
    QList<Text> out;
    for (const Text &t : s.all<Text>())
        if (t.anchor.x() == x) out << t;
    return out;
}

QList<Text> categoryLabels(const DbiScene &s) {
    QList<Text> out;
    for (const Text &t : s.all<Text>())
        if (t.text.startsWith(u'c')) out << t;
    return out;
}

QImage drawn(const _ChartSpec &spec, QSize size = {400, 300}, bool showValues = true) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    _DbiPainter::paint(p, input(spec, showValues), QSizeF(size));
    p.end();
    return image;
}

QString rectText(const QRectF &r) {
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(r.left(), 0, 'f', 2)
        .arg(r.top(), 0, 'f', 2)
        .arg(r.right(), 0, 'f', 2)
        .arg(r.bottom(), 0, 'f', 2);
}

} // namespace

TEST(DbiPainterAxisTest, GridLabelsAreExactQuartersWithZeroInside) {
    // Plot of 400 × 300: the grid runs from y = 256 (bottom) to 14 (top).
    const struct {
        const char *name;
        _PaintMode mode;
        QList<_Series> series;
        QStringList labels; // bottom to top
        qreal baseline;
    } cases[] = {
        {"largest 7", _PaintMode::bars, {{"s", {Opt(7), Opt(3)}}}, {"0", "1.75", "3.50", "5.25", "7"}, 256},
        {"only negatives", _PaintMode::bars, {{"s", {Opt(-4), Opt(-8)}}}, {"-8", "-6", "-4", "-2", "0"}, 14},
        {"all zero", _PaintMode::line, {{"s", {Opt(0), Opt(0)}}}, {"0", "0.25", "0.50", "0.75", "1"}, 256},
        {"empty values add nothing", _PaintMode::bars, {{"s", {std::nullopt, Opt(2)}}}, {"0", "0.50", "1", "1.50", "2"}, 256},
        {"stacked sums per sign", _PaintMode::stackedBars,
         {{"a", {Opt(3), Opt(-2)}}, {"b", {Opt(5), Opt(-2)}}},
         {"-4", "-1", "2", "5", "8"}, 256 - 242 * 4 / 12.0},
    };
    for (const auto &c : cases) {
        const DbiScene s = scene(axis(c.mode, c.series));
        const QList<Text> grid = textsAt(s, 46);
        ASSERT_EQ(grid.size(), 5) << c.name;
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(grid[i].text, c.labels[i]) << c.name << " line " << i;
            EXPECT_DOUBLE_EQ(grid[i].anchor.y(), 256 - i * 242 / 4.0 - 5) << c.name;
            EXPECT_EQ(grid[i].align, Qt::AlignRight) << c.name;
        }
        const QList<DbiScene::Line> lines = s.all<DbiScene::Line>();
        ASSERT_EQ(lines.size(), 7) << c.name; // five grid lines, the vertical axis, the baseline
        EXPECT_EQ(lines[5].line, QLineF(52, 14, 52, 256)) << c.name;
        EXPECT_NEAR(lines[6].line.y1(), c.baseline, 1e-9) << c.name;
        EXPECT_EQ(lines[6].width, 1.2) << c.name;
        EXPECT_EQ(lines[6].color, kColors.axis) << c.name;
        EXPECT_EQ(lines[0].color, kColors.grid) << c.name;
    }
}

TEST(DbiPainterAxisTest, CategoryLabelsSlantWhenCrowdedAndAreNeverSkipped) {
    const struct {
        const char *name;
        int categories;
        qreal width;
        bool rotated;
    } cases[] = {
        {"7 on a wide canvas", 7, 2000, true},
        {"6 on a wide canvas", 6, 2000, false},
        {"6 in slots of 39", 6, 52 + 14 + 6 * 39, true},
        {"6 in slots of 46", 6, 52 + 14 + 6 * 46, false},
        {"100", 100, 800, true},
    };
    for (const auto &c : cases) {
        const DbiScene s = scene(axis(_PaintMode::bars, {{"s", {}}}, c.categories), {c.width, 300});
        const QList<Text> labels = categoryLabels(s);
        ASSERT_EQ(labels.size(), c.categories) << c.name;
        const qreal slot = (c.width - 66) / c.categories;
        for (int i = 0; i < c.categories; ++i) {
            EXPECT_EQ(labels[i].rotate, c.rotated) << c.name;
            EXPECT_DOUBLE_EQ(labels[i].anchor.x(), 52 + i * slot + slot / 2) << c.name;
            EXPECT_DOUBLE_EQ(labels[i].anchor.y(), 262) << c.name;
            EXPECT_DOUBLE_EQ(labels[i].maxWidth, c.rotated ? 70 : slot - 2) << c.name;
        }
    }
}

TEST(DbiPainterBarsTest, ValueLabelsOnlyWithOneSeriesAndAtMostTwelveCategories) {
    const struct {
        const char *name;
        int categories;
        int series;
        bool showValues;
        qsizetype labels;
    } cases[] = {
        {"12 categories", 12, 1, true, 12},
        {"13 categories", 13, 1, true, 0},
        {"two series", 3, 2, true, 0},
        {"show values off", 3, 1, false, 0},
    };
    for (const auto &c : cases) {
        QList<_Series> series;
        for (int j = 0; j < c.series; ++j) series << _Series{QString::number(j), {}};
        const _ChartSpec spec = axis(c.series == 1 ? _PaintMode::bars : _PaintMode::groupedBars, series, c.categories);
        const DbiScene s = scene(spec, {1200, 300}, c.showValues);
        qsizetype values = 0;
        for (const Text &t : s.all<Text>())
            if (t.text == QLatin1String("1") && t.anchor.x() != 46) ++values;
        EXPECT_EQ(values, c.labels) << c.name;
        EXPECT_EQ(s.all<DbiScene::Box>().size(), c.categories * c.series) << c.name;
    }
}

TEST(DbiPainterBarsTest, PlainGroupedAndStackedGeometry) {
    // 466 × 300: plot 400 wide from x = 52, two slots of 200, the scale 0..8 over 242.
    const QSizeF size(466, 300);
    const auto y = [](double v) { return 242 * (1 - v / 8) + 14; };
    {
        const DbiScene s = scene(axis(_PaintMode::groupedBars, {{"a", {Opt(8), std::nullopt}}, {"b", {Opt(4), Opt(-0.0)}}}),
                                 size);
        const QList<DbiScene::Box> bars = s.all<DbiScene::Box>();
        ASSERT_EQ(bars.size(), 3); // the empty value draws nothing
        const qreal sub = 0.7 * 200 / 2;
        EXPECT_EQ(bars[0].rect, QRectF(52 + 30, y(8), 0.86 * sub, y(0) - y(8)));
        EXPECT_EQ(bars[1].rect, QRectF(52 + 30 + sub, y(4), 0.86 * sub, y(0) - y(4)));
        EXPECT_EQ(bars[0].color, dbiPaletteColor(0));
        EXPECT_EQ(bars[1].color, dbiPaletteColor(1));
        EXPECT_EQ(bars[0].radius, 2);
    }
    {
        // +5, −3 and 0 in one category: one bar above the baseline, one below, nothing for 0.
        const DbiScene s =
            scene(axis(_PaintMode::stackedBars, {{"a", {Opt(5), Opt(1)}}, {"b", {Opt(-3), Opt(1)}}, {"c", {Opt(0), Opt(1)}}}),
                  size);
        const QList<DbiScene::Box> bars = s.all<DbiScene::Box>();
        ASSERT_EQ(bars.size(), 5);
        const auto ys = [](double v) { return 242 * (1 - (v + 3) / 8) + 14; };
        EXPECT_EQ(bars[0].rect, QRectF(52 + 40, ys(5), 120, ys(0) - ys(5)));
        EXPECT_EQ(bars[1].rect, QRectF(52 + 40, ys(0), 120, ys(-3) - ys(0)));
        EXPECT_EQ(bars[1].color, dbiPaletteColor(1));
        // The second category stacks 1 + 1 + 1 upwards.
        EXPECT_EQ(bars[4].rect, QRectF(252 + 40, ys(3), 120, ys(2) - ys(3)));
        EXPECT_EQ(s.all<Text>().size(), 5 + 2); // grid and category labels: no value labels when stacked
    }
}

TEST(DbiPainterLinesTest, APathBridgesAnEmptyCategoryWithNoDotThere) {
    for (bool area : {false, true}) {
        const DbiScene s = scene(axis(area ? _PaintMode::area : _PaintMode::line,
                                      {{"a", {Opt(1), std::nullopt, Opt(3)}}, {"b", {std::nullopt, std::nullopt, std::nullopt}}}),
                                 {366, 300});
        const QList<DbiScene::Dot> dots = s.all<DbiScene::Dot>();
        ASSERT_EQ(dots.size(), 2) << area;
        EXPECT_EQ(dots[0].centre.x(), 52 + 50);
        EXPECT_EQ(dots[1].centre.x(), 52 + 250);
        EXPECT_EQ(dots[0].radius, 3);
        const QList<DbiScene::Shape> shapes = s.all<DbiScene::Shape>();
        ASSERT_EQ(shapes.size(), area ? 2 : 1) << area; // the empty series draws nothing
        const DbiScene::Shape &stroke = shapes.last();
        EXPECT_EQ(stroke.path.elementCount(), 2);
        EXPECT_EQ(stroke.strokeWidth, 2.2);
        EXPECT_FALSE(stroke.fill.isValid());
        if (area) {
            EXPECT_NEAR(shapes.first().fill.alphaF(), 0.18, 0.01);
            EXPECT_EQ(shapes.first().path.boundingRect().bottom(), 256); // down to the baseline
        }
    }
}

TEST(DbiPainterPieTest, SlicesTurnClockwiseFromTheTopAndSmallOnesHaveNoLabel) {
    // 1 of 100 is 0.063 rad: no label; 99 gets one, in white at 11.
    const DbiScene s = scene(_ChartSpec::pie({"a", "b"}, {"a", "b"}, {99, 1}), {400, 300});
    const QList<Text> labels = s.all<Text>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0].text, QStringLiteral("99%"));
    EXPECT_EQ(labels[0].color, QColor(Qt::white));
    EXPECT_EQ(labels[0].fontSize, 11);
    EXPECT_EQ(s.all<DbiScene::Shape>().size(), 2);
    EXPECT_TRUE(scene(_ChartSpec::pie({"a"}, {"a"}, {0}), {400, 300}).items.isEmpty());
    EXPECT_TRUE(scene(_ChartSpec::pie({"a"}, {"a"}, {1}), {400, 50}).items.isEmpty()); // radius −1

    // A quarter then three quarters: the top right quadrant is the first slice.
    const QImage image = drawn(_ChartSpec::pie({"a", "b"}, {"a", "b"}, {1, 3}));
    const qreal r = 150 - 26;
    EXPECT_EQ(image.pixelColor(int(200 + r / 2), int(150 - r / 2)), dbiPaletteColor(0));
    EXPECT_EQ(image.pixelColor(int(200 - r / 2), int(150 - r / 2)), dbiPaletteColor(1));
    EXPECT_EQ(image.pixelColor(int(200 + r / 2), int(150 + r / 2)), dbiPaletteColor(1));
}

TEST(DbiPainterPieTest, ThePercentageIsDrawnInWhite) {
    const QImage image = drawn(_ChartSpec::pie({"a"}, {"a"}, {5}));
    // One whole slice: the label sits under the centre, 0.62 × 124 down, 5 units higher.
    int white = 0;
    for (int x = 170; x < 230; ++x)
        for (int y = 220; y < 240; ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 235 && c.green() > 235 && c.blue() > 235) ++white;
        }
    EXPECT_GT(white, 5);
}

TEST(DbiPainterScatterTest, ASinglePointSitsBottomLeftAndRangesAreNotForcedThroughZero) {
    const DbiScene one = scene(_ChartSpec::scatter({"x"}, {{5, 7, 0}}, "X"), {400, 300});
    const QList<DbiScene::Dot> dots = one.all<DbiScene::Dot>();
    ASSERT_EQ(dots.size(), 1);
    EXPECT_EQ(dots[0].centre, QPointF(52, 266));
    EXPECT_EQ(dots[0].radius, 4);
    EXPECT_NEAR(dots[0].color.alphaF(), 0.8, 0.01);
    const QList<Text> grid = textsAt(one, 46);
    ASSERT_EQ(grid.size(), 5);
    EXPECT_EQ(grid[0].text, QStringLiteral("8")); // top first: 7 + 1
    EXPECT_EQ(grid[4].text, QStringLiteral("7"));
    const QList<Text> title = textsAt(one, 52 + 334 / 2.0);
    ASSERT_EQ(title.size(), 1);
    EXPECT_EQ(title[0].anchor.y(), 286);

    const DbiScene two = scene(_ChartSpec::scatter({"a", "b"}, {{10, 20, 0}, {20, 40, 1}}, "X"), {400, 300});
    const QList<DbiScene::Dot> both = two.all<DbiScene::Dot>();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[1].centre, QPointF(386, 14));
    EXPECT_EQ(both[1].color.rgb(), dbiPaletteColor(1).rgb());
    EXPECT_TRUE(scene(_ChartSpec::scatter({}, {}, "X")).items.isEmpty());
}

TEST(DbiPainterHeatmapTest, OpacityFollowsTheValueAndLabelsPickTheirColour) {
    _ChartSpec one;
    one.mode = _PaintMode::heatmap;
    one.heatColumns = {"A"};
    one.heatRows = {"r"};
    one.heatGrid = {{Opt(4)}};
    const DbiScene s = scene(one, {400, 300});
    const QList<DbiScene::Box> cells = s.all<DbiScene::Box>();
    ASSERT_EQ(cells.size(), 1);
    EXPECT_EQ(cells[0].rect, QRectF(70, 8, 322 - 1.5, 246 - 1.5));
    EXPECT_NEAR(cells[0].color.alphaF(), 0.15, 0.01);
    const QList<Text> value = textsAt(s, 70 + 161);
    ASSERT_EQ(value.size(), 2); // the value and the column label
    EXPECT_EQ(value[0].text, QStringLiteral("4"));
    EXPECT_EQ(value[0].color, kColors.text);

    _ChartSpec grid = one;
    grid.heatColumns = {"A", "B", "C"};
    grid.heatGrid = {{Opt(0), std::nullopt, Opt(10)}};
    const DbiScene g = scene(grid, {400, 300});
    const QList<DbiScene::Box> three = g.all<DbiScene::Box>();
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[1].color, kColors.grid);
    EXPECT_NEAR(three[2].color.alphaF(), 0.95, 0.01);
    QColor topLabel;
    for (const Text &t : g.all<Text>())
        if (t.text == QLatin1String("10")) topLabel = t.color;
    EXPECT_EQ(topLabel, QColor(Qt::white));

    _ChartSpec none = one;
    none.heatGrid = {{std::nullopt}};
    EXPECT_TRUE(scene(none).items.isEmpty()); // not even labels
}

TEST(DbiPainterTreemapTest, SquarifiesIntoThePlacesOfTheWorkedExample) {
    const QList<double> values{6, 6, 4, 3, 2, 2, 1};
    const QList<DbiTreeCell> cells = _DbiPainter::_squarify(values, {0, 1, 2, 3, 4, 5, 6}, QRectF(0, 0, 600, 400));
    const char *expected[] = {"(0.00, 0.00, 300.00, 200.00)",     "(0.00, 200.00, 300.00, 400.00)",
                              "(300.00, 0.00, 471.43, 233.33)",   "(471.43, 0.00, 600.00, 233.33)",
                              "(300.00, 233.33, 420.00, 400.00)", "(420.00, 233.33, 540.00, 400.00)",
                              "(540.00, 233.33, 600.00, 400.00)"};
    ASSERT_EQ(cells.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cells[i].index, i);
        EXPECT_EQ(rectText(cells[i].rect), QString::fromLatin1(expected[i])) << i;
    }
    // The painter sorts largest first itself, whatever the order of the values.
    const DbiScene s = scene(_ChartSpec::treemap({}, {}, {1, 6, 2}), {600, 400}, false);
    const QList<DbiScene::Box> boxes = s.all<DbiScene::Box>();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[0].color, dbiPaletteColor(1));
    EXPECT_EQ(boxes[0].radius, 3);
    EXPECT_EQ(rectText(boxes[0].rect), QStringLiteral("(1.00, 1.00, 399.00, 399.00)"));
    EXPECT_TRUE(scene(_ChartSpec::treemap({"a"}, {}, {0})).items.isEmpty());
}

TEST(DbiPainterTreemapTest, WorstRatioAndCellTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(_DbiPainter::_worstRatio({}, 1, 10, 10), inf);
    EXPECT_EQ(_DbiPainter::_worstRatio({1}, 0, 10, 10), inf);
    EXPECT_EQ(_DbiPainter::_worstRatio({1}, 1, 10, 0), inf);
    EXPECT_EQ(_DbiPainter::_worstRatio({0}, 1, 10, 5), inf);
    EXPECT_DOUBLE_EQ(_DbiPainter::_worstRatio({6, 6}, 12, 400, 300), 1.5);

    const struct {
        QSizeF cell; // before the inset
        bool showValues;
        qsizetype texts;
    } cases[] = {
        {{42, 26}, true, 0}, {{43, 26}, true, 0}, {{42, 27}, true, 0}, {{43, 27}, true, 2}, {{43, 27}, false, 0}, {{2, 50}, true, 0},
    };
    for (const auto &c : cases) {
        DbiScene s;
        _DbiPainter::_drawTreeCell(s, input(_ChartSpec::treemap({"Oslo"}, {}, {1500}), c.showValues),
                                   {0, QRectF(QPointF(10, 10), c.cell)});
        EXPECT_EQ(s.all<Text>().size(), c.texts) << c.cell.width() << "x" << c.cell.height();
        EXPECT_EQ(s.all<DbiScene::Box>().size(), c.cell.width() > 2 ? 1 : 0);
        if (c.texts) {
            EXPECT_EQ(s.all<Text>()[0].anchor, QPointF(17, 17));
            EXPECT_EQ(s.all<Text>()[1].text, QStringLiteral("1.5K"));
            EXPECT_EQ(s.all<Text>()[1].anchor, QPointF(17, 31));
        }
    }
}

TEST(DbiPainterCanvasTest, DrawsBarsInThePaletteAndNothingOnATinyCanvas) {
    const _ChartSpec bars = axis(_PaintMode::bars, {{"s", {Opt(4), Opt(8)}}});
    const QImage image = drawn(bars);
    // Second slot's bar: the slot 167 wide from x = 219, full height from 14 to 256.
    EXPECT_EQ(image.pixelColor(219 + 83, 150), dbiPaletteColor(0));
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);

    for (QSize tiny : {QSize(4, 300), QSize(300, 4)}) {
        EXPECT_TRUE(scene(bars, QSizeF(tiny)).items.isEmpty());
        const QImage small = drawn(bars, tiny);
        bool blank = true;
        for (int x = 0; x < small.width(); ++x)
            for (int y = 0; y < small.height(); ++y) blank = blank && small.pixelColor(x, y).alpha() == 0;
        EXPECT_TRUE(blank);
    }
    EXPECT_FALSE(scene(bars, {67, 59}).items.isEmpty()); // a plot of 1 × 1 still draws
}

TEST(DbiPainterCanvasTest, EachKindPaintsItsMarksInThePalette) {
    _ChartSpec heat;
    heat.mode = _PaintMode::heatmap;
    heat.heatColumns = {"A"};
    heat.heatRows = {"r"};
    heat.heatGrid = {{Opt(4)}};
    const QColor first = dbiPaletteColor(0);
    const struct {
        const char *name;
        _ChartSpec spec;
        QPoint at;
        qreal alpha; // of palette colour 0 there
    } cases[] = {
        // 400 × 300, one series of 1, 1: slots of 167, the value 1 at the top line (y = 14).
        {"a line's dot", axis(_PaintMode::line, {{"s", {Opt(1), Opt(1)}}}), {52 + 83, 14}, 1},
        {"an area's fill", axis(_PaintMode::area, {{"s", {Opt(1), Opt(1)}}}), {52 + 167, 150}, 0.18},
        {"a scatter dot, off the axes", _ChartSpec::scatter({"x"}, {{1, 1, 0}}, "X"), {53, 264}, 0.8},
        {"a heat cell", heat, {120, 60}, 0.15},
        {"a tree cell", _ChartSpec::treemap({"a"}, {}, {3}), {200, 200}, 1},
    };
    for (const auto &c : cases) {
        const QColor pixel = drawn(c.spec, {400, 300}, false).pixelColor(c.at);
        EXPECT_NEAR(pixel.alphaF(), c.alpha, 0.02) << c.name;
        EXPECT_NEAR(pixel.red(), first.red(), 3) << c.name;
        EXPECT_NEAR(pixel.blue(), first.blue(), 3) << c.name;
    }
}

TEST(DbiPainterCanvasTest, RepaintsOnlyForANewSpecFlagOrTextColour) {
    const DbiPainterInput a = input(_ChartSpec::pie({"a"}, {"a"}, {1}));
    DbiPainterInput same = a;
    same.colors.grid = Qt::red; // the grid colour alone does not count
    EXPECT_FALSE(_DbiPainter::shouldRepaint(same, a));
    DbiPainterInput flag = a;
    flag.showValues = !a.showValues;
    DbiPainterInput colour = a;
    colour.colors.text = Qt::red;
    const DbiPainterInput equalCopy = input(*a.spec, a.showValues);
    for (const DbiPainterInput &changed : {flag, colour, equalCopy}) EXPECT_TRUE(_DbiPainter::shouldRepaint(changed, a));
}

} // namespace dbi_painter_test

// The chart library's front half: the kind advisor, the drawing plan of each kind, the number label,
// the palette and the theme colours.
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"
#include "presentation/widgets/dbi_chart/dbi_results.h"

namespace dbi_chart_spec_test {

using dbiresults::field;
using dbiresults::result;
using Opt = std::optional<double>;

namespace {

DbiPill pill(const char *name, const char *sqlType) {
    return DbiPill::forField(DbiField::typed(QString::fromLatin1(name), QString::fromLatin1(sqlType)));
}
// A text column put where a measure is expected (role measure, type text).
DbiPill measureOf(const char *name) {
    DbiPill p = pill(name, "int");
    p.agg = DbiAgg::sum;
    return p;
}

} // namespace

TEST(DbiChartAdvisorTest, SuggestsTheKindOfEachShelfShape) {
    const DbiPill city = pill("city", "varchar(20)"), region = pill("region", "text"), team = pill("team", "text");
    const DbiPill day = pill("day", "date"), sales = measureOf("sales"), cost = measureOf("cost");
    const struct {
        const char *name;
        DbiShelf shelf;
        DbiChartType expected;
    } cases[] = {
        {"empty shelf", {}, DbiChartType::bar},
        {"one measure alone", {.rows = {sales}}, DbiChartType::kpi},
        {"one dimension alone", {.columns = {city}}, DbiChartType::bar},
        {"two dimensions alone", {.columns = {city}, .rows = {region}}, DbiChartType::pivotTable},
        {"one dimension, two measures", {.columns = {city}, .rows = {sales, cost}}, DbiChartType::scatter},
        {"two measures, no dimension", {.rows = {sales, cost}}, DbiChartType::kpi},
        {"a date dimension and a measure", {.columns = {day}, .rows = {sales}}, DbiChartType::line},
        {"a text dimension and a measure", {.columns = {city}, .rows = {sales}}, DbiChartType::bar},
        {"two dimensions and a measure", {.columns = {city}, .rows = {sales}, .color = region}, DbiChartType::heatmap},
        {"three dimensions and a measure",
         {.columns = {city, region}, .rows = {sales}, .label = team},
         DbiChartType::pivotTable},
        // The size pill counts for neither side when it is no measure.
        {"a dimension on size", {.columns = {city}, .rows = {sales}, .size = region}, DbiChartType::bar},
        {"a measure on size", {.columns = {city}, .rows = {sales}, .size = cost}, DbiChartType::scatter},
        {"only a dimension on size", {.size = region}, DbiChartType::bar},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DbiChartAdvisor::suggest(c.shelf), c.expected) << c.name;
        EXPECT_EQ(DbiChartAdvisor::resolve(DbiChartType::auto_, c.shelf), c.expected) << c.name;
        EXPECT_EQ(DbiChartAdvisor::resolve(DbiChartType::treemap, c.shelf), DbiChartType::treemap) << c.name;
    }
}

TEST(DbiChartSpecTest, BuildsTheSpecOfEachKindFromTheResult) {
    const DbiResolvedField city = field("f0", "City"), colour = field("f1", "Team", DbiShelfSlot::color);
    const DbiResolvedField sales = field("f2", "Sales", DbiShelfSlot::rows), cost = field("f3", "Cost", DbiShelfSlot::size);
    const DbiResultSet plain = result({city}, {sales}, {{"Oslo", 3}, {"Bergen", "7"}, {"Oslo", 2.5}});
    const DbiResultSet coloured =
        result({city, colour}, {sales}, {{"Oslo", "A", 1}, {"Bergen", "B", 2}, {"Oslo", "B", 4}, {"Oslo", "A", 5}});
    const DbiResultSet texts = result({city}, {sales}, {{"Oslo", "n/a"}, {"Bergen", nullptr}, {"Oslo", true}});
    const DbiResultSet textsColoured = result({city, colour}, {sales}, {{"Oslo", "A", "n/a"}, {"Bergen", "B", 1}});
    const DbiResultSet signedSlices = result({city}, {sales}, {{"Oslo", -4}, {"Oslo", 6}, {"Rome", "x"}});
    const DbiResultSet oneRow = result({city}, {sales}, {{"Oslo", 9}});
    const DbiResultSet points = result({}, {sales, cost}, {{1, 2}, {"x", 3}, {4, "8"}});
    const DbiResultSet pointsColoured = result({colour}, {sales, cost}, {{"A", 1, 2}, {"B", 3, 4}, {"A", 5, 6}});
    const DbiResultSet heat = result({city, colour}, {sales}, {{"Oslo", "A", 1}, {"Rome", "B", 2}, {"Oslo", "A", 9}, {"Rome", "A", "-"}});

    _ChartSpec heatSpec;
    heatSpec.mode = _PaintMode::heatmap;
    heatSpec.heatColumns = {"Oslo", "Rome"};
    heatSpec.heatRows = {"A", "B"};
    heatSpec.heatGrid = {{Opt(9), std::nullopt}, {std::nullopt, Opt(2)}};
    heatSpec.legend = {"Sales"};
    heatSpec.title = "City";

    const struct {
        const char *name;
        DbiResultSet result;
        DbiChartType kind;
        std::optional<_ChartSpec> expected;
    } cases[] = {
        {"one series, two rows summing into one bar", plain, DbiChartType::bar,
         _ChartSpec::axis({"Oslo", "Bergen"}, {"Sales"}, _PaintMode::bars, {{"Sales", {Opt(5.5), Opt(7)}}}, "City")},
        {"a colour dimension gives grouped bars", coloured, DbiChartType::bar,
         _ChartSpec::axis({"Oslo", "Bergen"}, {"A", "B"}, _PaintMode::groupedBars,
                          {{"A", {Opt(6), std::nullopt}}, {"B", {Opt(4), Opt(2)}}}, "City")},
        {"stacked", coloured, DbiChartType::barStacked,
         _ChartSpec::axis({"Oslo", "Bergen"}, {"A", "B"}, _PaintMode::stackedBars,
                          {{"A", {Opt(6), std::nullopt}}, {"B", {Opt(4), Opt(2)}}}, "City")},
        {"grouped with one series", plain, DbiChartType::barGrouped,
         _ChartSpec::axis({"Oslo", "Bergen"}, {"Sales"}, _PaintMode::groupedBars, {{"Sales", {Opt(5.5), Opt(7)}}}, "City")},
        {"line", plain, DbiChartType::line,
         _ChartSpec::axis({"Oslo", "Bergen"}, {"Sales"}, _PaintMode::line, {{"Sales", {Opt(5.5), Opt(7)}}}, "City")},
        {"non-numeric cells are 0 without a series", texts, DbiChartType::area,
         _ChartSpec::axis({"Oslo", "Bergen"}, {"Sales"}, _PaintMode::area, {{"Sales", {Opt(0), Opt(0)}}}, "City")},
        {"non-numeric cells keep none per pair with a series", textsColoured, DbiChartType::bar,
         _ChartSpec::axis({"Oslo", "Bergen"}, {"A", "B"}, _PaintMode::groupedBars,
                          {{"A", {Opt(0), std::nullopt}}, {"B", {std::nullopt, Opt(1)}}}, "City")},
        {"a negative pie value drawn as its absolute value", signedSlices, DbiChartType::pie,
         _ChartSpec::pie({"Oslo", "Oslo", "Rome"}, {"Oslo", "Oslo", "Rome"}, {4, 6, 0})},
        {"a one-row pie", oneRow, DbiChartType::pie, _ChartSpec::pie({"Oslo"}, {"Oslo"}, {9})},
        {"tree map", signedSlices, DbiChartType::treemap, _ChartSpec::treemap({"Oslo", "Oslo", "Rome"}, {"Sales"}, {4, 6, 0})},
        {"a scatter with no dimension", points, DbiChartType::scatter,
         _ChartSpec::scatter({"Sales"}, {{1, 2, 0}, {4, 8, 0}}, "Sales")},
        {"a scatter grouped by colour texts", pointsColoured, DbiChartType::scatter,
         _ChartSpec::scatter({"A", "B"}, {{1, 2, 0}, {3, 4, 1}, {5, 6, 0}}, "Sales")},
        {"a scatter needs two measures", plain, DbiChartType::scatter, std::nullopt},
        {"a scatter needs a row with two numbers", result({}, {sales, cost}, {{"x", 1}}), DbiChartType::scatter,
         std::nullopt},
        {"a heat-map pair repeated: the last row wins", heat, DbiChartType::heatmap, heatSpec},
        {"a heat map needs two dimensions", plain, DbiChartType::heatmap, std::nullopt},
        {"an axis kind needs a dimension", points, DbiChartType::bar, std::nullopt},
        {"a pie needs a measure", result({city}, {}, {{"Oslo"}}), DbiChartType::pie, std::nullopt},
        {"kpi is no painted kind", plain, DbiChartType::kpi, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto spec = dbichart::_buildSpec(c.result, c.kind);
        ASSERT_EQ(spec.has_value(), c.expected.has_value()) << c.name;
        if (spec) {
            EXPECT_EQ(*spec, *c.expected) << c.name;
        }
    }
}

TEST(DbiChartSpecTest, NoRowsGiveEmptyListsForEveryKind) {
    const DbiResultSet none = result({field("f0", "City"), field("f1", "Team")}, {field("f2", "A"), field("f3", "B")}, {});
    for (DbiChartType kind : {DbiChartType::bar, DbiChartType::line, DbiChartType::pie, DbiChartType::treemap,
                              DbiChartType::heatmap}) {
        const auto spec = dbichart::_buildSpec(none, kind);
        ASSERT_TRUE(spec) << dbi::valueName(kind).toStdString();
        EXPECT_TRUE(spec->categories.isEmpty() && spec->values.isEmpty() && spec->heatColumns.isEmpty())
            << dbi::valueName(kind).toStdString();
    }
    // No point remains: a scatter gives no spec at all.
    EXPECT_FALSE(dbichart::_buildSpec(none, DbiChartType::scatter));
}

TEST(DbiChartSpecTest, PrimaryAndSeriesDimensionsFollowTheSlots) {
    const DbiResolvedField col = field("f0", "Col"), row = field("f1", "Row", DbiShelfSlot::rows);
    const DbiResolvedField colour = field("f2", "Colour", DbiShelfSlot::color), size = field("f3", "Size", DbiShelfSlot::size);
    const struct {
        const char *name;
        QList<DbiResolvedField> dims;
        const char *primary;
        const char *series;
    } cases[] = {
        {"columns first", {row, col}, "f0", "f1"},
        {"rows without columns", {row, size}, "f1", "f3"},
        {"any slot last", {size}, "f3", ""},
        {"colour is the series", {col, row, colour}, "f0", "f2"},
        // A dimension only on the colour shelf is both: one series per category.
        {"colour alone", {colour}, "f2", "f2"},
        {"no dimension", {}, "", ""},
    };
    for (const auto &c : cases) {
        const DbiResultSet r = result(c.dims, {}, {});
        const auto primary = dbichart::primaryDim(r);
        const auto series = dbichart::seriesDim(r, primary);
        EXPECT_EQ(primary ? primary->alias : QString(), QString::fromLatin1(c.primary)) << c.name;
        EXPECT_EQ(series ? series->alias : QString(), QString::fromLatin1(c.series)) << c.name;
    }
}

TEST(DbiFormatNumberTest, WritesEachBandWithItsDecimals) {
    const struct {
        double value;
        const char *expected;
    } cases[] = {
        {1234, "1.2K"},      {99999, "100.0K"},     {100000, "100K"},    {123456789, "123M"}, {2500000000, "2.5B"},
        {-2500, "-2.5K"},    {42, "42"},            {3.14159, "3.14"},   {999.999, "1000.00"}, {0, "0"},
        {-0.0, "0"},         {999, "999"},          {1000, "1.0K"},      {1500, "1.5K"},       {1000000, "1.0M"},
        {0.5, "0.50"},       {-0.5, "-0.50"},       {1.75, "1.75"},      {3.5, "3.50"},        {-7, "-7"},
        {250e9, "250B"},     {99.9e6, "99.9M"},
    };
    for (const auto &c : cases) EXPECT_EQ(dbiFormatNumber(c.value), QString::fromLatin1(c.expected)) << c.value;
}

TEST(DbiChartColorsTest, PaletteAndThemeColours) {
    EXPECT_EQ(dbiPaletteColor(0), QColor(0x4F86F7));
    EXPECT_EQ(dbiPaletteColor(1), QColor(0x34C4A9));
    EXPECT_EQ(dbiPaletteColor(11), QColor(0xB0778E));
    EXPECT_EQ(dbiPaletteColor(12), dbiPaletteColor(0));
    EXPECT_EQ(dbiPaletteColor(29), dbiPaletteColor(5));

    for (const AppTheme::ColorScheme &scheme : {AppTheme::lightColors(), AppTheme::darkColors()}) {
        const DbiChartColors c = DbiChartColors::from(scheme);
        EXPECT_EQ(c.text, scheme.onSurfaceVariant);
        EXPECT_EQ(c.axis.rgb(), c.text.rgb());
        EXPECT_NEAR(c.axis.alphaF(), 0.35, 0.01);
        EXPECT_NEAR(c.grid.alphaF(), 0.12, 0.01);
    }
    AppTheme::ColorScheme bare = AppTheme::lightColors();
    bare.onSurfaceVariant = QColor();
    EXPECT_EQ(DbiChartColors::from(bare).text, bare.onSurface);
}

} // namespace dbi_chart_spec_test

// The chart view (what it shows for a result and a kind), the KPI tiles and the pivot grid,
// and a test host that shows every kind for a person to look at (WF_SCREENSHOT).
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTableView>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/dbi_chart/dbi_chart_view.h"
#include "presentation/widgets/dbi_chart/dbi_painter.h"
#include "presentation/widgets/dbi_chart/dbi_pivot_view.h"
#include "presentation/widgets/dbi_chart/dbi_results.h"
#include "support/screenshot_folder.h"

namespace dbi_chart_view_test {

using dbiresults::field;
using dbiresults::result;

namespace {

// The header row, then each table row, as shown.
QList<QStringList> shown(const DbiPivotModel &model) {
    QList<QStringList> out{{}};
    for (int c = 0; c < model.columnCount(); ++c) out[0] << model.headerData(c, Qt::Horizontal).toString();
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.columnCount(); ++c) row << model.data(model.index(r, c)).toString();
        out << row;
    }
    return out;
}

QStringList texts(const QList<QLabel *> &labels) {
    QStringList out;
    for (const QLabel *l : labels) out << l->text();
    return out;
}

const DbiResolvedField kRegion = field("f0", "Region", DbiShelfSlot::rows);
const DbiResolvedField kYear = field("f1", "Year", DbiShelfSlot::columns);
const DbiResolvedField kQuarter = field("f2", "Quarter", DbiShelfSlot::columns);
const DbiResolvedField kTeam = field("f3", "Team", DbiShelfSlot::color);
const DbiResolvedField kSales = field("f4", "Sales", DbiShelfSlot::rows);

} // namespace

TEST(DbiPivotViewTest, CrossTablesOfTheSlotRule) {
    const struct {
        const char *name;
        DbiResultSet result;
        QList<QStringList> expected;
    } cases[] = {
        {"column keys sorted, row keys in first appearance, a missing cell against a stored 0",
         result({kYear, kRegion}, {kSales},
                {{"2024", "North", 1}, {"2023", "South", "x"}, {"2023", "North", 3000}, {"2022", "East", 2}}),
         {{"Region", "2022", "2023", "2024"}, {"North", "—", "3.0K", "1"}, {"South", "—", "0", "—"}, {"East", "2", "—", "—"}}},
        {"two column dimensions and none on rows become row headers",
         result({kYear, kQuarter}, {kSales}, {{"2024", "Q1", 5}, {"2024", "Q2", 6}}),
         {{"Year", "Quarter", "Sales"}, {"2024", "Q1", "5"}, {"2024", "Q2", "6"}}},
        {"two column dimensions joined",
         result({kYear, kQuarter, kRegion}, {kSales}, {{"2024", "Q2", "North", 5}, {"2023", "Q4", "North", 6}}),
         {{"Region", "2023 · Q4", "2024 · Q2"}, {"North", "6", "5"}}},
        {"a colour dimension shares a cell: the last row wins",
         result({kRegion, kTeam}, {kSales}, {{"North", "A", 1}, {"North", "B", 5}, {"South", "A", 2}}),
         {{"Region", "Sales"}, {"North", "5"}, {"South", "2"}}},
        {"no measure: a value column of zeros",
         result({kRegion}, {}, {{"North"}, {"South"}}), {{"Region", "value"}, {"North", "0"}, {"South", "0"}}},
        {"no dimension: one row with the last value",
         result({}, {kSales}, {{4}, {7}}), {{"Sales"}, {"7"}}},
    };
    for (const auto &c : cases) {
        _PivotView view(c.result, AppTheme::lightColors());
        EXPECT_EQ(shown(*view.model()), c.expected) << c.name;
    }
}

TEST(DbiPivotViewTest, HeadersAreBoldAndNumbersMonospaced) {
    _PivotView view(result({kYear, kRegion}, {kSales}, {{"2024", "North", 1}}), AppTheme::darkColors());
    const DbiPivotModel &m = *view.model();
    const QFont header = m.headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>();
    EXPECT_EQ(header.weight(), QFont::Bold);
    EXPECT_EQ(header.pixelSize(), 12);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), AppTheme::darkColors().onSurface);
    const QFont number = m.data(m.index(0, 1), Qt::FontRole).value<QFont>();
    EXPECT_TRUE(QFontInfo(number).fixedPitch() || number.family() == AppTheme::monospaceFont().family());
    EXPECT_EQ(number.pixelSize(), 12);
    EXPECT_TRUE(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
    EXPECT_EQ(m.data(m.index(0, 0), Qt::ForegroundRole).value<QColor>(), AppTheme::darkColors().onSurfaceVariant);
    auto *table = view.findChild<QTableView *>(QStringLiteral("dbiPivotTable"));
    ASSERT_TRUE(table);
    EXPECT_NE(table->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_NE(table->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}

TEST(DbiKpiViewTest, OneTilePerMeasureWithItsSum) {
    const DbiResolvedField a = field("f1", "Revenue", DbiShelfSlot::rows), b = field("f2", "Notes", DbiShelfSlot::rows);
    const DbiResultSet r = result({kRegion}, {a, b}, {{"N", 1500, "x"}, {"S", "2500", nullptr}});
    EXPECT_EQ(_KpiView::tiles(r), (QList<_KpiView::Tile>{{"Revenue", "4.0K"}, {"Notes", "—"}}));

    _KpiView view(r, AppTheme::lightColors());
    EXPECT_EQ(texts(view.findChildren<QLabel *>(QStringLiteral("dbiKpiLabel"))), (QStringList{"REVENUE", "NOTES"}));
    EXPECT_EQ(texts(view.findChildren<QLabel *>(QStringLiteral("dbiKpiValue"))), (QStringList{"4.0K", "—"}));
    EXPECT_TRUE(view.findChild<QScrollArea *>());

    // Thirteen measures: the thirteenth tile takes the first colour again.
    QList<DbiResolvedField> many;
    QList<Json> row;
    for (int i = 0; i < 13; ++i) {
        many << DbiResolvedField{QStringLiteral("m%1").arg(i), QStringLiteral("M%1").arg(i), DbiShelfSlot::rows};
        row << Json(i);
    }
    _KpiView thirteen(result({}, many, {row}), AppTheme::lightColors());
    const QList<QLabel *> values = thirteen.findChildren<QLabel *>(QStringLiteral("dbiKpiValue"));
    ASSERT_EQ(values.size(), 13);
    EXPECT_TRUE(values[0]->styleSheet().contains(AppTheme::css(QColor(0x4F86F7))));
    EXPECT_TRUE(values[1]->styleSheet().contains(AppTheme::css(QColor(0x34C4A9))));
    EXPECT_TRUE(values[12]->styleSheet().contains(AppTheme::css(QColor(0x4F86F7))));

    _KpiView none(result({kRegion}, {}, {{"N"}}), AppTheme::lightColors());
    EXPECT_TRUE(none.findChild<_EmptyChart *>());
}

TEST(DbiChartViewTest, ShowsThePlaceholderKpiPivotOrPaintedChart) {
    AppStrings::setLanguage(QStringLiteral("id"));
    const DbiPill city = DbiPill::forField(DbiField::typed("city", "text"));
    const DbiPill sales = DbiPill::forField(DbiField::typed("sales", "int"));
    const DbiResultSet rows = result({field("f0", "City")}, {kSales}, {{"Oslo", 1}, {"Rome", 2}});
    const DbiResultSet none = result({field("f0", "City")}, {kSales}, {});
    const struct {
        const char *name;
        DbiResultSet result;
        DbiShelf shelf;
        DbiChartType type;
        const char *shows; // object name of the content
    } cases[] = {
        {"no rows, bar", none, {}, DbiChartType::bar, "dbiChartEmpty"},
        {"no rows, kpi", none, {}, DbiChartType::kpi, "dbiChartEmpty"},
        {"no rows, pivot", none, {}, DbiChartType::pivotTable, "dbiChartEmpty"},
        {"auto with one measure", rows, {.rows = {sales}}, DbiChartType::auto_, "dbiKpiView"},
        {"auto with two dimensions", rows, {.columns = {city}, .rows = {city}}, DbiChartType::auto_, "dbiPivotView"},
        {"auto with a dimension and a measure", rows, {.columns = {city}, .rows = {sales}}, DbiChartType::auto_,
         "dbiPaintedChart"},
        {"pie", rows, {}, DbiChartType::pie, "dbiPaintedChart"},
    };
    for (const auto &c : cases) {
        DbiChartView view(c.result, c.shelf, c.type, true);
        ASSERT_TRUE(view.content()) << c.name;
        EXPECT_EQ(view.content()->objectName(), QLatin1String(c.shows)) << c.name;
    }

    DbiChartView empty(none, {}, DbiChartType::kpi, true);
    auto *note = empty.findChild<QLabel *>(QStringLiteral("dbiChartEmptyText"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("Tidak ada data untuk divisualisasikan"));

    DbiChartView noFit(rows, {}, DbiChartType::heatmap, true);
    auto *text = noFit.findChild<QLabel *>(QStringLiteral("dbiChartNoFit"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Kombinasi field belum cukup untuk grafik ini"));
    EXPECT_EQ(text->font().pixelSize(), 13);
    EXPECT_FALSE(noFit.findChild<_DbiPainter *>());
    AppStrings::setLanguage(QStringLiteral("en"));
}

TEST(DbiChartViewTest, TheLegendShowsOnlyWithMoreThanOneEntry) {
    const DbiResolvedField city = field("f0", "City");
    const struct {
        const char *name;
        DbiResultSet result;
        DbiChartType type;
        qsizetype entries; // 0: no legend
    } cases[] = {
        {"one series", result({city}, {kSales}, {{"Oslo", 1}, {"Rome", 2}}), DbiChartType::bar, 0},
        {"a colour dimension", result({city, kTeam}, {kSales}, {{"Oslo", "A", 1}, {"Rome", "B", 2}}), DbiChartType::bar, 2},
        {"a one-row pie", result({city}, {kSales}, {{"Oslo", 1}}), DbiChartType::pie, 0},
        {"a pie of three", result({city}, {kSales}, {{"a", 1}, {"b", 2}, {"c", 3}}), DbiChartType::pie, 3},
        {"a tree map", result({city}, {kSales}, {{"a", 1}, {"b", 2}}), DbiChartType::treemap, 0},
    };
    for (const auto &c : cases) {
        DbiChartView view(c.result, {}, c.type, true);
        QWidget *legend = view.findChild<QWidget *>(QStringLiteral("dbiChartLegend"));
        EXPECT_EQ(legend != nullptr, c.entries > 0) << c.name;
        if (legend) {
            EXPECT_EQ(legend->findChildren<QWidget *>(QStringLiteral("dbiLegendEntry")).size(), c.entries) << c.name;
        }
    }
}

TEST(DbiChartViewTest, BuildsAgainForANewInputOrTheme) {
    const DbiResultSet rows = result({field("f0", "City")}, {kSales}, {{"Oslo", 1}, {"Rome", 2}});
    DbiChartView view(rows, {}, DbiChartType::bar, false);
    auto *canvas = view.findChild<_DbiPainter *>();
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(canvas->input().showValues);
    EXPECT_EQ(canvas->input().colors, DbiChartColors::from(AppTheme::lightColors()));

    view.setInput(rows, {}, DbiChartType::line, true);
    canvas = view.findChild<_DbiPainter *>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->input().spec->mode, _PaintMode::line);
    EXPECT_TRUE(canvas->input().showValues);

    AppTheme::apply(true);
    QCoreApplication::processEvents();
    canvas = view.findChild<_DbiPainter *>();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->input().colors, DbiChartColors::from(AppTheme::darkColors()));
    AppTheme::apply(false);
}

// Every kind in one host, light and dark, narrow and wide: WF_SCREENSHOT=/tmp/dbi.png saves
// /tmp/dbi-<width>-<theme>.png.
TEST(DbiChartViewTest, EveryKindInATestHost) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT is not set";
    const DbiResolvedField month = field("f0", "Bulan"), region = field("f1", "Wilayah", DbiShelfSlot::color);
    const DbiResolvedField sales = field("f2", "Penjualan", DbiShelfSlot::rows);
    const DbiResolvedField cost = field("f3", "Biaya", DbiShelfSlot::size);
    QList<QList<Json>> rows;
    const char *months[] = {"Jan", "Feb", "Mar", "Apr", "Mei", "Jun"};
    const char *regions[] = {"Jawa", "Sumatra", "Bali"};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 3; ++j) rows << QList<Json>{months[i], regions[j], 1200 + 900 * ((i * 7 + j * 5) % 6) - 300 * j, 400 + 150 * i + 90 * j};
    const DbiResultSet byRegion = result({month, region}, {sales, cost}, rows);
    QList<QList<Json>> single;
    for (int i = 0; i < 6; ++i) single << QList<Json>{months[i], 1500 + 700 * ((i * 5) % 4) - 400 * (i == 3)};
    const DbiResultSet byMonth = result({month}, {sales}, single);
    const DbiResultSet pivot = result({field("f0", "Bulan"), field("f1", "Wilayah", DbiShelfSlot::rows)}, {sales}, rows);
    const DbiResultSet kpi = result({}, {sales, cost, field("f4", "Margin")}, {{125000, 48200, "x"}});
    const DbiResultSet nothing = result({month}, {sales}, {});
    const struct {
        const char *caption;
        DbiResultSet result;
        DbiChartType type;
    } charts[] = {
        {"Bar", byMonth, DbiChartType::bar},         {"Bar (grup)", byRegion, DbiChartType::bar},
        {"Bar (tumpuk)", byRegion, DbiChartType::barStacked}, {"Line", byRegion, DbiChartType::line},
        {"Area", byRegion, DbiChartType::area},      {"Pie", byMonth, DbiChartType::pie},
        {"Scatter", byRegion, DbiChartType::scatter}, {"Heatmap", byRegion, DbiChartType::heatmap},
        {"Treemap", byMonth, DbiChartType::treemap}, {"KPI", kpi, DbiChartType::kpi},
        {"Pivot", pivot, DbiChartType::pivotTable},  {"Kosong", nothing, DbiChartType::bar},
    };
    shotfolder::eachLook({720, 1440}, [&](int width, const QString &suffix) {
        QWidget host;
        host.setAutoFillBackground(true);
        auto *grid = new QGridLayout(&host);
        grid->setSpacing(12);
        const int columns = width >= 1000 ? 4 : 2;
        for (int i = 0; i < int(std::size(charts)); ++i) {
            auto *cell = new QWidget(&host);
            cell->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(AppTheme::colors().surfaceContainerLow)));
            auto *col = new QVBoxLayout(cell);
            col->addWidget(new QLabel(QString::fromUtf8(charts[i].caption), cell));
            col->addWidget(new DbiChartView(charts[i].result, {}, charts[i].type, true, cell), 1);
            grid->addWidget(cell, i / columns, i % columns);
        }
        const int rowsOfCells = (int(std::size(charts)) + columns - 1) / columns;
        host.resize(width, rowsOfCells * 300);
        host.show();
        QCoreApplication::processEvents();
        shotfolder::save(host, suffix);
    });
}

} // namespace dbi_chart_view_test

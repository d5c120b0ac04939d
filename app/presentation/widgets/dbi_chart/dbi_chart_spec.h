#pragma once
// The front half of the BI chart library: the chart kind advisor, the number label, the
// series palette, the theme colours of a chart and the drawing plan a painted chart follows.
//
// - Everything here is a plain value derived anew from a DbiResultSet on every build; the
//   result set is never changed and nothing is kept between builds.
// - Cell values that are not numbers count as 0 in axis sums, pie slices and tree-map cells,
//   skip the row in a scatter plot and leave a heat-map cell empty.
// - Only the advisor reads the shelf (for the kind `auto`).
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/dbi_models.h"

namespace AppTheme {
struct ColorScheme;
}

// The 12 series colours; entry i takes colour number i modulo 12.
QColor dbiPaletteColor(int index);

// 1.2K, 100K, 123M, 2.5B, 42, 3.14, -0.50: one decimal (none from 100 upwards) after K, M
// and B; plain numbers whole or with two decimals.
QString dbiFormatNumber(double x);

// The three colours every chart part takes from the theme.
struct DbiChartColors {
    QColor text; // onSurfaceVariant, else onSurface
    QColor axis; // the text colour at 35 %
    QColor grid; // the text colour at 12 %
    static DbiChartColors from(const AppTheme::ColorScheme &scheme);
    bool operator==(const DbiChartColors &) const = default;
};

struct DbiChartAdvisor {
    // Never `auto_`.
    static DbiChartType suggest(const DbiShelf &shelf);
    // suggest() for `auto_`, else the kind itself.
    static DbiChartType resolve(DbiChartType type, const DbiShelf &shelf);
};

enum class _PaintMode { bars, stackedBars, groupedBars, line, area, pie, scatter, heatmap, treemap };

struct _Series {
    QString name;
    QList<std::optional<double>> values; // one per category; none: no value there
    bool operator==(const _Series &) const = default;
};

struct _ScatterPt {
    double x = 0;
    double y = 0;
    int group = 0; // index into the legend and the palette
    bool operator==(const _ScatterPt &) const = default;
};

// A field a kind does not use holds an empty list.
struct _ChartSpec {
    _PaintMode mode = _PaintMode::bars;
    QStringList categories;
    QList<_Series> series;
    QList<_ScatterPt> points;
    QStringList labels;
    QList<double> values;
    QString title;
    QStringList legend;
    QStringList heatColumns;
    QStringList heatRows;
    QList<QList<std::optional<double>>> heatGrid; // one list per heat row, one entry per column

    static _ChartSpec axis(QStringList categories, QStringList legend, _PaintMode mode, QList<_Series> series,
                           QString title);
    static _ChartSpec pie(QStringList labels, QStringList legend, QList<double> values);
    static _ChartSpec scatter(QStringList legend, QList<_ScatterPt> points, QString title);
    // Heat columns from the first dimension, heat rows from the second, the last row of a pair wins.
    static _ChartSpec heatmap(const DbiResultSet &result, const DbiResolvedField &measure,
                              const DbiResolvedField &firstDim, const DbiResolvedField &secondDim);
    static _ChartSpec treemap(QStringList labels, QStringList legend, QList<double> values);
    bool operator==(const _ChartSpec &) const = default;
};

namespace dbichart {

// The first dimension of slot columns, else of rows, else the first of any slot.
std::optional<DbiResolvedField> primaryDim(const DbiResultSet &result);
// The first dimension of slot color, else the first whose alias differs from the primary's.
std::optional<DbiResolvedField> seriesDim(const DbiResultSet &result, const std::optional<DbiResolvedField> &primary);
// The spec of a resolved kind, none when the result's fields do not fit it (kpi, pivotTable
// and auto give none too).
std::optional<_ChartSpec> _buildSpec(const DbiResultSet &result, DbiChartType resolved);

} // namespace dbichart

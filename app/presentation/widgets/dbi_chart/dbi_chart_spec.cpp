#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"

#include <QHash>
#include <array>
#include <cmath>

#include "core/theme/app_theme.h"

QColor dbiPaletteColor(int index) {
    static constexpr std::array<QRgb, 12> palette{0xFF4F86F7, 0xFF34C4A9, 0xFFF5A623, 0xFFEF6F6C, 0xFF9B7EDE, 0xFF54C0E8,
                                                  0xFFF78DA7, 0xFF7DD87D, 0xFFE8A33D, 0xFF6C8AE4, 0xFF00B8A9, 0xFFB0778E};
    const int n = int(palette.size());
    return QColor::fromRgba(palette[size_t(((index % n) + n) % n)]);
}

QString dbiFormatNumber(double x) {
    const double a = std::fabs(x);
    const auto scaled = [&](double unit, const char *suffix) {
        return QString::number(x / unit, 'f', a < unit * 100 ? 1 : 0) + QLatin1String(suffix);
    };
    if (a >= 1e9) return scaled(1e9, "B");
    if (a >= 1e6) return scaled(1e6, "M");
    if (a >= 1e3) return scaled(1e3, "K");
    if (x == 0) return QStringLiteral("0"); // no "-0"
    return QString::number(x, 'f', x == std::floor(x) ? 0 : 2);
}

DbiChartColors DbiChartColors::from(const AppTheme::ColorScheme &scheme) {
    DbiChartColors c;
    c.text = scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface;
    c.axis = AppTheme::withAlpha(c.text, 0.35);
    c.grid = AppTheme::withAlpha(c.text, 0.12);
    return c;
}

DbiChartType DbiChartAdvisor::suggest(const DbiShelf &shelf) {
    const QList<DbiPill> dims = shelf.dimensionPills();
    const qsizetype d = dims.size(), m = shelf.measurePills().size();
    if (d == 0 && m >= 1) return DbiChartType::kpi;
    if (d >= 1 && m == 0) return d == 1 ? DbiChartType::bar : DbiChartType::pivotTable;
    if (m >= 2 && d <= 1) return DbiChartType::scatter;
    if (d == 1 && m >= 1) {
        for (const DbiPill &p : dims)
            if (p.field.dataType == DbiDataType::date) return DbiChartType::line;
        return DbiChartType::bar;
    }
    if (d == 2 && m >= 1) return DbiChartType::heatmap;
    return d >= 3 ? DbiChartType::pivotTable : DbiChartType::bar;
}

DbiChartType DbiChartAdvisor::resolve(DbiChartType type, const DbiShelf &shelf) {
    return type == DbiChartType::auto_ ? suggest(shelf) : type;
}

_ChartSpec _ChartSpec::axis(QStringList categories, QStringList legend, _PaintMode mode, QList<_Series> series,
                            QString title) {
    _ChartSpec s;
    s.mode = mode;
    s.categories = std::move(categories);
    s.legend = std::move(legend);
    s.series = std::move(series);
    s.title = std::move(title);
    return s;
}

_ChartSpec _ChartSpec::pie(QStringList labels, QStringList legend, QList<double> values) {
    _ChartSpec s;
    s.mode = _PaintMode::pie;
    s.labels = std::move(labels);
    s.legend = std::move(legend);
    s.values = std::move(values);
    return s;
}

_ChartSpec _ChartSpec::scatter(QStringList legend, QList<_ScatterPt> points, QString title) {
    _ChartSpec s;
    s.mode = _PaintMode::scatter;
    s.legend = std::move(legend);
    s.points = std::move(points);
    s.title = std::move(title);
    return s;
}

_ChartSpec _ChartSpec::treemap(QStringList labels, QStringList legend, QList<double> values) {
    _ChartSpec s = pie(std::move(labels), std::move(legend), std::move(values));
    s.mode = _PaintMode::treemap;
    return s;
}

namespace dbi_chart_spec_local {

// Distinct texts in order of first appearance, with each text's index.
struct FirstSeen {
    QStringList texts;
    QHash<QString, int> index;
    int add(const QString &text) {
        auto it = index.constFind(text);
        if (it != index.constEnd()) return *it;
        texts << text;
        index.insert(text, int(texts.size() - 1));
        return int(texts.size() - 1);
    }
};

} // namespace dbi_chart_spec_local
using namespace dbi_chart_spec_local;

_ChartSpec _ChartSpec::heatmap(const DbiResultSet &result, const DbiResolvedField &measure,
                               const DbiResolvedField &firstDim, const DbiResolvedField &secondDim) {
    FirstSeen columns, rows;
    struct Cell {
        int row, column;
        std::optional<double> value;
    };
    QList<Cell> cells;
    cells.reserve(result.rows().size());
    for (const DbiRow &row : result.rows()) {
        const int c = columns.add(DbiResultSet::strAt(row, firstDim.alias));
        const int r = rows.add(DbiResultSet::strAt(row, secondDim.alias));
        cells << Cell{r, c, DbiResultSet::numAt(row, measure.alias)};
    }
    _ChartSpec s;
    s.mode = _PaintMode::heatmap;
    s.heatColumns = columns.texts;
    s.heatRows = rows.texts;
    s.heatGrid = QList<QList<std::optional<double>>>(rows.texts.size(),
                                                     QList<std::optional<double>>(columns.texts.size()));
    for (const Cell &cell : cells) s.heatGrid[cell.row][cell.column] = cell.value;
    s.legend = {measure.label};
    s.title = firstDim.label;
    return s;
}

namespace dbichart {

std::optional<DbiResolvedField> primaryDim(const DbiResultSet &result) {
    for (DbiShelfSlot slot : {DbiShelfSlot::columns, DbiShelfSlot::rows}) {
        const QList<DbiResolvedField> dims = result.dimsInSlot(slot);
        if (!dims.isEmpty()) return dims.first();
    }
    if (!result.dimensions().isEmpty()) return result.dimensions().first();
    return std::nullopt;
}

std::optional<DbiResolvedField> seriesDim(const DbiResultSet &result, const std::optional<DbiResolvedField> &primary) {
    const QList<DbiResolvedField> color = result.dimsInSlot(DbiShelfSlot::color);
    if (!color.isEmpty()) return color.first();
    for (const DbiResolvedField &d : result.dimensions())
        if (!primary || d.alias != primary->alias) return d;
    return std::nullopt;
}

namespace dbi_chart_spec_steps {

_ChartSpec axisSpec(const DbiResultSet &result, DbiChartType type, const DbiResolvedField &primary,
                    const DbiResolvedField &m) {
    const std::optional<DbiResolvedField> series = seriesDim(result, primary);
    FirstSeen categories;
    QList<_Series> out;
    if (!series) {
        QList<std::optional<double>> sums;
        for (const DbiRow &row : result.rows()) {
            const int c = categories.add(DbiResultSet::strAt(row, primary.alias));
            if (c == sums.size()) sums << 0.0;
            *sums[c] += DbiResultSet::numAt(row, m.alias).value_or(0);
        }
        out << _Series{m.label, sums};
    } else {
        FirstSeen names;
        for (const DbiRow &row : result.rows()) {
            const int c = categories.add(DbiResultSet::strAt(row, primary.alias));
            const int s = names.add(DbiResultSet::strAt(row, series->alias));
            if (s == out.size()) out << _Series{names.texts.last(), {}};
            QList<std::optional<double>> &values = out[s].values;
            if (values.size() <= c) values.resize(c + 1);
            values[c] = values[c].value_or(0) + DbiResultSet::numAt(row, m.alias).value_or(0);
        }
        for (_Series &s : out) s.values.resize(categories.texts.size());
    }
    _PaintMode mode = _PaintMode::bars;
    switch (type) {
    case DbiChartType::bar: mode = out.size() == 1 ? _PaintMode::bars : _PaintMode::groupedBars; break;
    case DbiChartType::barStacked: mode = _PaintMode::stackedBars; break;
    case DbiChartType::barGrouped: mode = _PaintMode::groupedBars; break;
    case DbiChartType::line: mode = _PaintMode::line; break;
    default: mode = _PaintMode::area; break;
    }
    QStringList legend;
    for (const _Series &s : out) legend << s.name;
    return _ChartSpec::axis(categories.texts, legend, mode, out, primary.label);
}

// One slice or cell per row: the primary's text and the measure's absolute value.
void perRow(const DbiResultSet &result, const DbiResolvedField &primary, const DbiResolvedField &m,
            QStringList &labels, QList<double> &values) {
    for (const DbiRow &row : result.rows()) {
        labels << DbiResultSet::strAt(row, primary.alias);
        values << std::fabs(DbiResultSet::numAt(row, m.alias).value_or(0));
    }
}

std::optional<_ChartSpec> scatterSpec(const DbiResultSet &result) {
    const QList<DbiResolvedField> &measures = result.measures();
    if (measures.size() < 2) return std::nullopt;
    const DbiResolvedField &xm = measures[0], &ym = measures[1];
    std::optional<DbiResolvedField> colour;
    const QList<DbiResolvedField> slotColour = result.dimsInSlot(DbiShelfSlot::color);
    if (!slotColour.isEmpty())
        colour = slotColour.first();
    else if (!result.dimensions().isEmpty())
        colour = result.dimensions().first();
    FirstSeen groups;
    QList<_ScatterPt> points;
    for (const DbiRow &row : result.rows()) {
        const auto x = DbiResultSet::numAt(row, xm.alias), y = DbiResultSet::numAt(row, ym.alias);
        if (!x || !y) continue;
        points << _ScatterPt{*x, *y, colour ? groups.add(DbiResultSet::strAt(row, colour->alias)) : 0};
    }
    if (points.isEmpty()) return std::nullopt;
    return _ChartSpec::scatter(colour ? groups.texts : QStringList{xm.label}, points, xm.label);
}

} // namespace dbi_chart_spec_steps
using namespace dbi_chart_spec_steps;

std::optional<_ChartSpec> _buildSpec(const DbiResultSet &result, DbiChartType resolved) {
    const std::optional<DbiResolvedField> primary = primaryDim(result);
    const QList<DbiResolvedField> &measures = result.measures();
    switch (resolved) {
    case DbiChartType::bar:
    case DbiChartType::barStacked:
    case DbiChartType::barGrouped:
    case DbiChartType::line:
    case DbiChartType::area:
        if (!primary || measures.isEmpty()) return std::nullopt;
        return axisSpec(result, resolved, *primary, measures.first());
    case DbiChartType::pie:
    case DbiChartType::treemap: {
        if (!primary || measures.isEmpty()) return std::nullopt;
        QStringList labels;
        QList<double> values;
        perRow(result, *primary, measures.first(), labels, values);
        if (resolved == DbiChartType::pie) return _ChartSpec::pie(labels, labels, values);
        return _ChartSpec::treemap(labels, {measures.first().label}, values);
    }
    case DbiChartType::scatter: return scatterSpec(result);
    case DbiChartType::heatmap:
        if (result.dimensions().size() < 2 || measures.isEmpty()) return std::nullopt;
        return _ChartSpec::heatmap(result, measures.first(), result.dimensions()[0], result.dimensions()[1]);
    default: return std::nullopt;
    }
}

} // namespace dbichart

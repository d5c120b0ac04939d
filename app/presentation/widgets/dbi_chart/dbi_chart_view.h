#pragma once
// The one chart view of the BI tools: the worksheet screen, each dashboard tile and each
// notebook cell hand it a result set and the shelf that produced it, and it shows either the
// empty placeholder, the KPI tiles, the pivot grid or a painted chart with its legend.
//
// - Stateless: every build derives everything again from the result (the shelf only resolves
//   the kind `auto`); a new input or a theme change builds again.
// - No rows shows the placeholder for every kind, KPI and pivot included; fields that do not
//   fit the kind show "Kombinasi field belum cukup untuk grafik ini".
//
// Object names for tests: the placeholder "dbiChartEmpty", the no-fit text "dbiChartNoFit",
// the painted chart "dbiPaintedChart" with its canvas "dbiChartCanvas" and legend
// "dbiChartLegend" (entries "dbiLegendEntry"), the KPI view "dbiKpiView", the pivot "dbiPivotView".
#include <QWidget>
#include <optional>

#include "core/theme/app_theme.h"
#include "domain/models/dbi_models.h"
#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"
#include "presentation/widgets/dbi_chart/dbi_empty_chart.h"

class _DbiPainter;
class QVBoxLayout;

class _PaintedChart : public QWidget {
    Q_OBJECT

public:
    _PaintedChart(const DbiResultSet &result, DbiChartType resolved, bool showValues, const AppTheme::ColorScheme &scheme,
                  QWidget *parent = nullptr);

    // None when the fields do not fit the kind.
    const std::optional<_ChartSpec> &spec() const { return m_spec; }
    _DbiPainter *canvas() const { return m_canvas; }
    // A wrapping, centred row of palette squares with the names.
    static QWidget *_legend(const QStringList &names, const DbiChartColors &colors, QWidget *parent);

private:
    std::optional<_ChartSpec> m_spec;
    _DbiPainter *m_canvas = nullptr;
};

class DbiChartView : public QWidget {
    Q_OBJECT

public:
    DbiChartView(DbiResultSet result, DbiShelf shelf, DbiChartType type, bool showValues, QWidget *parent = nullptr);

    void setInput(DbiResultSet result, DbiShelf shelf, DbiChartType type, bool showValues);
    // The kind actually shown (auto resolved).
    DbiChartType resolvedType() const { return DbiChartAdvisor::resolve(m_type, m_shelf); }
    // What the view shows now: an _EmptyChart, _KpiView, _PivotView or _PaintedChart.
    QWidget *content() const { return m_content; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();

    DbiResultSet m_result;
    DbiShelf m_shelf;
    DbiChartType m_type;
    bool m_showValues;
    bool m_builtDark = false;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
};

#include "presentation/widgets/dbi_chart/dbi_chart_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "core/l10n/app_strings.h"
#include "presentation/widgets/dbi_chart/dbi_painter.h"
#include "presentation/widgets/dbi_chart/dbi_pivot_view.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"

QWidget *_PaintedChart::_legend(const QStringList &names, const DbiChartColors &colors, QWidget *parent) {
    auto *legend = new QWidget(parent);
    legend->setObjectName(QStringLiteral("dbiChartLegend"));
    auto *flow = new FlowLayout(legend, 12);
    flow->setCentered(true);
    flow->setContentsMargins(8, 0, 8, 6);
    for (int i = 0; i < names.size(); ++i) {
        auto *entry = new QWidget(legend);
        entry->setObjectName(QStringLiteral("dbiLegendEntry"));
        auto *row = new QHBoxLayout(entry);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto *square = new QLabel(entry);
        square->setFixedSize(10, 10);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::css(dbiPaletteColor(i))));
        row->addWidget(square);
        row->addWidget(Kit::label(names[i], colors.text, 11, QFont::Normal, entry));
        flow->addWidget(entry);
    }
    return legend;
}

_PaintedChart::_PaintedChart(const DbiResultSet &result, DbiChartType resolved, bool showValues,
                             const AppTheme::ColorScheme &scheme, QWidget *parent)
    : QWidget(parent), m_spec(dbichart::_buildSpec(result, resolved)) {
    setObjectName(QStringLiteral("dbiPaintedChart"));
    const DbiChartColors colors = DbiChartColors::from(scheme);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!m_spec) {
        QLabel *note = Kit::label(tr_("dbichart_fields_missing"), colors.text, 13, QFont::Normal, this);
        note->setObjectName(QStringLiteral("dbiChartNoFit"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        col->addWidget(note);
        return;
    }
    auto *inset = new QVBoxLayout;
    inset->setContentsMargins(8, 8, 8, 8);
    m_canvas = new _DbiPainter({std::make_shared<const _ChartSpec>(*m_spec), showValues, colors}, this);
    inset->addWidget(m_canvas);
    col->addLayout(inset, 1);
    if (m_spec->legend.size() > 1) col->addWidget(_legend(m_spec->legend, colors, this));
}

DbiChartView::DbiChartView(DbiResultSet result, DbiShelf shelf, DbiChartType type, bool showValues, QWidget *parent)
    : QWidget(parent), m_result(std::move(result)), m_shelf(std::move(shelf)), m_type(type), m_showValues(showValues) {
    setObjectName(QStringLiteral("dbiChartView"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void DbiChartView::setInput(DbiResultSet result, DbiShelf shelf, DbiChartType type, bool showValues) {
    m_result = std::move(result);
    m_shelf = std::move(shelf);
    m_type = type;
    m_showValues = showValues;
    build();
}

void DbiChartView::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_builtDark)) build();
}

void DbiChartView::build() {
    if (m_content) {
        // A theme change reaches every widget from one list: the old parts must outlive it.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_builtDark = AppTheme::isDark();
    const AppTheme::ColorScheme &scheme = AppTheme::colors();
    if (m_result.isEmpty()) {
        m_content = new _EmptyChart(scheme, this);
    } else {
        switch (const DbiChartType kind = resolvedType()) {
        case DbiChartType::kpi: m_content = new _KpiView(m_result, scheme, this); break;
        case DbiChartType::pivotTable: m_content = new _PivotView(m_result, scheme, this); break;
        default: m_content = new _PaintedChart(m_result, kind, m_showValues, scheme, this); break;
        }
    }
    m_layout->addWidget(m_content);
}

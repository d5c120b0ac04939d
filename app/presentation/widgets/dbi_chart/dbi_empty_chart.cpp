#include "presentation/widgets/dbi_chart/dbi_empty_chart.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "presentation/widgets/dbi_chart/dbi_chart_spec.h"
#include "presentation/widgets/kit/label.h"

_EmptyChart::_EmptyChart(const AppTheme::ColorScheme &scheme, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dbiChartEmpty"));
    const QColor text = DbiChartColors::from(scheme).text;
    auto *col = new QVBoxLayout(this);
    col->setSpacing(10);
    col->addStretch(1);
    QLabel *icon = Kit::iconLabel(QStringLiteral("bar_chart"), AppTheme::withAlpha(text, 0.35), 48, this);
    col->addWidget(icon, 0, Qt::AlignHCenter);
    QLabel *note = Kit::label(tr_("dbichart_no_data"), text, 13, QFont::Normal, this);
    note->setObjectName(QStringLiteral("dbiChartEmptyText"));
    note->setAlignment(Qt::AlignCenter);
    col->addWidget(note, 0, Qt::AlignHCenter);
    col->addStretch(1);
}

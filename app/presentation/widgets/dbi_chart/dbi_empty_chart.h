#pragma once
// The placeholder of the BI charts for a result without rows (and the KPI view without a
// measure): a faded bar-chart icon above "Tidak ada data untuk divisualisasikan", centred.
#include <QWidget>

#include "core/theme/app_theme.h"

class _EmptyChart : public QWidget {
    Q_OBJECT

public:
    explicit _EmptyChart(const AppTheme::ColorScheme &scheme, QWidget *parent = nullptr);
};

#include "presentation/screens/shell/topbar/topbar_indicators.h"

#include <QHBoxLayout>

#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/topbar/focus_indicator.h"
#include "presentation/screens/shell/topbar/pomodoro_indicator.h"
#include "presentation/screens/shell/topbar/topbar_system_stats.h"

TopbarIndicators::TopbarIndicators(std::function<void(int)> onNavigate, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topbarIndicators"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto go = [onNavigate](int index) {
        return [onNavigate, index] {
            if (onNavigate) onNavigate(index);
        };
    };
    m_stats = new TopbarSystemStats(go(Nav::kSystemMonitor), this);
    m_pomodoro = new TopbarPomodoro(go(Nav::kPomodoro), this);
    m_focus = new TopbarFocus(go(Nav::kFocus), this);
    h->addWidget(m_stats, 0, Qt::AlignVCenter);
    h->addWidget(m_pomodoro, 0, Qt::AlignVCenter);
    h->addWidget(m_focus, 0, Qt::AlignVCenter);
}

#include "presentation/screens/system_monitor/system_monitor_card_grid.h"

#include <QEvent>
#include <QLayout>
#include <algorithm>
#include <cmath>

#include "presentation/screens/system_monitor/system_monitor_rules.h"

SystemMonitorCardGrid::SystemMonitorCardGrid(QWidget *parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SystemMonitorCardGrid::addCard(QWidget *card) {
    card->setParent(this);
    m_cards << card;
    card->show();
    updateGeometry();
}

int SystemMonitorCardGrid::columns() const { return SystemMonitorRules::gridColumns(width()); }

int SystemMonitorCardGrid::arrange(int width, bool apply) const {
    const int columns = SystemMonitorRules::gridColumns(width);
    const double cardWidth = SystemMonitorRules::cardWidth(width);
    const int gap = SystemMonitorRules::kGridGap;
    int y = 0;
    for (qsizetype start = 0; start < m_cards.size(); start += columns) {
        int rowHeight = 0;
        const qsizetype end = std::min<qsizetype>(start + columns, m_cards.size());
        for (qsizetype i = start; i < end; ++i) {
            QWidget *card = m_cards[i];
            const int w = int(std::floor(cardWidth));
            const int h = card->hasHeightForWidth() ? card->heightForWidth(w) : card->sizeHint().height();
            rowHeight = std::max(rowHeight, h);
        }
        if (apply)
            for (qsizetype i = start; i < end; ++i) {
                const int x = int(std::round(double(i - start) * (cardWidth + gap)));
                m_cards[i]->setGeometry(x, y, int(std::floor(cardWidth)), rowHeight);
            }
        y += rowHeight + gap;
    }
    return std::max(0, y - gap);
}

int SystemMonitorCardGrid::heightForWidth(int width) const { return arrange(width, false); }

QSize SystemMonitorCardGrid::sizeHint() const {
    const int w = std::max(width(), 320);
    return {w, arrange(w, false)};
}

void SystemMonitorCardGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool SystemMonitorCardGrid::event(QEvent *event) {
    // A card whose content changed size asks for a new arrangement.
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

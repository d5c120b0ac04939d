#include "presentation/widgets/kit/flow_box.h"

#include <QResizeEvent>

FlowBox::FlowBox(int spacing, QWidget *parent) : QWidget(parent), m_spacing(spacing) {
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
}

void FlowBox::addWidget(QWidget *w) {
    w->setParent(this);
    m_items << w;
    w->show();
    updateGeometry();
    place(width(), true);
}

void FlowBox::clear() {
    for (QWidget *w : m_items) {
        w->hide();
        w->deleteLater();
    }
    m_items.clear();
    updateGeometry();
}

int FlowBox::place(int width, bool apply) const {
    int x = 0, y = 0, rowHeight = 0;
    for (QWidget *w : m_items) {
        const QSize s = w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
        if (x > 0 && x + s.width() > width) {
            x = 0;
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        if (apply) w->setGeometry(x, y, s.width(), s.height());
        x += s.width() + m_spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return m_items.isEmpty() ? 0 : y + rowHeight;
}

int FlowBox::heightForWidth(int width) const { return place(width, false); }

QSize FlowBox::sizeHint() const {
    int w = 0;
    for (QWidget *item : m_items) w += item->sizeHint().width() + m_spacing;
    return {std::max(0, w - m_spacing), heightForWidth(std::max(width(), 200))};
}

QSize FlowBox::minimumSizeHint() const {
    int w = 0;
    for (QWidget *item : m_items) w = std::max(w, item->sizeHint().width());
    return {w, heightForWidth(std::max(width(), w))};
}

void FlowBox::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(event->size().width(), true);
}

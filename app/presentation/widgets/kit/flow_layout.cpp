#include "presentation/widgets/kit/flow_layout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
    setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem *item = takeAt(0)) delete item;
}

void FlowLayout::clear() {
    while (QLayoutItem *item = takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

void FlowLayout::setCentered(bool centered) {
    m_centered = centered;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item) {
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const { return int(m_items.size()); }

QLayoutItem *FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

bool FlowLayout::hasHeightForWidth() const { return true; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

QSize FlowLayout::sizeHint() const {
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = qMax(height, hint.height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return QSize(width + qMax(0, shown - 1) * spacing(), height) + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty()) size = size.expandedTo(item->sizeHint().expandedTo(item->minimumSize()));
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

int FlowLayout::arrange(const QRect &rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = spacing();
    int x = area.x(), y = area.y(), rowHeight = 0;
    QList<QLayoutItem *> row; // the items of the row being filled, placed when it ends
    const auto placeRow = [&] {
        if (apply) {
            const int used = x - gap - area.x();
            int left = area.x() + (m_centered ? qMax(0, (area.width() - used) / 2) : 0);
            for (QLayoutItem *item : row) {
                const QSize hint = item->sizeHint();
                item->setGeometry(QRect(QPoint(left, y), hint));
                left += hint.width() + gap;
            }
        }
        row.clear();
    };
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            placeRow();
            x = area.x();
            y += rowHeight + gap;
            rowHeight = 0;
        }
        row << item;
        x += hint.width() + gap;
        rowHeight = qMax(rowHeight, hint.height());
    }
    placeRow();
    return y + rowHeight - area.y() + m.top() + m.bottom();
}

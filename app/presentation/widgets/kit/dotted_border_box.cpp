#include "presentation/widgets/kit/dotted_border_box.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace Kit {

DottedBorderBox::DottedBorderBox(const QColor &color, int radius, QWidget *parent)
    : QWidget(parent), m_color(color), m_radius(radius) {
    setCursor(Qt::PointingHandCursor);
}

void DottedBorderBox::setColor(const QColor &color) {
    m_color = color;
    update();
}

void DottedBorderBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, 1.5);
    pen.setDashPattern({6, 4});
    p.setPen(pen);
    QColor fill = m_color;
    fill.setAlphaF(0.04);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), m_radius, m_radius);
}

void DottedBorderBox::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace Kit

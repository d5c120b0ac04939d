#include "presentation/widgets/kit/dotted_border_box.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

DottedBorderBox::DottedBorderBox(QWidget *child, QColor borderColor, QWidget *parent)
    : QWidget(parent), m_child(child), m_color(std::move(borderColor)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    if (child) layout->addWidget(child);
}

void DottedBorderBox::setBorderColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void DottedBorderBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    const qreal inset = kStroke / 2;
    outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius, kRadius);
    // Dashes 6 long every 10 from the outline's start; the last one is cut at its end.
    const qreal length = outline.length();
    p.setPen(QPen(m_color, kStroke, Qt::SolidLine, Qt::RoundCap));
    for (qreal at = 0; at < length; at += kDash + kGap) {
        const qreal end = qMin(at + kDash, length);
        QPainterPath dash;
        constexpr int segments = 6; // enough to follow the corners
        dash.moveTo(outline.pointAtPercent(outline.percentAtLength(at)));
        for (int i = 1; i <= segments; ++i)
            dash.lineTo(outline.pointAtPercent(outline.percentAtLength(at + (end - at) * i / segments)));
        p.drawPath(dash);
    }
}

#include "presentation/widgets/kit/busy_spinner.h"

#include <QPainter>
#include <QTimer>

BusySpinner::BusySpinner(int size, QColor color, QWidget *parent) : QWidget(parent), m_color(color), m_timer(new QTimer(this)) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusySpinner::setColor(const QColor &color) {
    m_color = color;
    update();
}

void BusySpinner::setStrokeWidth(qreal width) {
    m_stroke = width;
    update();
}

void BusySpinner::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal pen = m_stroke > 0 ? m_stroke : qMax(1.5, width() / 8.0);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(rect()).adjusted(pen, pen, -pen, -pen), -m_angle * 16, 270 * 16);
}

void BusySpinner::showEvent(QShowEvent *) { m_timer->start(); }
void BusySpinner::hideEvent(QHideEvent *) { m_timer->stop(); }

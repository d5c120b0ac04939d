#include "presentation/widgets/kit/scale_entrance.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

namespace Kit {

ScaleEntrance::ScaleEntrance(QWidget *target, int milliseconds, QEasingCurve curve)
    : QWidget(target), m_target(target) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setDuration(milliseconds);
    m_animation.setEasingCurve(curve);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_scale = value.toReal();
        update();
    });
    connect(&m_animation, &QVariantAnimation::finished, this, [this] {
        m_scale = 1;
        hide();
        m_rendering = {};
    });
    target->installEventFilter(this);
    hide();
}

void ScaleEntrance::start() {
    m_animation.stop();
    hide();
    setGeometry(m_target->rect());
    m_rendering = m_target->grab();
    m_scale = m_animation.startValue().toReal();
    show();
    raise();
    m_animation.start();
}

void ScaleEntrance::showAt(qreal scale) {
    m_animation.stop();
    hide();
    m_scale = scale;
    if (scale >= 1) {
        m_rendering = {};
        return;
    }
    setGeometry(m_target->rect());
    m_rendering = m_target->grab();
    show();
    raise();
}

void ScaleEntrance::reset() {
    m_animation.stop();
    m_scale = 0;
    m_rendering = {};
    hide();
}

bool ScaleEntrance::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_target && event->type() == QEvent::Resize) setGeometry(m_target->rect());
    return QWidget::eventFilter(watched, event);
}

void ScaleEntrance::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The cover hides the live widget under it: the page's own background first.
    painter.fillRect(rect(), m_target->palette().window());
    if (m_rendering.isNull() || m_scale <= 0) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.scale(m_scale, m_scale);
    painter.translate(-centre);
    painter.drawPixmap(rect(), m_rendering);
}

} // namespace Kit

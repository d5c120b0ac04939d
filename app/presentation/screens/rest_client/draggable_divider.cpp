#include "presentation/screens/rest_client/draggable_divider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {
const QColor kIdleDark(0x30, 0x36, 0x3D);
const QColor kIdleLight(0xCB, 0xD5, 0xE1);
const QColor kActive(0x63, 0x66, 0xF1);

QColor mix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
} // namespace

DraggableDivider::DraggableDivider(bool dark, std::function<void(double)> onDrag, QWidget *parent)
    : QWidget(parent), m_dark(dark), m_onDrag(std::move(onDrag)), m_lineAnim(new QVariantAnimation(this)),
      m_gripAnim(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("restDivider"));
    setFixedHeight(kHeight);
    setCursor(Qt::SplitVCursor);
    setAttribute(Qt::WA_Hover);
    m_lineAnim->setDuration(120);
    m_gripAnim->setDuration(150);
    connect(m_lineAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_line = v.toReal();
        update();
    });
    connect(m_gripAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_grip = v.toReal();
        update();
    });
}

void DraggableDivider::setDark(bool dark) {
    m_dark = dark;
    update();
}

void DraggableDivider::updateLook() {
    const qreal target = isActive() ? 1.0 : 0.0;
    for (auto [anim, now] : {std::pair{m_lineAnim, m_line}, std::pair{m_gripAnim, m_grip}}) {
        anim->stop();
        anim->setStartValue(now);
        anim->setEndValue(target);
        anim->start();
    }
}

void DraggableDivider::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor line = mix(m_dark ? kIdleDark : kIdleLight, kActive, m_line);
    const qreal thickness = 1.0 + m_line;
    p.fillRect(QRectF(0, (height() - thickness) / 2.0, width(), thickness), line);
    if (m_grip <= 0.01) return;
    p.setOpacity(m_grip);
    const QRectF pill(width() / 2.0 - 14, 0.5, 28, height() - 1.0);
    p.setPen(Qt::NoPen);
    p.setBrush(line);
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setBrush(Qt::white);
    for (int i = -1; i <= 1; ++i) p.drawEllipse(QPointF(pill.center().x() + i * 6, pill.center().y()), 1.3, 1.3);
}

void DraggableDivider::enterEvent(QEnterEvent *event) {
    QWidget::enterEvent(event);
    m_hovered = true;
    updateLook();
}

void DraggableDivider::leaveEvent(QEvent *event) {
    QWidget::leaveEvent(event);
    m_hovered = false;
    updateLook();
}

void DraggableDivider::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_lastY = event->globalPosition().y();
    updateLook();
}

void DraggableDivider::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    const qreal y = event->globalPosition().y();
    const qreal dy = y - m_lastY;
    m_lastY = y;
    if (dy != 0 && m_onDrag) m_onDrag(dy);
}

void DraggableDivider::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !m_dragging) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    updateLook();
}

#include "presentation/widgets/kit/toggle_switch.h"

#include <QPainter>

#include "core/theme/app_theme.h"

ToggleSwitch::ToggleSwitch(bool checked, QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("toggleSwitch"));
    setCheckable(true);
    setChecked(checked);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(m_size);
}

void ToggleSwitch::setAccent(const QColor &color) {
    m_accent = color;
    update();
}

void ToggleSwitch::setTrackSize(const QSize &size) {
    m_size = size;
    setFixedSize(size);
    updateGeometry();
}

void ToggleSwitch::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal dim = isEnabled() ? 1.0 : 0.45;
    const QColor on = m_accent.isValid() ? m_accent : c.primary;
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(isChecked() ? Qt::NoPen : QPen(AppTheme::withOpacity(c.outline, dim), 1));
    p.setBrush(AppTheme::withOpacity(isChecked() ? on : c.surfaceContainerHighest, dim));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const qreal d = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(AppTheme::withOpacity(isChecked() ? QColor(Qt::white) : c.outline, dim));
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
}

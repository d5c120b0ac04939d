#include "presentation/widgets/filter_chip.h"

#include <QPainter>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::withOpacity;

QColor mixColors(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

_FilterChip::_FilterChip(QString label, QColor color, QWidget *parent)
    : QAbstractButton(parent), m_color(std::move(color)), m_anim(new QVariantAnimation(this)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFont(Kit::bodyFont(Kit::pt(8.5), QFont::Normal));
    m_anim->setDuration(120);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_mix = v.toReal();
        update();
    });
}

void _FilterChip::setLabel(const QString &label) {
    setText(label);
    updateGeometry();
    update();
}

void _FilterChip::setFadeMs(int ms) { m_anim->setDuration(ms); }

void _FilterChip::setSelected(bool on) {
    if (m_selected == on) return;
    m_selected = on;
    QFont f = font();
    f.setWeight(on ? QFont::DemiBold : QFont::Normal);
    setFont(f);
    m_anim->stop();
    if (!isVisible()) {
        m_mix = on ? 1.0 : 0.0;
        updateGeometry();
        return;
    }
    m_anim->setStartValue(m_mix);
    m_anim->setEndValue(on ? 1.0 : 0.0);
    m_anim->start();
    updateGeometry();
}

QSize _FilterChip::sizeHint() const {
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    return QSize(QFontMetrics(f).horizontalAdvance(text()) + 24, 30);
}

void _FilterChip::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    auto mix = [this](const QColor &a, const QColor &b) { return mixColors(a, b, m_mix); };
    const QColor fill = mix(QColor(0, 0, 0, 0), withOpacity(m_color, 0.15));
    const QColor outline = mix(withOpacity(c.outline, 0.5), m_color);
    const QColor text = mix(c.onSurfaceVariant, m_color);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    p.setPen(text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, this->text());
}

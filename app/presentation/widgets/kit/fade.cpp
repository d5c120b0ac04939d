#include "presentation/widgets/kit/fade.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace Kit {

Fade::Fade(QWidget *owner, int milliseconds) : QObject(owner), m_owner(owner), m_milliseconds(milliseconds) {
    m_animation.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_level = v.toDouble();
        m_owner->update();
    });
}

void Fade::setOn(bool on) {
    if (on == m_on) return;
    m_on = on;
    m_animation.stop();
    const double target = on ? 1.0 : 0.0;
    if (!m_owner->isVisible()) {
        m_level = target;
        m_owner->update();
        return;
    }
    // A fade turned back half-way takes only the time of the way back.
    m_animation.setDuration(std::max(1, int(std::lround(m_milliseconds * std::abs(target - m_level)))));
    m_animation.setStartValue(m_level);
    m_animation.setEndValue(target);
    m_animation.start();
}

QColor Fade::blend(const QColor &off, const QColor &on) const {
    const QColor from = off.isValid() ? off : QColor(on.red(), on.green(), on.blue(), 0);
    const QColor to = on.isValid() ? on : QColor(off.red(), off.green(), off.blue(), 0);
    auto mix = [this](int a, int b) { return int(std::lround(a + (b - a) * m_level)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()),
                  mix(from.alpha(), to.alpha()));
}

} // namespace Kit

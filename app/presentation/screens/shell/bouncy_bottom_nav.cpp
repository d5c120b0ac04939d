#include "presentation/screens/shell/bouncy_bottom_nav.h"

#include <QEasingCurve>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"

BouncyBottomNav::BouncyBottomNav(QList<BouncyNavItem> items, int currentIndex, std::function<void(int)> onTap, QColor activeColor,
                                 QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_current(currentIndex), m_onTap(std::move(onTap)),
      m_active(std::move(activeColor)) {
    setObjectName(QStringLiteral("bouncyBottomNav"));
    setFixedHeight(kBarHeight + 6);
    setMouseTracking(true);
    buildControllers();
}

qreal BouncyBottomNav::bounceScale(qreal t) {
    t = qBound(0.0, t, 1.0);
    if (t <= 0.35) return 1.0 + 0.3 * QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t / 0.35);
    QEasingCurve elastic(QEasingCurve::OutElastic);
    elastic.setAmplitude(1.0);
    elastic.setPeriod(0.4);
    return 1.3 - 0.3 * elastic.valueForProgress((t - 0.35) / 0.65);
}

void BouncyBottomNav::buildControllers() {
    qDeleteAll(m_controllers);
    m_controllers.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        auto *a = new QVariantAnimation(this);
        a->setDuration(kBounceMs);
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        connect(a, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_controllers << a;
    }
}

void BouncyBottomNav::setItems(QList<BouncyNavItem> items, int currentIndex, QColor activeColor) {
    const bool recount = items.size() != m_items.size();
    m_items = std::move(items);
    m_current = currentIndex;
    m_active = std::move(activeColor);
    if (recount) buildControllers();
    update();
}

qreal BouncyBottomNav::scaleOf(int index) const {
    if (index < 0 || index >= m_controllers.size()) return 1.0;
    const QVariantAnimation *a = m_controllers[index];
    if (a->state() != QAbstractAnimation::Running) return 1.0;
    return bounceScale(a->currentValue().toReal());
}

void BouncyBottomNav::tap(int index) {
    // Light haptic feedback has no counterpart on a desktop; the bounce carries the feedback.
    if (index >= 0 && index < m_controllers.size()) {
        m_controllers[index]->stop();
        m_controllers[index]->start();
    }
    if (m_onTap) m_onTap(index);
}

QRect BouncyBottomNav::itemRect(int index) const {
    if (m_items.isEmpty()) return {};
    const qreal w = width() / qreal(m_items.size());
    return QRect(int(index * w), 6, int(w), kBarHeight);
}

QSize BouncyBottomNav::sizeHint() const { return {360, kBarHeight + 6}; }

void BouncyBottomNav::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Soft shadow above the bar, then the bar.
    QLinearGradient shadow(0, 0, 0, 6);
    shadow.setColorAt(0, QColor(0, 0, 0, 0));
    shadow.setColorAt(1, QColor(0, 0, 0, c.dark ? 60 : 22));
    p.fillRect(QRect(0, 0, width(), 6), shadow);
    const QColor bg = c.dark ? QColor(0x0F172A) : c.surface;
    p.fillRect(QRect(0, 6, width(), height() - 6), bg);
    p.fillRect(QRect(0, 6, width(), 1), AppTheme::withOpacity(c.outlineVariant, 0.8));
    const QColor inactive = AppTheme::withOpacity(c.onSurfaceVariant, 0.55);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        const bool current = i == m_current;
        const QColor col = current ? m_active : inactive;
        const qreal scale = scaleOf(i);
        const int iconSize = 22;
        const qreal pillW = iconSize + 2 * (current ? 18 : 12), pillH = 30;
        const QPointF centre(r.center().x(), r.top() + 8 + pillH / 2);
        p.save();
        p.translate(centre);
        p.scale(scale, scale);
        if (current) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppTheme::withOpacity(m_active, 0.14));
            p.drawRoundedRect(QRectF(-pillW / 2, -pillH / 2, pillW, pillH), pillH / 2, pillH / 2);
        }
        const QString icon = current ? m_items[i].activeIcon : m_items[i].icon;
        p.drawPixmap(QPointF(-iconSize / 2.0, -iconSize / 2.0), MaterialIcons::pixmap(icon, col, iconSize, devicePixelRatioF()));
        p.restore();
        QFont f = font();
        f.setPointSizeF(7.5);
        f.setWeight(current ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        p.setPen(col);
        const QRectF label(r.left() + 2, r.top() + 8 + pillH + 4, r.width() - 4, 16);
        p.drawText(label, Qt::AlignCenter, QFontMetricsF(f).elidedText(m_items[i].label, Qt::ElideRight, label.width()));
    }
}

void BouncyBottomNav::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return;
    for (int i = 0; i < m_items.size(); ++i)
        if (itemRect(i).contains(event->position().toPoint())) {
            tap(i);
            return;
        }
}

bool BouncyBottomNav::event(QEvent *e) {
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        for (int i = 0; i < m_items.size(); ++i)
            if (itemRect(i).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), m_items[i].label, this, itemRect(i));
                return true;
            }
        QToolTip::hideText();
        return true;
    }
    return QWidget::event(e);
}

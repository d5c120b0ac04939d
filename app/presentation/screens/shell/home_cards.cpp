#include "presentation/screens/shell/home_cards.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

ToolTile::ToolTile(TileSpec spec, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_spec(std::move(spec)), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("toolTile"));
    setProperty("tileTitle", m_spec.title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover, true);
    setFixedHeight(m_spec.height);
    setMinimumWidth(80);
    setToolTip(m_spec.subtitle.isEmpty() ? m_spec.title : m_spec.title + QLatin1Char('\n') + m_spec.subtitle);
}

void ToolTile::tap() {
    if (m_onTap) m_onTap();
}

void ToolTile::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void ToolTile::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor accent = m_spec.accent;
    QColor fg = c.onSurface, muted = c.onSurfaceVariant;
    if (m_spec.gradient) {
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, accent);
        g.setColorAt(1, accent.darker(c.dark ? 150 : 130));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(box, 14, 14);
        if (underMouse()) {
            p.setBrush(QColor(255, 255, 255, 20));
            p.drawRoundedRect(box, 14, 14);
        }
        fg = Qt::white;
        muted = QColor(255, 255, 255, 200);
    } else {
        QColor fill = AppTheme::withOpacity(accent, c.dark ? 0.10 : 0.06);
        if (underMouse()) fill = AppTheme::withOpacity(accent, c.dark ? 0.16 : 0.11);
        p.setPen(QPen(AppTheme::withOpacity(accent, 0.30), 1));
        p.setBrush(c.surfaceContainerLow);
        p.drawRoundedRect(box, 12, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, 12, 12);
    }
    const QColor tileFill = m_spec.gradient ? QColor(255, 255, 255, 48) : AppTheme::withOpacity(accent, 0.16);
    const QColor iconColor = m_spec.gradient ? QColor(Qt::white) : accent;
    QFont tf = font();
    tf.setPointSizeF(9.25);
    tf.setBold(true);
    QFont sf = font();
    sf.setPointSizeF(7.75);
    QFont bf = font();
    bf.setPointSizeF(6.5);
    bf.setBold(true);
    auto badge = [&](const QRectF &area) {
        if (m_spec.badge.isEmpty()) return area.left();
        const QFontMetricsF fm(bf);
        const qreal w = qMin(fm.horizontalAdvance(m_spec.badge) + 10, area.width());
        const qreal h = fm.height() + 3;
        const QRectF b(area.right() - w, area.center().y() - h / 2, w, h);
        p.setPen(Qt::NoPen);
        p.setBrush(m_spec.gradient ? QColor(255, 255, 255, 60) : AppTheme::withOpacity(accent, 0.18));
        p.drawRoundedRect(b, h / 2, h / 2);
        p.setFont(bf);
        p.setPen(m_spec.gradient ? QColor(Qt::white) : accent);
        p.drawText(b, Qt::AlignCenter, fm.elidedText(m_spec.badge, Qt::ElideRight, b.width() - 4));
        return b.left();
    };
    if (m_spec.form == TileSpec::Form::wide) {
        const qreal s = qMin<qreal>(34, box.height() - 16);
        const QRectF tile(box.left() + 12, box.center().y() - s / 2, s, s);
        p.setPen(Qt::NoPen);
        p.setBrush(tileFill);
        p.drawRoundedRect(tile, 8, 8);
        const int is = int(s * 0.58);
        p.drawPixmap(QPointF(tile.center().x() - is / 2.0, tile.center().y() - is / 2.0),
                     MaterialIcons::pixmap(m_spec.icon, iconColor, is, devicePixelRatioF()));
        qreal right = box.right() - 12;
        if (m_spec.arrow) {
            p.drawPixmap(QPointF(right - 16, box.center().y() - 8),
                         MaterialIcons::pixmap(QStringLiteral("arrow_forward"), iconColor, 16, devicePixelRatioF()));
            right -= 22;
        }
        right = badge(QRectF(tile.right() + 10, box.top(), right - tile.right() - 10, box.height())) - 8;
        const qreal left = tile.right() + 10;
        const QFontMetricsF tm(tf), sm(sf);
        const qreal blockH = tm.height() + (m_spec.subtitle.isEmpty() ? 0 : sm.height() + 1);
        const QRectF title(left, box.center().y() - blockH / 2, right - left, tm.height());
        p.setFont(tf);
        p.setPen(fg);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(m_spec.title, Qt::ElideRight, title.width()));
        if (!m_spec.subtitle.isEmpty()) {
            p.setFont(sf);
            p.setPen(muted);
            const QRectF sub(left, title.bottom() + 1, right - left, sm.height());
            p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(m_spec.subtitle, Qt::ElideRight, sub.width()));
        }
        return;
    }
    const qreal s = 30;
    const QRectF tile(box.left() + 12, box.top() + 12, s, s);
    p.setPen(Qt::NoPen);
    p.setBrush(tileFill);
    p.drawRoundedRect(tile, 8, 8);
    p.drawPixmap(QPointF(tile.left() + 6, tile.top() + 6),
                 MaterialIcons::pixmap(m_spec.icon, iconColor, 18, devicePixelRatioF()));
    badge(QRectF(tile.right() + 6, tile.top(), box.right() - 12 - tile.right() - 6, 18));
    const QFontMetricsF tm(tf), sm(sf);
    qreal y = box.bottom() - 10 - (m_spec.subtitle.isEmpty() ? 0 : sm.height() + 1) - tm.height();
    y = qMax(y, tile.bottom() + 4);
    const QRectF title(box.left() + 12, y, box.width() - 24, tm.height());
    p.setFont(tf);
    p.setPen(fg);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(m_spec.title, Qt::ElideRight, title.width()));
    if (!m_spec.subtitle.isEmpty()) {
        p.setFont(sf);
        p.setPen(muted);
        const QRectF sub(box.left() + 12, title.bottom() + 1, box.width() - 24, sm.height());
        p.drawText(sub, Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(m_spec.subtitle, Qt::ElideRight, sub.width()));
    }
}

TapArea::TapArea(std::function<void()> onTap, QWidget *parent) : QWidget(parent), m_onTap(std::move(onTap)) {
    if (m_onTap) setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, true);
}

void TapArea::tap() {
    if (m_onTap) m_onTap();
}

void TapArea::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

namespace HomeCards {

void refreshLater(QObject *context, bool &queued, std::function<void()> refresh) {
    if (queued) return;
    queued = true;
    bool *flag = &queued; // a member of `context`, alive as long as the timer can fire
    QTimer::singleShot(0, context, [flag, refresh = std::move(refresh)] {
        *flag = false;
        refresh();
    });
}

QWidget *slot(QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    return w;
}

void replaceSlot(QWidget *slot, QWidget *content) {
    QLayout *l = slot->layout();
    Kit::clearLayout(l);
    l->addWidget(content);
}

QWidget *sectionLabel(const QString &title, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("sectionLabel"));
    w->setProperty("sectionTitle", title);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 18, 0, 8);
    h->setSpacing(8);
    auto *bar = new QWidget(w);
    bar->setFixedSize(3, 12);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(AppTheme::css(c.primary)));
    h->addWidget(bar);
    h->addWidget(Kit::caption(title, c.onSurfaceVariant, Kit::pt(8), 800, 1.6, w), 1);
    return w;
}

QWidget *pill(const QString &icon, const QString &label, const QColor &color, QWidget *parent) {
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("homePill"));
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    w->setStyleSheet(
        QStringLiteral("#homePill { background: %1; border: 1px solid %2; border-radius: 12px; }")
            .arg(AppTheme::css(AppTheme::withOpacity(color, 0.08)), AppTheme::css(AppTheme::withOpacity(color, 0.25))));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(8, 3, 10, 3);
    h->setSpacing(5);
    if (!icon.isEmpty()) h->addWidget(Kit::iconLabel(icon, color, 13, w));
    auto *t = Kit::label(label, color, Kit::pt(8), 600, w);
    t->setObjectName(QStringLiteral("pillText"));
    h->addWidget(t);
    return w;
}

} // namespace HomeCards

#include "presentation/screens/shell/settings_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/locale_provider.h"
#include "presentation/screens/shell/home_cards.h"
#include "presentation/widgets/kit/label.h"

LangPill::LangPill(QString label, bool selected, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), m_label(std::move(label)), m_selected(selected), m_onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("langPill"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(26);
}

QSize LangPill::sizeHint() const {
    QFont f = font();
    f.setBold(true);
    return {QFontMetrics(f).horizontalAdvance(m_label) + 22, 26};
}

void LangPill::tap() {
    if (m_onTap) m_onTap();
}

void LangPill::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

void LangPill::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.primary);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    QFont f = font();
    f.setPointSizeF(8.5);
    f.setBold(m_selected);
    p.setFont(f);
    p.setPen(m_selected ? c.onPrimary : c.onSurfaceVariant);
    p.drawText(rect(), Qt::AlignCenter, m_label);
}

namespace SettingsUi {

QWidget *languagePills(QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto &locale = stores<LocaleProvider>();
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("languagePills"));
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#languagePills { background: %1; border-radius: 15px; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(2, 2, 2, 2);
    h->setSpacing(2);
    h->addWidget(new LangPill(
        QStringLiteral("🇮🇩 ID"), locale.isIndonesian(), [] { stores<LocaleProvider>().setLanguage(QStringLiteral("id")); }, w));
    h->addWidget(new LangPill(
        QStringLiteral("🇺🇸 EN"), locale.isEnglish(), [] { stores<LocaleProvider>().setLanguage(QStringLiteral("en")); }, w));
    return w;
}

QWidget *tile(const QString &icon, const QColor &iconColor, const QString &title, const QString &subtitle,
              std::function<void()> onTap, QWidget *trailing, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new TapArea(onTap, parent);
    row->setObjectName(QStringLiteral("settingsTile"));
    row->setProperty("tileTitle", title);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(12);
    auto *box = new QLabel(row);
    box->setFixedSize(34, 34);
    box->setAlignment(Qt::AlignCenter);
    box->setPixmap(MaterialIcons::pixmap(icon, iconColor, 18, row->devicePixelRatioF()));
    box->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 9px;").arg(AppTheme::css(AppTheme::withOpacity(iconColor, 0.14))));
    h->addWidget(box);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = Kit::label(title, c.onSurface, Kit::pt(9.5), 600, row);
    t->setObjectName(QStringLiteral("tileTitle"));
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto *s = Kit::label(subtitle, c.onSurfaceVariant, Kit::pt(8), 400, row);
        s->setObjectName(QStringLiteral("tileSubtitle"));
        s->setWordWrap(true);
        texts->addWidget(s);
    }
    h->addLayout(texts, 1);
    if (trailing) {
        trailing->setParent(row);
        h->addWidget(trailing);
    } else if (onTap) {
        h->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.onSurfaceVariant, 18, row));
    }
    return row;
}

QWidget *card(QWidget *child, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("settingsCard"));
    w->setAttribute(Qt::WA_StyledBackground, true);
    w->setStyleSheet(QStringLiteral("#settingsCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
                         .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 4, 0, 4);
    child->setParent(w);
    v->addWidget(child);
    return w;
}

QWidget *sectionLabel(const QString &t, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *l = Kit::caption(t, c.onSurfaceVariant, Kit::pt(7.75), 800, 1.4, parent);
    l->setObjectName(QStringLiteral("settingsSection"));
    l->setContentsMargins(6, 16, 0, 6);
    return l;
}

} // namespace SettingsUi

#include "presentation/screens/cloud_domains/cloud_domain_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/cloud_domains/cloud_provider_kinds.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"

namespace {
QColor cloudAlpha(QColor c, qreal a) {
    c.setAlphaF(a);
    return c;
}
QColor cloudMix(const QColor &a, const QColor &b, qreal t) {
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

QPushButton *cloudIconBtn(const QString &icon, const QColor &color, const QString &tooltip, std::function<void()> onPress, QWidget *parent) {
    auto *b = new QPushButton(parent);
    b->setIcon(MaterialIcons::icon(icon, color, 17));
    b->setIconSize(QSize(17, 17));
    b->setToolTip(tooltip);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(32, 32);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; padding: 6px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(AppTheme::css(cloudAlpha(color, 0.08)), AppTheme::css(cloudAlpha(color, 0.16))));
    QObject::connect(b, &QPushButton::clicked, b, [onPress = std::move(onPress)] { onPress(); });
    return b;
}

QWidget *cloudLogoBox(const QString &logo, const QColor &color, QWidget *parent) {
    auto *box = Kit::label(logo, color, Kit::labelFont(11, QFont::Bold), parent);
    box->setAlignment(Qt::AlignCenter);
    box->setFixedSize(32, 32);
    box->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; color: %2; }")
                           .arg(AppTheme::css(cloudAlpha(color, 0.15)), AppTheme::css(color)));
    return box;
}

CloudAccountTile::CloudAccountTile(const QString &name, const QString &type, bool chosen, QWidget *parent)
    : QWidget(parent), m_type(type), m_chosen(chosen), m_look(chosen ? 1 : 0), m_press(new QTimer(this)),
      m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("cloudAccountTile"));
    setCursor(Qt::PointingHandCursor);
    const AppTheme::ColorScheme &c = AppTheme::colors();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 9, 10, 9);
    row->setSpacing(10);
    row->addWidget(cloudLogoBox(CloudKinds::logo(type), CloudKinds::color(type)));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ElidedLabel(name);
    m_title->setObjectName(QStringLiteral("cloudAccountTitle"));
    restyleTitle();
    texts->addWidget(m_title);
    QFont mono = AppTheme::monospaceFont(9);
    auto *subtitle = Kit::label(CloudKinds::label(type).toUpper(), cloudAlpha(c.secondaryText, 0.5), mono);
    subtitle->setObjectName(QStringLiteral("cloudAccountSubtitle"));
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    m_press->setSingleShot(true);
    m_press->setInterval(kLongPressMs);
    connect(m_press, &QTimer::timeout, this, [this] {
        m_longFired = true;
        Q_EMIT longPressed();
    });
    m_animation->setDuration(kLookMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_look = v.toReal();
        update();
    });
}

void CloudAccountTile::setChosen(bool chosen) {
    if (chosen == m_chosen) return;
    m_chosen = chosen;
    restyleTitle();
    m_animation->stop();
    m_animation->setStartValue(m_look);
    m_animation->setEndValue(chosen ? 1.0 : 0.0);
    m_animation->start();
}

void CloudAccountTile::restyleTitle() {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    Kit::applyStyle(m_title, m_chosen ? c.mainText : c.secondaryText, 12, m_chosen ? QFont::Bold : QFont::Medium);
}

void CloudAccountTile::paintEvent(QPaintEvent *) {
    const AppTheme::ColorScheme &c = AppTheme::colors();
    const QColor kind = CloudKinds::color(m_type);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 10, 10);
    p.fillPath(path, cloudMix(cloudAlpha(kind, 0), cloudAlpha(kind, 0.12), m_look));
    p.setPen(QPen(cloudMix(cloudAlpha(c.outline, 0.2), cloudAlpha(kind, 0.4), m_look), 1));
    p.drawPath(path);
}

void CloudAccountTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_longFired = false;
    m_press->start();
}

void CloudAccountTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool wasPressing = m_press->isActive();
    m_press->stop();
    if (wasPressing && !m_longFired && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

CloudVendorTile::CloudVendorTile(const QString &logo, const QString &label, const QColor &color, std::function<void()> onTap, QWidget *parent)
    : QPushButton(parent) {
    setObjectName(QStringLiteral("cloudVendorTile"));
    setCursor(Qt::PointingHandCursor);
    const AppTheme::ColorScheme &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("QPushButton#cloudVendorTile { background: transparent; border: 1px solid %1; border-radius: 10px; padding: 0; min-height: 56px; }"
                                 "QPushButton#cloudVendorTile:hover { background: %2; }")
                      .arg(AppTheme::css(cloudAlpha(c.outline, 0.3)), AppTheme::css(cloudAlpha(color, 0.06))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(cloudLogoBox(logo, color));
    auto *name = Kit::label(label, c.mainText, Kit::labelFont(13, QFont::DemiBold));
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(name, 1);
    row->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), cloudAlpha(c.secondaryText, 0.4), 18));
    setMinimumHeight(56);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] { onTap(); });
}

QWidget *cloudInfoChip(const QString &tip, QWidget *parent) {
    auto *chip = new QFrame(parent);
    chip->setObjectName(QStringLiteral("cloudInfoChip"));
    const QColor amber(0xF59E0B);
    chip->setStyleSheet(QStringLiteral("QFrame#cloudInfoChip { background: %1; border: 1px solid %2; border-radius: 8px; }")
                            .arg(AppTheme::css(cloudAlpha(amber, 0.10)), AppTheme::css(cloudAlpha(amber, 0.25))));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    row->addWidget(Kit::iconLabel(QStringLiteral("tips_and_updates"), amber, 14), 0, Qt::AlignTop);
    auto *text = Kit::paragraph(tip, QColor(0xB45309), 10);
    text->setObjectName(QStringLiteral("cloudInfoChipText"));
    row->addWidget(text, 1);
    return chip;
}

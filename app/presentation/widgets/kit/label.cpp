#include "presentation/widgets/kit/label.h"

#include <QLabel>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"

namespace Kit {

void TextSize::applyTo(QFont &font) const {
    if (m_points)
        font.setPointSizeF(m_value);
    else
        font.setPixelSize(int(m_value));
}

QFont font(QFont base, TextSize size, int weight, qreal letterSpacing) {
    size.applyTo(base);
    base.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0) base.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return base;
}

QFont labelFont(TextSize size, int weight, qreal letterSpacing) {
    return font(QFont(AppTheme::labelFamily()), size, weight, letterSpacing);
}

QFont bodyFont(TextSize size, int weight, qreal letterSpacing) {
    return font(QFont(AppTheme::bodyFamily()), size, weight, letterSpacing);
}

void applyStyle(QLabel *label, const QColor &color, TextSize size, int weight) {
    label->setFont(font(label->font(), size, weight));
    setTextColor(label, color);
}

void setTextColor(QLabel *label, const QColor &color) {
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(AppTheme::css(color)));
}

namespace {
// What a label shows is text as written: a table or profile name that looks like markup stays.
QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

void setBadgeLook(QLabel *label, const QColor &color, const BadgeLook &look) {
    const QColor fill = look.background.isValid() ? look.background : AppTheme::withOpacity(color, look.tint);
    const QString border =
        look.border.isValid() ? QStringLiteral(" border: 1px solid %1;").arg(AppTheme::css(look.border)) : QString();
    label->setStyleSheet(QStringLiteral("color: %1; background: %2;%3 border-radius: %4px; padding: %5px %6px;")
                             .arg(AppTheme::css(color), AppTheme::css(fill), border)
                             .arg(look.radius)
                             .arg(look.padY)
                             .arg(look.padX));
}
} // namespace

QLabel *label(const QString &text, const QColor &color, TextSize size, int weight, QWidget *parent) {
    return styled(plainLabel(text, parent), color, size, weight);
}

QLabel *label(const QString &text, const QColor &color, const QFont &font, QWidget *parent) {
    auto *l = plainLabel(text, parent);
    l->setFont(font);
    setTextColor(l, color);
    return l;
}

QLabel *paragraph(const QString &text, const QColor &color, TextSize size, int weight, QWidget *parent) {
    QLabel *l = label(text, color, size, weight, parent);
    l->setWordWrap(true);
    return l;
}

QLabel *caption(const QString &text, const QColor &color, TextSize size, int weight, qreal letterSpacing, QWidget *parent) {
    auto *l = plainLabel(text, parent);
    l->setFont(font(l->font(), size, weight, letterSpacing));
    setTextColor(l, color);
    return l;
}

QLabel *badge(const QString &text, const QColor &color, TextSize size, int weight, const BadgeLook &look, QWidget *parent) {
    auto *l = plainLabel(text, parent);
    l->setFont(font(l->font(), size, weight));
    setBadgeLook(l, color, look);
    return l;
}

QLabel *keyCap(const QString &text, int weight, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *l = badge(text, c.onSurfaceVariant, 10, weight,
                    {.background = c.surfaceContainerHigh, .border = c.outlineVariant, .radius = 4, .padX = 5}, parent);
    l->setObjectName(QStringLiteral("keyCap"));
    return l;
}

void setIcon(QLabel *label, const QString &icon, const QColor &color, int size) {
    label->setPixmap(MaterialIcons::pixmap(icon, color, size, label->devicePixelRatioF()));
}

QLabel *iconLabel(const QString &icon, const QColor &color, int size, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setFixedSize(size, size);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    setIcon(l, icon, color, size);
    return l;
}

QLabel *iconTile(const QString &icon, const QColor &color, int size, int box, int radius, QWidget *parent, const QColor &fill) {
    auto *l = new QLabel(parent);
    l->setFixedSize(box, box);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                         .arg(AppTheme::css(fill.isValid() ? fill : AppTheme::withOpacity(color, 0.14)))
                         .arg(radius));
    setIcon(l, icon, color, size);
    return l;
}

} // namespace Kit

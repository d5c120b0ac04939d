#include "presentation/widgets/kit/buttons.h"

#include <QPushButton>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"

namespace Kit {

using AppTheme::css;
using AppTheme::withOpacity;

QString buttonText(const QString &text) {
    QString out = text;
    return out.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void setButtonIcon(QPushButton *button, const QString &icon, const QColor &color, int size) {
    button->setIcon(MaterialIcons::icon(icon, color, size));
    button->setIconSize(QSize(size, size));
}

QPushButton *pill(const QColor &color, const QString &icon, const QString &text, qreal tint, qreal border, QWidget *parent) {
    auto *b = new QPushButton(buttonText(text), parent);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) setButtonIcon(b, icon, color, 13);
    QFont f = b->font();
    f.setPointSizeF(7.5);
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                    " padding: 3px 9px; }"
                                    "QPushButton:hover { background: %4; }")
                         .arg(css(color), css(withOpacity(color, tint)), css(withOpacity(color, border)),
                              css(withOpacity(color, tint + 0.08))));
    return b;
}

QPushButton *filledButton(const QColor &color, const QString &icon, const QString &text, QWidget *parent) {
    // Dark text on light fills: the dark theme's primary and error colours are pale.
    const auto &theme = AppTheme::colors();
    const qreal luminance = 0.2126 * color.redF() + 0.7152 * color.greenF() + 0.0722 * color.blueF();
    QColor fg = color == AccentColors::kAmber || luminance > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
    if (color == theme.primary) fg = theme.onPrimary;
    else if (color == theme.error) fg = theme.onError;
    auto *b = new QPushButton(buttonText(text), parent);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) setButtonIcon(b, icon, fg, 16);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 9px;"
                                    " padding: 8px 16px; font-weight: 600; }"
                                    "QPushButton:disabled { color: %3; background: %4; }")
                         .arg(css(fg), css(color), css(withOpacity(fg, 0.6)), css(withOpacity(color, 0.35))));
    return b;
}

QPushButton *textButton(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(buttonText(text), parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px;"
                                    " font-weight: 600; border-radius: 9px; }"
                                    "QPushButton:hover { background: %2; }"
                                    "QPushButton:disabled { color: %3; }")
                         .arg(css(c.primary), css(withOpacity(c.primary, 0.08)), css(withOpacity(c.onSurface, 0.35))));
    return b;
}

QPushButton *outlinedButton(const QColor &color, const QString &icon, const QString &text, QWidget *parent) {
    auto *b = new QPushButton(buttonText(text), parent);
    b->setCursor(Qt::PointingHandCursor);
    if (!icon.isEmpty()) setButtonIcon(b, icon, color, 16);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 9px;"
                                    " padding: 7px 15px; font-weight: 600; }"
                                    "QPushButton:hover { background: %3; }"
                                    "QPushButton:disabled { color: %4; border-color: %4; }")
                         .arg(css(color), css(withOpacity(color, 0.7)), css(withOpacity(color, 0.08)),
                              css(withOpacity(color, 0.35))));
    return b;
}

QPushButton *iconButton(const QString &icon, const QColor &color, const QString &tooltip, int size, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton(parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolTip(tooltip);
    setButtonIcon(b, icon, color, size);
    b->setFixedSize(size + 14, size + 14);
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: %1px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg((size + 14) / 2)
                         .arg(css(withOpacity(c.onSurface, 0.08))));
    return b;
}

} // namespace Kit

#include "presentation/screens/code_editor/new_project_look.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/label.h"

namespace NewProjectLook {

namespace {
constexpr QRgb kFieldError = 0xFFEF4444;
}

QLabel *sectionLabel(const QString &text, QWidget *parent) {
    return Kit::caption(text, AppTheme::colors().secondaryText, 10, QFont::Bold, 1.2, parent);
}

QPushButton *chip(const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(Kit::labelFont(11, QFont::DemiBold));
    return b;
}

void styleChip(QPushButton *chip, const QColor &accent, bool chosen) {
    const auto &c = AppTheme::colors();
    const QString sheet =
        chosen ? QStringLiteral("QPushButton { color: %1; background: %2; border: 2px solid %3; border-radius: 8px; padding: 4px 10px; }")
                     .arg(AppTheme::css(c.onSurface), AppTheme::css(AppTheme::withOpacity(accent, 0.15)), AppTheme::css(accent))
               : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 8px;"
                                " padding: 5px 11px; } QPushButton:hover { background: %3; }")
                     .arg(AppTheme::css(c.secondaryText), AppTheme::css(c.outlineVariant),
                          AppTheme::css(AppTheme::withOpacity(accent, 0.06)));
    if (chip->styleSheet() != sheet) chip->setStyleSheet(sheet);
    chip->setProperty("chosen", chosen);
}

QLineEdit *field(const QString &hint, const QString &icon, QWidget *parent) {
    auto *f = new QLineEdit(parent);
    f->setPlaceholderText(hint);
    f->setFont(AppTheme::monospaceFont(10));
    if (!icon.isEmpty()) {
        auto *a = f->addAction(MaterialIcons::icon(icon, AppTheme::colors().secondaryText, 16), QLineEdit::LeadingPosition);
        a->setObjectName(QStringLiteral("npFieldIcon"));
        a->setProperty("npIcon", icon);
    }
    styleField(f, false);
    return f;
}

void styleField(QLineEdit *f, bool error) {
    const auto &c = AppTheme::colors();
    const QColor border = error ? QColor::fromRgba(kFieldError) : c.outlineVariant;
    const QString sheet = QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 8px;"
                                         " padding: 6px 8px; } QLineEdit:focus { border: 1px solid %4; }")
                              .arg(AppTheme::css(c.inputFill), AppTheme::css(c.onSurface), AppTheme::css(border),
                                   AppTheme::css(error ? border : c.inputBorderFocused));
    if (f->styleSheet() != sheet) f->setStyleSheet(sheet);
    f->setProperty("error", error);
    for (QAction *a : f->actions())
        if (a->objectName() == QLatin1String("npFieldIcon"))
            a->setIcon(MaterialIcons::icon(a->property("npIcon").toString(), error ? border : c.secondaryText, 16));
}

void styleTintedBox(QWidget *box, const QColor &color) {
    box->setAttribute(Qt::WA_StyledBackground);
    const QString name = box->objectName();
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, AppTheme::css(AppTheme::withOpacity(color, 0.10)),
                                AppTheme::css(AppTheme::withOpacity(color, 0.30))));
}

} // namespace NewProjectLook

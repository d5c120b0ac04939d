#include "presentation/screens/deploy_center/deploy_form_parts.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

namespace DeployForm {

QLineEdit *field(const QString &name, const QString &hint, bool mono, bool masked) {
    const auto &c = AppTheme::colors();
    auto *f = new QLineEdit;
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 6px 10px;"
                                    " lineedit-password-character: 8226; }"
                                    "QLineEdit:focus { border-color: %4; }")
                         .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorderEnabled),
                              AppTheme::css(c.primary)));
    if (mono) f->setFont(AppTheme::monospaceFont(10));
    if (masked) f->setEchoMode(QLineEdit::Password);
    return f;
}

QLabel *caption(const QString &text) { return Kit::label(text, AppTheme::colors().secondaryText, Kit::pt(9), QFont::DemiBold); }

QLabel *hint(const QString &text) {
    QLabel *l = Kit::label(text, AppTheme::colors().secondaryText, Kit::pt(8.5));
    l->setWordWrap(true);
    return l;
}

QHBoxLayout *segments(QButtonGroup *group, const QStringList &labels, const QString &namePrefix, const QStringList &names) {
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto *b = new QPushButton(labels[i]);
        b->setObjectName(namePrefix + names.value(i));
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        QString radius = i == 0 ? QStringLiteral("border-top-left-radius: 16px; border-bottom-left-radius: 16px;")
                                : QStringLiteral("border-left: none;");
        if (i == labels.size() - 1) radius += QStringLiteral("border-top-right-radius: 16px; border-bottom-right-radius: 16px;");
        b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; padding: 6px 14px; color: %2; background: transparent; %3 }"
                                        "QPushButton:checked { background: %4; color: %5; }")
                             .arg(AppTheme::css(c.outline), AppTheme::css(c.onSurface), radius, AppTheme::css(c.primaryContainer),
                                  AppTheme::css(c.onPrimaryContainer)));
        group->addButton(b, i);
        row->addWidget(b, 1);
    }
    return row;
}

} // namespace DeployForm

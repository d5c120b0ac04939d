#include "presentation/widgets/kit/card_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace Kit {

QFrame *cardFrame(QWidget *parent, const QString &name) {
    const auto &c = AppTheme::colors();
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                            .arg(name, AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    return card;
}

QVBoxLayout *centredColumn(QWidget *page, int maxWidth, const QMargins &margins, int spacing) {
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(margins);
    auto *column = new QWidget(page);
    column->setMaximumWidth(maxWidth);
    outer->addStretch();
    outer->addWidget(column, 10);
    outer->addStretch();
    auto *col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return col;
}

} // namespace Kit

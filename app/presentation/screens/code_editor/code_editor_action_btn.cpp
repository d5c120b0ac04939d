#include "presentation/screens/code_editor/code_editor_action_btn.h"

#include <QEvent>
#include <QFontMetrics>
#include <QToolTip>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/buttons.h"

namespace {
constexpr int kActionBtnPadding = 7;
constexpr int kActionTipGap = 4;
// QToolTip places its label this far right of and below the point it is given.
const QPoint kActionTipOffset(2, 16);
} // namespace

ActionBtn::ActionBtn(const QString &icon, const QString &tooltip, const QColor &color, std::function<void()> onTap,
                     QWidget *parent)
    : QPushButton(parent), m_icon(icon), m_color(color) {
    setObjectName(QStringLiteral("ceActionBtn"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(tooltip);
    Kit::setButtonIcon(this, icon, color, kIconSize);
    setFixedSize(kIconSize + 2 * kActionBtnPadding, kIconSize + 2 * kActionBtnPadding);
    setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; padding: 0; min-height: 0; }"
                       "QPushButton:hover { background: %1; }")
            .arg(AppTheme::css(AppTheme::withOpacity(color, 0.12))));
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

QPoint ActionBtn::tooltipPosition() const {
    const QFontMetrics fm(QToolTip::font());
    // The label's frame and margins add a few pixels around the text.
    const QSize tip(fm.horizontalAdvance(toolTip()) + 10, fm.height() + 8);
    return mapToGlobal(QPoint((width() - tip.width()) / 2, -tip.height() - kActionTipGap));
}

bool ActionBtn::event(QEvent *event) {
    if (event->type() == QEvent::ToolTip) {
        if (!toolTip().isEmpty()) QToolTip::showText(tooltipPosition() - kActionTipOffset, toolTip(), this, rect());
        return true;
    }
    return QPushButton::event(event);
}

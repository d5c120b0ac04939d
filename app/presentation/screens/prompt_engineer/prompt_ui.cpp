#include "presentation/screens/prompt_engineer/prompt_ui.h"

#include <QLabel>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

namespace PromptUi {

QColor accent() { return AccentColors::kViolet; }

QLabel *_label(const QString &text, QWidget *parent) {
    auto *l = Kit::caption(text.toUpper(), AppTheme::colors().onSurfaceVariant, 11, QFont::Bold, 0.8, parent);
    l->setFont(Kit::labelFont(11, QFont::Bold, 0.8));
    return l;
}

QColor readinessColor(int readiness) {
    if (readiness >= 75) return QColor(0x16A34A);
    if (readiness >= 45) return QColor(0xF59E0B);
    return AppTheme::colors().error;
}

} // namespace PromptUi

void PromptTextController::setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    Q_EMIT textChanged(m_text);
}

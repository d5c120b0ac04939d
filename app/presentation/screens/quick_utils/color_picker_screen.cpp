#include "presentation/screens/quick_utils/color_picker_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/screens/quick_utils/color_picker_view.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/table_tool_support.h"

namespace QuickUtils {

ColorPickerScreen::ColorPickerScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("colorPickerScreen"));
    setAttribute(Qt::WA_StyledBackground);
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    layout()->setSpacing(0);
    build();
}

void ColorPickerScreen::build() {
    m_shownDark = AppTheme::isDark();
    setStyleSheet(QStringLiteral("#colorPickerScreen{background:%1;}")
                      .arg(AppTheme::css(m_shownDark ? QColor(0xFF0D1117) : AppTheme::colors().surface)));
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("colorPickerAppBar"));
    QHBoxLayout *row = table_tools::appBar(bar, 52, QStringLiteral("colorPickerBack"), [this] { Q_EMIT backRequested(); });
    if (auto *back = bar->findChild<QToolButton *>(QStringLiteral("colorPickerBack")))
        back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), QColor(kColorPickerAccent), 20));
    row->addWidget(Kit::iconTile(QStringLiteral("colorize"), QColor(kColorPickerAccent), 18, 30, 8));
    row->addSpacing(6);
    row->addWidget(Kit::label(QStringLiteral("COLOR PICKER"), QColor(kColorPickerAccent), Kit::labelFont(Kit::pt(11), QFont::Bold, 1.2)));
    row->addStretch();
    layout()->addWidget(bar);
    m_view = new ColorPickerView(screenPickerVariant());
    layout()->addWidget(m_view);
}

void ColorPickerScreen::changeEvent(QEvent *e) {
    QWidget::changeEvent(e);
    if (!AppTheme::asksRestyle(e, m_shownDark)) return;
    // A new theme or language: the same state, drawn again.
    const Colour::PickerState kept = m_view->state();
    Kit::clearLayout(layout(), Kit::ClearMode::Later);
    build();
    m_view->state() = kept;
    m_view->refresh();
}

ColorPickerPanel::ColorPickerPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("colorPickerPanel"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_view = new ColorPickerView(panelPickerVariant());
    l->addWidget(m_view);
}

void ColorPickerPanel::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    m_view->setBeside(e->size().width() >= kBesideFrom);
}

} // namespace QuickUtils

WF_TOOL_SCREEN(color_picker, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::ColorPickerScreen;
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::ColorPickerScreen::backRequested, screen, ctx.showHome);
    return screen;
});

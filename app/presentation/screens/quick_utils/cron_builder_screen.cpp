#include "presentation/screens/quick_utils/cron_builder_screen.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/cron_builder_view.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/table_tool_support.h"
#include "presentation/widgets/unsaved_changes.h"

namespace QuickUtils {

CronBuilderScreen::CronBuilderScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cronBuilderScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#cronBuilderScreen{background:%1;}")
                      .arg(AppTheme::css(AppTheme::isDark() ? QColor(0xFF0D1117) : AppTheme::colors().surface)));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("cronAppBar"));
    QHBoxLayout *row = table_tools::appBar(bar, 52, QStringLiteral("cronBack"), [this] {
        Unsaved::leaveAsking(m_view, [this] { Q_EMIT backRequested(); });
    });
    row->addWidget(Kit::iconLabel(QStringLiteral("schedule"), QColor(kCronAccent), 20));
    row->addSpacing(6);
    row->addWidget(Kit::label(QStringLiteral("CRON BUILDER"), QColor(kCronAccent), Kit::labelFont(Kit::pt(11), QFont::Bold, 1.2)));
    row->addStretch();
    l->addWidget(bar);
    m_view = new CronBuilderView(screenCronVariant());
    l->addWidget(m_view, 1);
}

CronBuilderPanel::CronBuilderPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cronBuilderPanel"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    m_view = new CronBuilderView(panelCronVariant());
    l->addWidget(m_view);
}

void CronBuilderPanel::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    m_view->setBeside(e->size().width() >= kBesideFrom);
}

} // namespace QuickUtils

WF_TOOL_SCREEN(cron, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::CronBuilderScreen;
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::CronBuilderScreen::backRequested, screen, ctx.showHome);
    return screen;
});

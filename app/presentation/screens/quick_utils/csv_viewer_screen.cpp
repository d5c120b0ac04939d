#include "presentation/screens/quick_utils/csv_viewer_screen.h"

#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/csv_viewer_view.h"
#include "presentation/screens/shell/tool_screen_registry.h"

namespace QuickUtils {

namespace {

QVBoxLayout *csvFrame(QWidget *owner, const QString &name) {
    owner->setObjectName(name);
    owner->setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    owner->setStyleSheet(QStringLiteral("#%1{background:%2;}").arg(name, AppTheme::css(c.dark ? QColor(0xFF0D1117) : c.surface)));
    auto *l = new QVBoxLayout(owner);
    l->setContentsMargins(0, 0, 0, 0);
    return l;
}

} // namespace

CsvViewerScreen::CsvViewerScreen(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *l = csvFrame(this, QStringLiteral("csvViewerScreen"));
    m_view = new CsvViewerView(screenCsvVariant());
    m_view->onBack = [this] { Q_EMIT backRequested(); };
    l->addWidget(m_view);
}

CsvViewerPanel::CsvViewerPanel(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *l = csvFrame(this, QStringLiteral("csvViewerPanel"));
    m_view = new CsvViewerView(panelCsvVariant());
    l->addWidget(m_view);
}

} // namespace QuickUtils

WF_TOOL_SCREEN(csv_viewer, [](const ToolScreenContext &ctx) -> QWidget * {
    auto *screen = new QuickUtils::CsvViewerScreen;
    if (ctx.showHome) QObject::connect(screen, &QuickUtils::CsvViewerScreen::backRequested, screen, ctx.showHome);
    return screen;
});

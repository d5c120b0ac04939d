#include "presentation/screens/db_backup/scheduled_tasks_screen.h"

#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"

ScheduledTasksScreen::ScheduledTasksScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("scheduledTasksScreen"));
    const auto &c = AppTheme::colors();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addStretch(1);
    auto *icon = Kit::iconLabel(QStringLiteral("schedule"), c.onSurfaceVariant, 48, this);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(Kit::label(QStringLiteral("Scheduled Tasks"), c.onSurface, 18, QFont::Bold, this), 0, Qt::AlignHCenter);
    column->addWidget(Kit::label(AppStrings::of("dbbackup_scheduled_not_built"), c.onSurfaceVariant, 13, QFont::Normal, this), 0,
                      Qt::AlignHCenter);
    column->addStretch(2);
}

#include "presentation/screens/git_client/git_menu.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_history_actions.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace GitMenu {

QList<Item> items(const QList<GitHistoryRules::MenuEntry> &entries) {
    const auto &c = AppTheme::colors();
    QList<Item> out;
    for (const GitHistoryRules::MenuEntry &e : entries) {
        QColor color;
        if (e.tone == GitHistoryRules::MenuEntry::danger) color = GitPalette::kRed;
        if (e.tone == GitHistoryRules::MenuEntry::dimmed) color = AppTheme::withOpacity(c.onSurface, 0.38);
        out << Item{e.value, e.label, QString(), color};
    }
    return out;
}

QMenu *popup(QWidget *owner, const QPoint &globalPos, const QList<Item> &items, std::function<void(const QString &)> chosen,
             int minWidth, const QString &objectName) {
    if (!owner) return nullptr;
    QWidget *window = owner->window();
    if (!GitHistoryRules::menuAnchor(window->mapFromGlobal(globalPos), window->size())) return nullptr;
    const auto &c = AppTheme::colors();
    auto *menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setObjectName(objectName);
    if (minWidth > 0) menu->setMinimumWidth(minWidth);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 8px; padding: 4px 0; }"
                                       "QMenu::separator { height: 1px; background: %2; margin: 4px 8px; }"
                                       "#gitMenuRow { border-radius: 4px; } #gitMenuRow:hover { background: %3; }")
                            .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant),
                                 AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08))));
    for (const Item &item : items) {
        if (item.id.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        const QColor color = item.color.isValid() ? item.color : c.onSurface;
        auto *row = new QWidget(menu);
        row->setObjectName(QStringLiteral("gitMenuRow"));
        row->setAttribute(Qt::WA_Hover);
        row->setAttribute(Qt::WA_StyledBackground);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 6, 16, 6);
        h->setSpacing(10);
        if (!item.icon.isEmpty()) h->addWidget(Kit::iconLabel(item.icon, item.color.isValid() ? item.color : c.onSurfaceVariant, 16, row));
        h->addWidget(Kit::label(item.label, color, Kit::TextSize(13), QFont::Normal, row), 1);
        auto *action = new QWidgetAction(menu);
        action->setText(item.label);
        action->setData(item.id);
        action->setDefaultWidget(row);
        menu->addAction(action);
    }
    auto picked = std::make_shared<QString>();
    QObject::connect(menu, &QMenu::triggered, menu, [picked](QAction *a) { *picked = a->data().toString(); });
    QPointer<QWidget> guard(owner);
    QObject::connect(menu, &QMenu::aboutToHide, menu, [picked, chosen, guard] {
        QTimer::singleShot(0, [picked, chosen, guard] {
            if (guard && !picked->isEmpty()) chosen(*picked);
        });
    });
    menu->popup(globalPos);
    return menu;
}

QPushButton *rowMenuButton(const QString &icon, const QString &tooltip, QWidget *parent) {
    auto *b = Kit::iconButton(icon, AppTheme::colors().onSurfaceVariant, tooltip, 15, parent);
    b->setFixedSize(22, 22);
    b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton { padding: 0px; min-height: 0px; min-width: 0px; }"));
    return b;
}

QPushButton *fileHistMenu(const QString &path, GitHistoryActions &history, QWidget *parent) {
    auto *b = rowMenuButton(QStringLiteral("more_vert"), tr_("gitc_history_blame"), parent);
    b->setObjectName(QStringLiteral("gitFileHistMenu"));
    QObject::connect(b, &QPushButton::clicked, b, [b, path, &history] {
        GitMenu::popup(
            b, b->mapToGlobal(QPoint(0, b->height())),
            {{QStringLiteral("history"), QStringLiteral("File History"), QStringLiteral("history"), {}},
             {QStringLiteral("blame"), QStringLiteral("Blame"), QStringLiteral("groups"), {}}},
            [path, &history](const QString &id) {
                if (id == QLatin1String("history")) history.showFileHistory(path);
                if (id == QLatin1String("blame")) history.showBlame(path);
            },
            160, QStringLiteral("gitFileHistoryMenu"));
    });
    return b;
}

} // namespace GitMenu

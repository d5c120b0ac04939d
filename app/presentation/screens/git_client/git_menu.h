#pragma once
// The pop-up menus of the git client's history, commit detail and sidebar: rows of an optional
// icon and a label in a colour, dividers between groups. The choice runs after the menu closed,
// so a dialog it opens is not under the pop-up; nothing runs when the menu is dismissed or its
// owner is gone.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

#include "domain/services/git/git_history_rules.h"

class GitHistoryActions;
class QMenu;
class QPushButton;
class QWidget;

namespace GitMenu {

struct Item {
    QString id; // empty: a divider
    QString label;
    QString icon;  // Material icon name; empty: none
    QColor color;  // invalid: the normal text colour
};

// The history rules' entries: dangerous ones red, dimmed ones in the disabled colour.
QList<Item> items(const QList<GitHistoryRules::MenuEntry> &entries);

// Opens the menu at `globalPos` (the anchor rule of GitHistoryRules::menuAnchor against the
// owner's window); null and nothing opens when the window cannot be measured.
QMenu *popup(QWidget *owner, const QPoint &globalPos, const QList<Item> &items, std::function<void(const QString &)> chosen,
             int minWidth = 0, const QString &objectName = QStringLiteral("gitPopupMenu"));

// A small icon button (22 square) for a row's menu; the theme's button padding does not apply.
QPushButton *rowMenuButton(const QString &icon, const QString &tooltip, QWidget *parent);

// The per-file "more" button (tooltip "History / blame") of the commit detail and the staging
// rows: "File History" and "Blame", in a menu at least 160 wide; neither is awaited.
QPushButton *fileHistMenu(const QString &path, GitHistoryActions &history, QWidget *parent);

} // namespace GitMenu

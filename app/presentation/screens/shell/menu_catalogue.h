#pragma once
// The 45 menu rows that the menu management screen lets the user hide or show, and the
// categories that become its tabs.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

struct MenuItemDef {
    QString id; // tool id of the navigation entry; the key of MenuVisibilityProvider
    QString name;
    QString category;
    QString icon; // Material icon name
    QColor color;
    bool locked = false; // cannot be hidden
};

namespace MenuCatalogue {
inline const QString kAllCategory = QStringLiteral("Semua");
const QList<MenuItemDef> &items();
// "Semua" followed by each distinct category of `items` in order of first appearance.
QStringList categoriesOf(const QList<MenuItemDef> &items);
// categoriesOf(items()), computed once.
const QStringList &categories();
// Rows of a tab: every row for "Semua", else those of the category, in catalogue order.
QList<MenuItemDef> rowsOf(const QString &category, const QList<MenuItemDef> &items = MenuCatalogue::items());
} // namespace MenuCatalogue

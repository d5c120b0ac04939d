#pragma once
// The page on which the user chooses which of the 45 menu rows the navigation shows. It keeps
// no data of its own: every change goes at once to MenuVisibilityProvider, and the page
// follows the store's notifications.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include "presentation/screens/shell/menu_catalogue.h"

class MenuVisibilityProvider;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QDialog;

class MenuManagementScreen : public QWidget {
    Q_OBJECT
public:
    // `store` defaults to the application's MenuVisibilityProvider.
    explicit MenuManagementScreen(QWidget *parent = nullptr, MenuVisibilityProvider *store = nullptr);

    // The rows a tab page lists for a lower-cased search text.
    static QList<MenuItemDef> pageRows(const QString &category, const QString &search);
    // Rows grouped by category, groups in order of their first row.
    static QList<QPair<QString, QList<MenuItemDef>>> groups(const QList<MenuItemDef> &rows);

    QString searchText() const { return m_search; }
    int visibleCount() const;
    // Whether every row of `rows` that is not locked is visible (the group link then hides).
    bool allUnlockedVisible(const QList<MenuItemDef> &rows) const;

    // A tap on a row or its switch: flips an unlocked row, refuses a locked one with a message.
    void tapRow(const MenuItemDef &item);
    // The top bar's Show All / Hide All.
    void toggleAll();
    // A group link over the rows it shows.
    void toggleGroup(const QList<MenuItemDef> &shownRows);
    // Asks before resetting; returns the open dialog.
    QDialog *confirmReset();

Q_SIGNALS:
    void backRequested();

private:
    void rebuildPages();
    void refresh();

    MenuVisibilityProvider &m_store;
    QString m_search;
    QLabel *m_shownLine = nullptr;
    QPushButton *m_toggleAll = nullptr;
    QLineEdit *m_searchField = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
};

#pragma once
// The left sidebar of the desktop layout: logo and name with the collapse button, the
// navigation list (search field and titled sections), the menu management row with the count
// of hidden entries, and the command palette button. 200 pixels wide, 64 collapsed.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/shell/nav_item.h"

class QAction;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
class QLabel;
class QToolButton;
class MenuVisibilityProvider;

struct SidebarSection {
    std::optional<QString> title;
    QList<int> indices;
    // Sections are told apart by their titles.
    bool operator==(const SidebarSection &o) const { return title == o.title; }
};

namespace Sidebar {
inline constexpr int kExpandedWidth = 200;
inline constexpr int kCollapsedWidth = 64;
const QList<SidebarSection> &sections();

using VisibleFn = std::function<bool(const QString &toolId)>;
// Index i passes when it lies within `items` and its id is empty or visible.
bool passes(const QList<NavItem> &items, int index, const VisibleFn &visible);
// Search mode: every passing index whose lower-cased label or id contains the query, in table order.
QList<int> searchMatches(const QList<NavItem> &items, const QString &query, const VisibleFn &visible);

// Section mode, as the rows it shows.
struct Row {
    enum class Kind { title, item, divider };
    Kind kind;
    QString title;  // for titles
    int index = -1; // for items
    bool operator==(const Row &) const = default;
};
QList<Row> sectionRows(const QList<NavItem> &items, bool collapsed, const VisibleFn &visible);
// The search text as the list uses it.
inline QString normalizedQuery(const QString &text) { return text.trimmed().toLower(); }
} // namespace Sidebar

// The navigation list: search field (expanded only) and rows.
class SidebarNav : public QWidget {
    Q_OBJECT
public:
    SidebarNav(std::function<void(int)> onSelect, MenuVisibilityProvider *visibility, QWidget *parent = nullptr);

    void setState(int selectedIndex, const QList<NavItem> &items, bool collapsed);
    const QString &query() const { return m_query; }
    void setQueryText(const QString &text);
    // Rebuilds the rows in the current theme.
    void refresh();
    QLineEdit *searchField() const { return m_search; }
    // What the list shows now (tests): item indices in order, -1 for titles and dividers.
    QList<Sidebar::Row> shownRows() const { return m_rows; }
    bool showsEmptyText() const { return m_emptyShown; }

private:
    void rebuild();
    bool visible(const QString &id) const;

    std::function<void(int)> m_onSelect;
    MenuVisibilityProvider *m_visibility;
    int m_selected = 0;
    QList<NavItem> m_items;
    bool m_collapsed = false;
    QString m_query;
    QLineEdit *m_search = nullptr;
    QAction *m_searchIcon = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QList<Sidebar::Row> m_rows;
    bool m_emptyShown = false;
};

class DesktopSidebar : public QWidget {
    Q_OBJECT
public:
    DesktopSidebar(std::function<void(int)> onNavigate, std::function<void()> onToggleCollapsed,
                   MenuVisibilityProvider *visibility = nullptr, QWidget *parent = nullptr);

    void setState(int selectedIndex, const QList<NavItem> &items, bool collapsed);
    bool isCollapsed() const { return m_collapsed; }
    SidebarNav *nav() const { return m_nav; }
    // "3 hidden", empty when nothing is hidden.
    QString hiddenChipText() const;
    void openMenuManagement();

protected:
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildFrame();
    void animateWidth(int target);

    std::function<void(int)> m_onNavigate;
    std::function<void()> m_onToggle;
    MenuVisibilityProvider *m_visibility;
    bool m_collapsed = false;
    bool m_frameBuiltCollapsed = false;
    bool m_frameBuilt = false;
    bool m_lookQueued = false;
    SidebarNav *m_nav = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_menuRow = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QVariantAnimation *m_widthAnim = nullptr;
};

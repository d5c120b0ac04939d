#pragma once
// The strip above the desktop tool area: the Home button, one tab per opened tool and per
// session tab (draggable within their own kind, with context menus), and, while a tool or a
// session rather than Home is in front, the top-bar indicators at its right end. It keeps no
// state: the layout hands it the lists and its operations on every change.
#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/shell/desktop_shell_model.h"
#include "presentation/screens/shell/nav_item.h"

class QHBoxLayout;
class QScrollArea;
class QMenu;

struct DesktopTabBarInput {
    QList<int> openedTabs;
    int currentIndex = 0;
    QList<NavItem> navItems;
    bool homeActive = true;
    QList<SessionTab> sessionTabs;
    std::optional<int> activeSessionId;
};

struct DesktopTabBarActions {
    std::function<void(int)> onSelectTab;
    std::function<void(int)> onCloseTab;
    std::function<void(int)> onCloseOthers;
    std::function<void(int)> onCloseToRight;
    std::function<void()> onCloseAll;
    std::function<void()> onHome;
    std::function<void(int)> onSelectSession;
    std::function<void(int)> onCloseSession;
    std::function<void(int)> onNavigate;
    std::function<void(int, int)> onReorderTabs;
    std::function<void(int, int)> onReorderSessions;
};

namespace TabBar {
inline constexpr int kHeight = 36;
// The colour of a tool tab by navigation index; #64748B for indices without one.
QColor tabColor(int navIndex);
// Label and glyph of a tool tab ("Tab 70" and a generic glyph beyond the entries).
QString tabLabel(const QList<NavItem> &items, int navIndex);
QString tabIcon(const QList<NavItem> &items, int navIndex);

// The context menu entries of a tool tab, in order, with whether each can be chosen.
struct MenuEntry {
    QString value; // "close", "close_others", "close_right", "close_all"; empty for a divider
    QString text;
    bool enabled = true;
    bool operator==(const MenuEntry &) const = default;
};
QList<MenuEntry> toolTabMenu(const QList<int> &openedTabs, int navIndex);
QList<MenuEntry> sessionTabMenu(int sessionCount);
// The session ids a session menu choice closes, in tab order (collected before the first close).
QList<int> sessionIdsToClose(const QString &value, const QList<SessionTab> &tabs, int tabId);
} // namespace TabBar

class DesktopTabBar : public QWidget {
    Q_OBJECT
public:
    // `indicators` (may be null) is placed at the right end and shown while Home is not active;
    // it stays alive across updates.
    DesktopTabBar(DesktopTabBarActions actions, QWidget *indicators, QWidget *parent = nullptr);

    void setInput(const DesktopTabBarInput &input);
    const DesktopTabBarInput &input() const { return m_input; }

    // The tab widgets in order (tests and drag targets).
    QList<QWidget *> toolTabWidgets() const { return m_toolTabs; }
    QList<QWidget *> sessionTabWidgets() const { return m_sessionTabs; }
    QWidget *homeButton() const { return m_home; }
    // Shown while the tabs overflow the strip: a menu of every open tab.
    QWidget *overflowButton() const { return m_overflow; }
    QMenu *showOverflowMenu();
    QWidget *indicators() const { return m_indicators; }

    // Opens a tab's menu (null when it has none); the chosen entry is dispatched.
    QMenu *showToolTabMenu(int navIndex, const QPoint &globalPos);
    QMenu *showSessionTabMenu(int sessionId, const QPoint &globalPos);
    void dispatchToolMenu(const QString &value, int navIndex);
    void dispatchSessionMenu(const QString &value, int sessionId);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuildTabs();
    // Scrolls the row so that the active tab shows whole (more tabs than room hide the rest).
    void revealActiveTab();
    // Scrolls to the given offset moved to a tab's left edge, and shows only the tabs that fit
    // whole: a cut tab (or a lone close sign of one) never shows at either end.
    void scrollTo(int offset);
    // The tabs in strip order.
    QList<QWidget *> allTabs() const { return m_toolTabs + m_sessionTabs; }
    bool eventFilter(QObject *watched, QEvent *event) override;

    DesktopTabBarActions m_actions;
    DesktopTabBarInput m_input;
    DesktopTabBarInput m_previous; // the input before the latest change
    QWidget *m_home = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_overflow = nullptr;
    bool m_placing = false; // inside a placement its own resize caused
    QWidget *m_row = nullptr;
    QPointer<QWidget> m_indicators;
    QList<QWidget *> m_toolTabs;
    QList<QWidget *> m_sessionTabs;
    QPointer<QWidget> m_activeTab;
};

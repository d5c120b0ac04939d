#pragma once
// The desktop layout (windows at least 720 pixels wide): sidebar, tab bar and the kept-alive
// tool screens, plus the session tabs of database and SSH connections. The state lives in a
// DesktopShellModel; every operation changes it and then brings the widgets in line.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/shell/desktop_shell_model.h"
#include "presentation/screens/shell/nav_item.h"

class ConnectionProfile;
class DesktopSidebar;
class DesktopTabBar;
class QStackedWidget;
class QTimer;
class RouteStack;
class TopbarIndicators;

class DesktopHome : public QWidget {
    Q_OBJECT
public:
    explicit DesktopHome(std::optional<QString> viewId, QWidget *parent = nullptr);
    ~DesktopHome() override;

    const DesktopShellModel &model() const { return m_model; }
    const QList<NavItem> &navItems() const { return m_navItems; }
    DesktopSidebar *sidebar() const { return m_sidebar; }
    DesktopTabBar *tabBar() const { return m_tabBar; }
    bool isSidebarCollapsed() const { return m_sidebarCollapsed; }
    bool isPaletteOpen() const { return m_paletteOpen; }
    bool isSwitcherOpen() const { return m_switcherOpen; }

    // The tool screen of a navigation index (null while it was never shown) and its route stack.
    QWidget *toolScreen(int index) const;
    RouteStack *toolStack(int index) const;
    QWidget *sessionScreen(int sessionId) const;
    // The widget in front: a tool's route stack or a session screen.
    QWidget *frontWidget() const;

    // Operations of the sidebar, the tab bar, the finders and the keys.
    void navigate(int index);
    void selectTab(int index);
    void goHome();
    void closeTab(int index);
    void closeOtherTabs(int index);
    void closeTabsToRight(int index);
    void closeAll();
    void reorderOpenedTabs(int from, int to);
    void toggleSidebar();

    void openDbSession(const ConnectionProfile &profile);
    void openSshSession(const ConnectionProfile &profile);
    void selectSession(int id);
    // Asks first; confirmed closes also end the profile's live session. Questions queue up,
    // one on screen at a time.
    void closeSessionTab(int id);
    void doCloseSessionTab(int id);
    void reorderSessionTabs(int from, int to);

    void cycleTab(int step);
    void jumpToTab(int n);
    void openTabSwitcher();
    void openCommandPalette();
    void applySwitchTarget(const SwitchTarget &target);

    // The question before a tab closes; answers true for "Tutup". Tests may replace it.
    using ConfirmFn = std::function<QFuture<bool>(const QString &title, const QString &message)>;
    void setConfirm(ConfirmFn confirm) { m_confirm = std::move(confirm); }
    static QFuture<bool> confirmCloseTabDialog(QWidget *parent, const QString &title, const QString &message);
    // How Settings opens (the sheet by default); tests may replace it.
    void setSettingsOpener(std::function<void()> open) { m_openSettings = std::move(open); }

    bool isMounted() const;

    // The active-time tick (every 60 seconds): credits the tool in front.
    void recordActiveTick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void apply();
    void syncToolStack();
    void syncSessionStack();
    QWidget *buildToolScreen(int index);
    // Settles the unsaved work of the tool tabs `closing` in one question, then runs `close`.
    void settleToolsThen(const QList<int> &closing, std::function<void()> close);
    void bumpNavUsage(int index);
    void processSessionCloseQueue();
    void onPaletteTrigger();

    DesktopShellModel m_model;
    QList<NavItem> m_navItems;
    bool m_sidebarCollapsed = false;
    bool m_paletteOpen = false;
    bool m_switcherOpen = false;

    DesktopSidebar *m_sidebar = nullptr;
    DesktopTabBar *m_tabBar = nullptr;
    TopbarIndicators *m_indicators = nullptr;
    QStackedWidget *m_content = nullptr;
    QStackedWidget *m_toolLayer = nullptr;
    QStackedWidget *m_sessionLayer = nullptr;
    QWidget *m_emptyTool = nullptr;
    QHash<int, RouteStack *> m_shells;
    QHash<int, int> m_shellGeneration;
    QHash<int, QWidget *> m_sessionScreens;
    QTimer *m_activeTimer = nullptr;
    ConfirmFn m_confirm;
    std::function<void()> m_openSettings;
    QList<int> m_sessionCloseQueue;
    bool m_sessionCloseBusy = false;
    bool m_applyQueued = false;
};

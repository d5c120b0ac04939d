#pragma once
// The state of the desktop layout without its widgets: which tool or session tab is in front,
// the tool tabs and session tabs in tab order, the visited tools and their screen generations,
// and the opening counts of "nav_usage_v1". Every operation is one state change; the layout
// widget applies the result to its sidebar, tab bar and screen stacks.
#include <QColor>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <optional>

#include "presentation/screens/shell/nav_item.h"
#include "presentation/screens/shell/tab_switcher_dialog.h"

class ConnectionProfile;

// One database or SSH connection open as a tab beside the tool tabs.
struct SessionTab {
    int id = 0;
    QString label;
    QString subtitle;
    QColor color;
    QString icon;
    QString kind; // "ssh" or "db"
    QString profileId;
    bool operator==(const SessionTab &) const = default;
};

namespace SessionTabs {
inline const QString kSsh = QStringLiteral("ssh");
inline const QString kDb = QStringLiteral("db");
// The alias, or the host when the alias is empty.
QString labelOf(const ConnectionProfile &profile);
// "SSH · host:port" (the SSH host of a tunnelled profile) or "engine · host:port".
QString subtitleOf(const ConnectionProfile &profile, const QString &kind);
// Colour and glyph by kind and engine.
QPair<QColor, QString> styleOf(const QString &kind, const QString &engine);
// The closing question: its title and message.
QPair<QString, QString> closeQuestion(const SessionTab &tab);
} // namespace SessionTabs

class DesktopShellModel {
public:
    // The tool in front (−1 while a session tab is in front).
    int selectedIndex() const { return m_selected; }
    const QList<int> &openedTabs() const { return m_opened; }
    const QSet<int> &visited() const { return m_visited; }
    int generation(int index) const { return m_generations.value(index, 0); }
    const QList<SessionTab> &sessionTabs() const { return m_sessions; }
    std::optional<int> activeSessionId() const { return m_activeSession; }
    int sessionCounter() const { return m_counter; }
    bool homeActive() const { return m_selected == 0 && !m_activeSession; }
    // Position of the shown session tab, 0 when none is shown.
    int activeSessionIndex() const;
    std::optional<SessionTab> sessionTab(int id) const;

    // Shows an entry: visited, a tool tab unless Home, in front, no session tab. Settings is
    // never shown (its sheet opens instead) and returns false; every other index true.
    bool navigate(int index);
    // Plain selections: no tab is added, nothing is counted.
    void selectTab(int index);
    void showHome();
    void doCloseTab(int index);
    void closeOtherTabs(int index);
    void closeTabsToRight(int index);
    // Every tool tab and then every session tab, without touching the live sessions.
    void closeAll();
    bool reorderOpenedTabs(int from, int to);

    // Opens the profile's session tab of `kind`, or brings the existing one to the front.
    struct OpenResult {
        int id = 0;
        bool created = false;
    };
    OpenResult openSession(const ConnectionProfile &profile, const QString &kind);
    void selectSession(int id);
    void doCloseSessionTab(int id);
    bool reorderSessionTabs(int from, int to);

    // Home, the tool tabs and the session tabs, and the position of the view in front.
    QList<SwitchTarget> switchTargets(const QList<NavItem> &navItems) const;
    int currentSwitchPos(const QList<SwitchTarget> &targets) const;
    void applySwitchTarget(const SwitchTarget &target);

    // Opening counts by navigation index, in the order the indices were first counted.
    const QList<QPair<int, int>> &navUsage() const { return m_usage; }
    QHash<int, int> navUsageMap() const;
    // Counts an opening; false for Home, Settings and indices below 1 (nothing counted).
    bool bumpNavUsage(int index);
    // "3:12,1:40,26:2"
    QString navUsageText() const;
    // Merges a stored text: malformed parts are skipped, counts replace those of the same index.
    void loadNavUsage(const QString &text);

    // Moves the item at `from` into gap `to` (counted before the removal); false when nothing moves.
    template <typename T> static bool reorder(QList<T> &list, int from, int to);

private:
    int m_selected = 0;
    QList<int> m_opened;
    QSet<int> m_visited{0};
    QHash<int, int> m_generations;
    QList<SessionTab> m_sessions;
    std::optional<int> m_activeSession;
    int m_counter = 0;
    QList<QPair<int, int>> m_usage;
};

template <typename T> bool DesktopShellModel::reorder(QList<T> &list, int from, int to) {
    const int n = int(list.size());
    if (from < 0 || from >= n || to < 0 || to > n || from == to) return false;
    T item = list.takeAt(from);
    const int m = int(list.size());
    const int at = from < to ? qBound(0, to - 1, m) : qBound(0, to, m);
    list.insert(at, item);
    return true;
}

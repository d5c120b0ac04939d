#pragma once
// Page 0 of the narrow layout: the hero header, the live sessions, the four tool sections,
// the "More Tools" header over the full tools grid, and the recent SSH hosts.
#include <QString>
#include <QWidget>

class HomeToolsGrid;
class ActiveSessionsBlock;
class RecentSshStrip;
class QVBoxLayout;

namespace HomeGreeting {
// "Good Morning" before 12, "Good Afternoon" before 18, else "Good Evening", with its emoji.
QPair<QString, QString> narrow(int hour);
} // namespace HomeGreeting

namespace NarrowBadges {
QString db(int openSessions, int savedProfiles); // "2 active", "3 conn"
QString ssh(int sshProfiles);                    // "4 SSH"
} // namespace NarrowBadges

class NarrowHomeTab : public QWidget {
    Q_OBJECT
public:
    explicit NarrowHomeTab(QWidget *parent = nullptr);

    bool isMoreToolsExpanded() const { return m_expanded; }
    void toggleMoreTools();
    int codeProjectsCount() const { return m_codeProjects; }
    int liveCount() const { return m_liveCount; }
    HomeToolsGrid *toolsGrid() const { return m_grid; }
    ActiveSessionsBlock *sessions() const { return m_sessions; }
    RecentSshStrip *recentSsh() const { return m_recent; }
    // Opens a tool's screen as a page of its own.
    void openTool(const QString &toolId);

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void scheduleRefresh();
    QWidget *buildHero();
    QWidget *buildPrimary();
    QWidget *buildVibe();
    QWidget *buildCommunication();
    QWidget *buildSecondary();
    QWidget *buildMoreHeader();

    bool m_expanded = false;
    int m_codeProjects = 0;
    int m_liveCount = 0;
    bool m_refreshQueued = false;
    QWidget *m_heroSlot = nullptr;
    QWidget *m_primarySlot = nullptr;
    QWidget *m_vibeSection = nullptr;
    QWidget *m_moreSlot = nullptr;
    ActiveSessionsBlock *m_sessions = nullptr;
    HomeToolsGrid *m_grid = nullptr;
    RecentSshStrip *m_recent = nullptr;
};

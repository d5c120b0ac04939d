#pragma once
// The desktop home page (navigation index 0): a top bar of live indicators, the greeting card,
// the live sessions, four counters, the core-tools, vibe-coding and analysis rows, the tools
// grid and the productivity card, in one scrolling page.
#include <QWidget>
#include <functional>

class QScrollArea;
class QVBoxLayout;
class HomeToolsGrid;
class ProductivitySection;
class ActiveSessionsBlock;

namespace HomeGreeting {
// "Good morning, Dev!" before 12, "Good afternoon, Dev!" before 17, else "Good evening, Dev!".
QString desktop(int hour);
} // namespace HomeGreeting

class HomeContent : public QWidget {
    Q_OBJECT
public:
    explicit HomeContent(std::function<void(int)> navigate, QWidget *parent = nullptr);

    HomeToolsGrid *toolsGrid() const { return m_grid; }
    ProductivitySection *productivity() const { return m_productivity; }
    ActiveSessionsBlock *sessions() const { return m_sessions; }
    // The live-session pill's count (0: the pill is hidden).
    int livePillCount() const { return m_liveCount; }
    // Counter values in order: connections, notes, pending, completed.
    QList<int> counters() const { return m_counters; }
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    void buildTopBar();
    QWidget *buildGreeting();
    QWidget *buildStats();
    QWidget *buildCoreTools();
    QWidget *buildVibeCoding();
    QWidget *buildAnalysis();
    void scheduleRefresh();

    std::function<void(int)> m_navigate;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_page = nullptr;
    QWidget *m_topBar = nullptr;
    QWidget *m_liveSlot = nullptr;
    QWidget *m_themeButton = nullptr;
    // Rebuilt on store changes: the greeting card, and the counters with the card rows.
    QWidget *m_greetingSlot = nullptr;
    QWidget *m_rowsSlot = nullptr;
    ActiveSessionsBlock *m_sessions = nullptr;
    HomeToolsGrid *m_grid = nullptr;
    ProductivitySection *m_productivity = nullptr;
    int m_liveCount = 0;
    QList<int> m_counters;
    bool m_refreshQueued = false;
};

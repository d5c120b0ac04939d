#pragma once
// The three top-bar indicators side by side (machine statistics, pomodoro, focus), each
// opening its pop-up and, from there, its full tool through the navigate callback.
#include <QWidget>
#include <functional>

class TopbarIndicators : public QWidget {
    Q_OBJECT
public:
    explicit TopbarIndicators(std::function<void(int)> onNavigate, QWidget *parent = nullptr);
    QWidget *systemStats() const { return m_stats; }
    QWidget *pomodoro() const { return m_pomodoro; }
    QWidget *focus() const { return m_focus; }

private:
    QWidget *m_stats = nullptr;
    QWidget *m_pomodoro = nullptr;
    QWidget *m_focus = nullptr;
};

#pragma once
// The pomodoro capsule of the desktop tab bar and its pop-up, which drives the application's
// pomodoro timer without leaving the current tool. Neither keeps state of its own.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "presentation/providers/pomodoro_provider.h"
#include "presentation/screens/shell/topbar/topbar_capsule.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;

class PomodoroPopup : public QWidget {
    Q_OBJECT
public:
    PomodoroPopup(PomodoroProvider &provider, std::function<void()> onFullView, QWidget *parent = nullptr);

    // 1 − remaining / duration, 0 without a duration.
    static double progressOf(int remaining, int duration);

private:
    void rebuild();

    PomodoroProvider &m_provider;
    std::function<void()> m_onFullView;
    QLabel *m_headerIcon = nullptr;
    QList<QPushButton *> m_modeChips;
    QLabel *m_time = nullptr;
    QLabel *m_label = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_startPause = nullptr;
    QToolButton *m_reset = nullptr;
    QPushButton *m_block = nullptr;
    QList<QPushButton *> m_quickChips;
};

class TopbarPomodoro : public TopbarCapsule {
    Q_OBJECT
public:
    // `provider` defaults to the application's PomodoroProvider.
    explicit TopbarPomodoro(std::function<void()> onOpenFullView, QWidget *parent = nullptr,
                            PomodoroProvider *provider = nullptr);

    void openPopup();
    PomodoroPopup *popup() const { return m_popup; }

private:
    void updateLook();

    std::function<void()> m_onOpenFullView;
    PomodoroProvider &m_provider;
    QPointer<PomodoroPopup> m_popup;
    QPointer<TopbarPopupFrame> m_frame;
};

#pragma once
// Stores of subsystems that are not built yet. Each is the least the start-up sequence and
// the close road need; the issue that builds a subsystem replaces its store with the real
// one in a file of its own.
#include <QColor>
#include <QFuture>
#include <QString>
#include <QTimer>
#include <functional>

#include "core/utils/async.h"
#include "core/utils/store.h"

#define WF_PLACEHOLDER_STORE(Name, loadName)                                                                                     \
    class Name : public Store {                                                                                                  \
    public:                                                                                                                      \
        QFuture<void> loadName() { return async::ready(); }                                                                      \
    };

// Placeholder: kanban tasks.
WF_PLACEHOLDER_STORE(TasksProvider, load)
// Placeholder: project boards.
WF_PLACEHOLDER_STORE(ProjectProvider, load)
// Placeholder: the least pomodoro timer the top-bar capsule drives; the pomodoro subsystem replaces it.
enum class PomodoroState { work, shortBreak, longBreak };
struct PomodoroModeInfo {
    int seconds;
    const char *label;
    const char *chip;
    QRgb color;
};
inline PomodoroModeInfo pomodoroModeInfo(PomodoroState s) {
    switch (s) {
    case PomodoroState::shortBreak: return {300, "Short Break", "Short", 0xFF10B981};
    case PomodoroState::longBreak: return {900, "Long Break", "Long", 0xFF3B82F6};
    case PomodoroState::work: break;
    }
    return {1500, "Focus Time", "Focus", 0xFFEF4444};
}
class PomodoroProvider : public Store {
    Q_OBJECT
public:
    PomodoroProvider() {
        m_timer.setInterval(1000);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (m_remaining >= 1)
                --m_remaining;
            else {
                m_timer.stop();
                m_running = false;
                m_remaining = m_duration;
            } // period complete
            notifyListeners();
        });
    }
    QFuture<void> load() { return async::ready(); }
    PomodoroState mode() const { return m_mode; }
    int duration() const { return m_duration; }
    int remaining() const { return m_remaining; }
    bool isRunning() const { return m_running; }
    bool blockDistractions() const { return m_block; }
    QString formattedTime() const {
        return QStringLiteral("%1:%2")
            .arg(m_remaining / 60, 2, 10, QLatin1Char('0'))
            .arg(m_remaining % 60, 2, 10, QLatin1Char('0'));
    }
    void changeMode(PomodoroState m) {
        halt();
        m_mode = m;
        m_duration = m_remaining = pomodoroModeInfo(m).seconds;
        notifyListeners();
    }
    void start() {
        if (m_running || m_remaining <= 0) return;
        m_running = true;
        m_timer.start();
        notifyListeners();
    }
    void pause() {
        if (!m_running) return;
        halt();
        notifyListeners();
    }
    void reset() {
        halt();
        m_remaining = m_duration;
        notifyListeners();
    }
    void setCustomDuration(int minutes) {
        halt();
        m_duration = m_remaining = minutes * 60;
        notifyListeners();
    }
    void setBlockDistractions(bool on) {
        m_block = on;
        notifyListeners();
    }
    // Test hook: the remaining seconds of the current period.
    void setRemainingForTest(int seconds) {
        m_remaining = seconds;
        notifyListeners();
    }

private:
    void halt() {
        m_timer.stop();
        m_running = false;
    }
    QTimer m_timer;
    PomodoroState m_mode = PomodoroState::work;
    int m_duration = 1500, m_remaining = 1500;
    bool m_running = false, m_block = false;
};
// Placeholder: remote AI coding sessions.
WF_PLACEHOLDER_STORE(VibeSessionProvider, load)
// Placeholder: deploy targets and runs.
WF_PLACEHOLDER_STORE(DeployProvider, load)
// Placeholder: notification targets.
WF_PLACEHOLDER_STORE(NotifyTargetProvider, load)

// Placeholder: cloud sync settings; keeps the sources builder the root object installs.
class CloudSyncProvider : public Store {
    Q_OBJECT
public:
    using SourcesBuilder = std::function<QVariant()>;
    void setSourcesBuilder(SourcesBuilder b) { m_builder = std::move(b); }
    bool hasSourcesBuilder() const { return bool(m_builder); }
    int autoSyncIntervalMinutes() const { return 15; }

private:
    SourcesBuilder m_builder;
};

// Placeholder: uptime watcher; created eagerly with the deploy and notify-target stores.
class UptimeWatchProvider : public Store {
    Q_OBJECT
public:
    UptimeWatchProvider(DeployProvider &deploy, NotifyTargetProvider &targets) : m_deploy(deploy), m_targets(targets) {
        connect(&m_deploy, &Store::changed, this, [] {});
    }

private:
    DeployProvider &m_deploy;
    NotifyTargetProvider &m_targets;
};

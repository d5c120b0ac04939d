#pragma once
// The application's pomodoro timer: one mode (focus time, short or long break), a countdown
// in whole seconds driven by a one-second tick, the history of completed periods and the
// option to block distracting sites while a focus period runs.
//
// - Only the history is saved: "pomodoro_history", one JSON array of PomodoroSession objects,
//   newest first, no limit. The backup reads and writes that entry directly. A stored text
//   that does not read leaves the history empty and is kept under
//   "pomodoro_history_unreadable_backup" before the next completed period overwrites it.
// - Every change notifies once, after the change and before the focus re-sync.
// - A period of N seconds completes on tick N + 1 (00:00 shows for one second). Completion
//   adds the entry, waits for its write, notifies the desktop, restores the countdown and
//   stops; the mode stays. A failed write ends it there: the countdown stays at 0 until a
//   reset, a mode change or a custom duration.
// - Blocking: the store starts the focus block (no end time) while it runs a focus period
//   with the option on, and lifts only a block it started. Each re-sync is decided at once
//   and its calls wait for the ones before, so the controller receives them in order. An
//   empty focus selection means no block; failures are swallowed and the timer goes on.
// - Desktop notifications never hold the timer; a failure is one debug line.
// Everything runs on the UI thread.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QRgb>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "core/utils/store.h"
#include "domain/models/pomodoro_session.h"
#include "domain/services/security/stored_list.h"

class FocusController;

enum class PomodoroState { work, shortBreak, longBreak };

struct PomodoroModeInfo {
    int seconds;
    const char *label; // the mode's text
    const char *chip;  // its short form in the top-bar pop-up
    QRgb color;
    const char *name; // the value name the history stores as a period's type
};
const PomodoroModeInfo &pomodoroModeInfo(PomodoroState s);
inline constexpr PomodoroState kPomodoroStates[] = {PomodoroState::work, PomodoroState::shortBreak, PomodoroState::longBreak};

// What the store asks of the focus controller; tests record the calls.
struct PomodoroFocusLink {
    std::function<QFuture<void>()> refresh;
    std::function<bool()> selectionEmpty;
    std::function<QFuture<void>()> start; // no end time
    std::function<QFuture<void>()> stop;
    static PomodoroFocusLink to(FocusController &controller);
};

class PomodoroProvider : public Store {
    Q_OBJECT
public:
    // Sends one desktop notification; `failed` is called with the error's text when it fails.
    using Notify = std::function<void(const QString &id, const QString &title, const QString &body,
                                      std::function<void(const QString &error)> failed)>;
    struct Options {
        PomodoroFocusLink focus;          // default: FocusController::instance()
        std::function<QDateTime()> clock; // default: the current local time
        Notify notify;                    // default: DesktopNotifier on the session bus
        bool ownTimer = true;             // false: the test calls tick() itself
    };
    PomodoroProvider();
    explicit PomodoroProvider(Options options);
    ~PomodoroProvider() override;

    // Reads the history; an absent entry changes nothing and sends nothing.
    QFuture<void> load();
    // Replaces the history with what is stored now (none when absent or unreadable) and
    // notifies; a backup restore calls it after writing the entry.
    QFuture<void> reload();

    PomodoroState mode() const { return m_state; }
    int duration() const { return m_duration; }
    int remaining() const { return m_remaining; }
    bool isRunning() const { return m_running; }
    bool blockDistractions() const { return m_block; }
    // The countdown timer exists (exactly while running).
    bool timerActive() const { return m_timerActive; }
    // This store has started, or is starting, the focus block.
    bool focusEngaged() const { return m_focusEngaged; }
    QList<PomodoroSession> sessions() const { return m_history; }
    QString formattedTime() const { return formatSeconds(m_remaining); }
    // "mm:ss", minutes not capped.
    static QString formatSeconds(int seconds);
    // How much of the period has run: 1 − remaining ÷ duration; 0 without a duration.
    static double progressOf(int remaining, int duration) {
        return duration > 0 ? 1.0 - double(remaining) / double(duration) : 0.0;
    }

    void start();
    void pause();
    void reset();
    void changeMode(PomodoroState mode);
    void setCustomDuration(int minutes);
    void setBlockDistractions(bool on);
    // Inserts at the head, notifies, and finishes once the history is written.
    QFuture<void> addSession(const PomodoroSession &session);
    // Cancels the timer; a block in place stays.
    void dispose();

    // One step of the countdown timer.
    void tick();
    // Finishes once every re-sync asked for so far has finished.
    QFuture<void> whenFocusSettled();
    // Test hook: the remaining seconds of the current period.
    void setRemainingForTest(int seconds) {
        m_remaining = seconds;
        notifyListeners();
    }

private:
    void halt();
    void _handleComplete();
    void _notify(const QString &title, const QString &body);
    void _syncFocus();
    QFuture<void> _saveHistory();
    void queueFocus(std::function<QFuture<void>()> step);

    Options m_options;
    PomodoroState m_state = PomodoroState::work;
    int m_duration = 1500;
    int m_remaining = 1500;
    bool m_running = false;
    bool m_block = false;
    QList<PomodoroSession> m_history;
    QTimer m_timer;
    bool m_timerActive = false;
    bool m_focusEngaged = false;
    bool m_blockPlaced = false; // the last of this store's calls that ran put a block in place
    int m_decision = 0;         // counts the re-sync decisions
    QFuture<void> m_focusChain;
    StoredList<PomodoroSession> m_store;
};

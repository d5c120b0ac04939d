#pragma once
// The application-wide focus session: the chosen domains, whether the hosts file holds their
// block, and the end time with its one-second countdown. The top bar's capsule, focus mode and
// the pomodoro drive the one instance; every change is announced through `changed`.
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

#include "services/focus/host_blocker_service.h"

class Preferences;
class QTimer;

class FocusController : public QObject {
    Q_OBJECT
public:
    // What blocks the sites; each write may fail with HostBlockerException. The default is
    // HostBlockerService.
    struct Backend {
        std::function<QFuture<bool>()> isBlocking;
        std::function<QFuture<void>(const QStringList &domains)> apply;
        std::function<QFuture<void>()> remove;
    };
    using Clock = std::function<QDateTime()>;

    static FocusController &instance();
    // Tests: their own preference store, blocker and clock.
    FocusController(Preferences &preferences, Backend blocker, Clock clock, QObject *parent = nullptr);
    ~FocusController() override;

    static Backend hostsBackend();
    static const QStringList &defaultDomains();

    bool isActive() const { return m_active; }
    // In insertion order, each once.
    const QStringList &selected() const { return m_selected; }
    std::optional<QDateTime> endsAt() const { return m_endsAt; }
    // The message of the last automatic stop that failed; empty once a start or stop succeeds.
    const QString &lastError() const { return m_lastError; }
    bool countdownRunning() const;

    // None without an end time; never below zero.
    std::optional<std::chrono::milliseconds> remaining() const;
    // "24:59" (whole minutes, uncapped), empty without an end time.
    QString remainingLabel() const;
    static QString formatRemaining(qint64 seconds);

    // Reads whether the block is in place; loads the saved selection the first time.
    QFuture<void> refresh();
    // minutes < 1: no end time. A failure leaves the state as it was.
    QFuture<void> start(int minutes = 0);
    QFuture<void> stop();
    // One countdown step (the timer's, once a second).
    void tick();

    // These change the selection at once, save it without waiting and notify.
    void toggle(const QString &domain);
    void toggleAll(const QStringList &domains, bool select);
    void addCustom(const QString &text);
    void setSelectedDomains(const QStringList &domains);

Q_SIGNALS:
    void changed();

private:
    FocusController();
    void makeCountdown();
    Preferences &preferences() const;
    void cancelCountdown();
    void loadOnce();
    void _persist();
    void selectionChanged();

    Preferences *m_preferences = nullptr; // null: the application's store, looked up at each use
    Backend m_blocker;
    Clock m_clock;
    QStringList m_selected;
    bool m_active = false;
    std::optional<QDateTime> m_endsAt;
    QTimer *m_countdown = nullptr;
    bool m_loaded = false;
    QString m_lastError;
};

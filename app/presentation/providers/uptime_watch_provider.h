#pragma once
// Polls the health address of every deploy target whose watch is on, one periodic timer per
// target, keeps the last result of each and reports a target going down (two bad checks in a
// row) or coming back to the notification targets that want the event, one after another.
//
// - Rebuilt on every change of the deploy store: a timer is (re)started only for a new watch or
//   a changed interval, each time with one check at once; an alias or address edit restarts
//   nothing. A watch that ends forgets its state.
// - A check is a GET with a 10 s limit whose final status, after redirects the way Qt follows
//   them by default (never from https down to http), is good from 200 to 399. Failures are bad
//   checks and nothing else: nothing is shown or logged.
// - A tick while the same target's check runs is skipped. Listeners hear of every completed
//   check, after the messages it caused were sent.
// - dispose() stops everything; a check still running then ends without a trace.
//
// The timers come from UptimeTimers (QTimer by default) so tests can tick by hand.
#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/services/deploy/notify_service.h"

class DeployProvider;
class NotifyTargetProvider;
class QNetworkAccessManager;

enum class UptimeStatus { up, down, unknown };

struct UptimeState {
    UptimeStatus status = UptimeStatus::unknown;
    std::optional<int> latencyMs;
    int consecutiveFailures = 0;
};

// A running periodic timer; it stops when deleted.
class UptimeTimer {
public:
    virtual ~UptimeTimer() = default;
};

class UptimeTimers {
public:
    virtual ~UptimeTimers() = default;
    virtual std::unique_ptr<UptimeTimer> start(qint64 intervalMs, std::function<void()> tick) = 0;
    // QTimer on the calling thread.
    static std::shared_ptr<UptimeTimers> qt();
};

struct UptimeWatchOptions {
    std::shared_ptr<UptimeTimers> timers = UptimeTimers::qt();
    int checkLimitMs = 10000;
    NotifyEndpoints notify = NotifyEndpoints::installed();
};

class UptimeWatchProvider : public Store {
    Q_OBJECT
public:
    UptimeWatchProvider(DeployProvider &deploy, NotifyTargetProvider &targets, UptimeWatchOptions options = {});
    ~UptimeWatchProvider() override;

    // That target's last result; nothing when it is not watched or has not been checked yet.
    std::optional<UptimeState> stateFor(const QString &deployTargetId) const;
    void dispose();

    // The interval a timer was started with, in minutes (for the deploy center's tooltip).
    std::optional<int> intervalFor(const QString &deployTargetId) const;

private:
    void _syncWatchers();
    void _check(const QString &id);
    QFuture<bool> probe(const QString &address);
    QFuture<void> _notifyTransition(const QString &alias, int latencyMs, bool up, const QString &address);

    DeployProvider &m_deploy;
    NotifyTargetProvider &m_targets;
    UptimeWatchOptions m_options;
    NotifyService m_notify;
    QNetworkAccessManager *m_manager;
    QHash<QString, std::shared_ptr<UptimeTimer>> m_timers;
    QHash<QString, int> m_intervals;
    // Shared with a running check, so a state forgotten meanwhile is not written into a new one.
    QHash<QString, std::shared_ptr<UptimeState>> m_states;
    QSet<QString> m_running;
    bool m_disposed = false;
    QMetaObject::Connection m_listening;
};

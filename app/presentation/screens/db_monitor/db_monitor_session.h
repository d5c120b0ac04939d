#pragma once
// One monitor tab (`_MonitorSession`), its periodic timer and one refresh's reading of the
// server. The screen (db_monitor_screen) owns the tabs and drives every transition.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/db_monitor/monitor_figures.h"

class BaseSession;

// A running periodic timer; cancel() (or dropping it) stops its ticks.
class MonitorTimer {
public:
    virtual ~MonitorTimer() = default;
    virtual void cancel() = 0;
};
// Starts a periodic timer of `interval` calling tick on the UI thread. The default makes a
// QTimer; tests pass their own to drive ticks by hand.
using MonitorTimerFactory = std::function<std::unique_ptr<MonitorTimer>(std::chrono::seconds interval, std::function<void()> tick)>;
MonitorTimerFactory defaultMonitorTimerFactory();

struct _MonitorSession {
    std::optional<ConnectionProfile> profile;
    std::shared_ptr<BaseSession> session;
    std::optional<QString> database;
    QStringList databases;
    bool loading = false;
    std::optional<QString> error;
    MonitorFigures::Entries info;
    Rows tables;
    Rows processes;
    MonitorFigures::Entries status;
    std::unique_ptr<MonitorTimer> timer;
    int intervalSeconds = 5;
    bool autoRefresh = true;
    std::optional<QDateTime> lastUpdated;
    std::optional<QString> pooledProfileId;

    // The pool reference itself, given back with pooledProfileId.
    SessionLease lease;
    // Refreshes of this tab still running; a timer tick starts none while one runs.
    int refreshesRunning = 0;
    // Every statement of the last refresh failed: the connection ended, with this reason.
    std::optional<QString> ended;
    // Which connect is current; an older one's answer is dropped.
    quint64 connectRequest = 0;
    // The inner view shown (Overview, Processes, Variables), kept across repaints.
    int innerTab = 0;

    void cancelTimer() {
        if (timer) timer->cancel();
        timer.reset();
    }
};

// The readings of one refresh, published together.
struct MonitorReadings {
    MonitorFigures::Entries info;
    Rows tables;
    Rows processes;
    MonitorFigures::Entries status;
    int sent = 0;   // statements sent
    int failed = 0; // of them failed
    QString firstError;
    // Every statement failed: the session's connection is gone.
    bool connectionEnded() const { return sent > 0 && failed == sent; }
};

// Sends the family's statements one after another on the session, each on its own (a failure
// leaves its entry out), then the identity entries; done() gets the readings unless the
// context went first.
void collectMonitorReadings(QObject *context, const std::shared_ptr<BaseSession> &session,
                            const std::optional<ConnectionProfile> &profile, const QString &database,
                            std::function<void(MonitorReadings)> done);

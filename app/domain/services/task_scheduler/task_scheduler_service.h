#pragma once
// The in-app scheduler: runs the user's jobs (SQL on a saved connection, shell command lines,
// dumps with a retention count) while the application runs, from the first opening of the
// scheduled tasks screen on. It owns the job list and the run log and is their only writer.
//
// - start loads the stored lists once, then ticks every 30 seconds (one timer however often
//   it is called). Each tick starts every enabled job with an interval above 0 that is not
//   running and is due (never ran, or now is not before lastRun + interval); due jobs run side
//   by side, one job never twice at once (_runningIds).
// - One process runs the scheduler: start takes a lock file in the application-support
//   folder. A process that cannot take it (a second window) loads the lists for reading but
//   never ticks or runs a job, Run now included; lockedOut() tells its screen.
// - A finished run is merged into the current entry of its id (lastRun, lastStatus,
//   lastMessage), so an edit saved meanwhile survives; a deleted job gets nothing but the log
//   entry. The log holds the newest 100 runs.
// - Every change assigns a new list and notifies (jobsChanged, runsChanged).
// - Dumps are written under "<file>.partial", renamed on success; a failed run's non-empty
//   partial file stays and retention never counts it. Shell jobs and dumps have no time limit
//   once running; a dump connects within the command-line dump's connect limit.
//
// Lives on the UI thread; every step is an asynchronous continuation there.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/task_scheduler/scheduled_job.h"

class BackupSettings;
class QLockFile;
class SessionPool;

// "Now" for the scheduler; tests move it by hand.
class SchedulerClock {
public:
    virtual ~SchedulerClock() = default;
    virtual QDateTime now() const = 0;
};

// Periodic timers; the handle stops its timer when destroyed. Tests fire ticks by hand.
class SchedulerTimerFactory {
public:
    virtual ~SchedulerTimerFactory() = default;
    virtual std::unique_ptr<QObject> startPeriodic(std::chrono::milliseconds every, std::function<void()> tick) = 0;
};

struct SchedulerOutcome {
    bool ok = false;
    QString message;
};

struct TaskSchedulerDeps {
    std::shared_ptr<SchedulerClock> clock;          // default: the system clock
    std::shared_ptr<SchedulerTimerFactory> timers;  // default: a QTimer
    QString lockFolder;                             // default: the application-support folder
    SessionPool *pool = nullptr;                    // default: SessionPool::instance()
    BackupSettings *backupSettings = nullptr;       // default: BackupSettings::instance()
};

class TaskSchedulerService : public QObject {
    Q_OBJECT
public:
    using ProfileResolver = std::function<std::optional<ConnectionProfile>(const QString &id)>;

    using Deps = TaskSchedulerDeps;

    static constexpr std::chrono::seconds tickInterval{30};
    static constexpr int runLogLimit = 100;

    // The application's scheduler, made at first use.
    static TaskSchedulerService &instance();
    // Sets the fields and does nothing else: no loading, no timer, no lock.
    explicit TaskSchedulerService(Deps deps = {}, QObject *parent = nullptr);
    ~TaskSchedulerService() override;

    const QList<ScheduledJob> &jobs() const { return m_jobs; }
    const QList<TaskRun> &runs() const { return m_runs; }
    // True once start ran in the process that holds the lock; never set back.
    bool running() const { return m_running; }
    // start found the lock held by another process: this one only shows the lists.
    bool lockedOut() const { return m_lockedOut; }
    bool isJobRunning(const QString &id) const { return _runningIds.contains(id); }

    ProfileResolver profileResolver;

    QFuture<void> start();
    QFuture<void> init();
    QFuture<void> addJob(const ScheduledJob &job);
    QFuture<void> deleteJob(const QString &id);
    QFuture<void> updateJob(const ScheduledJob &job);
    QFuture<void> setEnabled(const QString &id, bool value);
    QFuture<void> runNow(const QString &id);
    QFuture<void> clearRuns();

    // The steps, reachable for tests.
    void _onTick();
    QFuture<void> _execute(const ScheduledJob &job);
    QFuture<QString> _runSql(const ScheduledJob &job);
    QFuture<SchedulerOutcome> _runShell(const ScheduledJob &job);
    QFuture<SchedulerOutcome> _runBackup(const ScheduledJob &job);
    // Deletes the oldest dumps named prefix + stamp + ".sql" or ".sql.gz" beyond `keep`.
    static int _applyRetention(const QString &folder, const QString &prefix, int keep);
    static QString _shq(const QString &text);
    static QString _truncate(const QString &text, int max);
    QString _timestamp() const;
    static QString sizeText(qint64 bytes);

signals:
    void jobsChanged();
    void runsChanged();
    void runningChanged();

private:
    void setJobs(QList<ScheduledJob> jobs);
    void setRuns(QList<TaskRun> runs);
    QFuture<void> _appendRun(const TaskRun &run);
    QFuture<void> _saveJobs();
    QFuture<void> _saveRuns();
    std::optional<ScheduledJob> lastWithId(const QString &id) const;
    QFuture<SchedulerOutcome> dumpWith(const ScheduledJob &job, const ConnectionProfile &profile, const QString &program);
    bool takeLock();

    Deps m_deps;
    QList<ScheduledJob> m_jobs;
    QList<TaskRun> m_runs;
    bool m_running = false;
    bool m_lockedOut = false;
    std::unique_ptr<QObject> _timer;
    std::unique_ptr<QLockFile> m_lock;
    bool _loaded = false;
    QSet<QString> _runningIds;
};

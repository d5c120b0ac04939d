#pragma once
// The local terminal screen's watch over the programs in its local panes. The screen owns one
// and connects its visible ends (the toast, the tab dot by a rebuild, the notification).
//
// Every period (3 s) one poll reads the process table once for all panes and, per local pane,
// finds the foreground job: breadth-first below the shell, at most 200 processes, the first
// one whose base name without dashes is not a shell ("zsh", "bash", "sh", "fish", "dash",
// "ksh", "login") or a lookup tool ("ps", "lsof"); the name keeps its dashes. Then:
// - jobs: a new or another name starts the clock; a vanished job ends;
// - titles: a tab without a fixed name takes its first job's name, or (selected tab, every
//   fourth successful poll) the last folder name of its active pane;
// - announcements: a job that ran at least 20 s sets the tab's jobDone mark and is announced
//   by `notifyJobDone` (a toast always, a desktop notification when switched on).
// The table is keyed by the tab's serial and the pane id; entries of panes that no longer
// exist (closed, replaced, their tab gone) are dropped at the next poll without a word. SSH
// panes and panes without a shell never get a job. A tick while a poll runs does nothing;
// failures end the poll quietly, and the next tick tries again.
//
// The period, the long-job threshold, the clock and the process facts are seams for tests.
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "platform/process_table.h"

namespace lterm {

class Pty;
class Tab;

struct PaneJob {
    QString name;
    QDateTime started;
    quint64 paneSerial = 0;
};

// The current folder of a process (the pane's shell); none when it cannot be read.
QFuture<std::optional<QString>> detectPtyCwd(qint64 pid);

class JobWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWalk = 200;
    static constexpr int kFolderEvery = 4;
    inline static const QString kNotifyDoneKey = QStringLiteral("local_terminal_notify_done_v1");

    struct Hooks {
        std::function<QList<Tab *>()> tabs;
        std::function<Tab *()> selectedTab;
        std::function<bool()> mounted; // unset: always
        std::function<void(const QString &text)> toast;
        std::function<void()> rebuild;
        // A desktop notification: identifier, title, body. Posted without waiting.
        std::function<void(const QString &id, const QString &title, const QString &body)> notify;
    };
    struct Sources {
        std::function<QFuture<std::optional<ProcessTable>>()> processTable;
        std::function<QFuture<std::optional<QString>>(qint64 pid)> currentFolder;
        std::function<QDateTime()> now;
    };

    explicit JobWatch(Hooks hooks, QObject *parent = nullptr);
    void setSources(Sources sources);
    void setPeriodMs(int ms) { m_periodMs = ms; }
    void setLongJobMs(qint64 ms) { m_longJobMs = ms; }

    // Reads the notification switch, then starts the periodic poll.
    void start();
    void stop();
    bool isRunning() const { return m_timer.isActive(); }

    // One poll; the future ends with it (at once when it does nothing).
    QFuture<void> pollProcs();
    bool isPolling() const { return m_polling; }
    int pollTick() const { return m_pollTick; }

    static std::optional<QString> foregroundJob(qint64 shellPid, const ProcessTable &table);
    static Pty *firstLeafPty(const Tab &tab);
    // The selected tab's pane that holds the focus, else the one of its panes that held it last
    // (the focus is in a bar or a dialog), else its first leaf; none without tabs.
    Pty *activePty() const;
    std::optional<PaneJob> jobOf(const Tab &tab, const QString &paneId) const;

    void notifyJobDone(Tab &tab, const QString &paneId, const QString &job, qint64 durationMs);
    static QString fmtDur(qint64 durationMs);
    void toast(const QString &text);

    bool notifyDone() const { return m_notifyDone; }
    void toggleNotifyDone();

private:
    struct Ended {
        quint64 tabSerial;
        QString paneId;
        PaneJob job;
    };
    bool mounted() const;
    Tab *tabBySerial(quint64 serial) const;
    void finishPoll(const ProcessTable &table);
    void applyTitles(const std::optional<QString> &folder, Tab *folderTab);
    void announce(const QList<Ended> &ended);

    Hooks m_hooks;
    Sources m_sources;
    QTimer m_timer;
    int m_periodMs = 3000;
    qint64 m_longJobMs = 20000;
    bool m_polling = false;
    int m_pollTick = 0;
    bool m_notifyDone = true;
    QHash<QPair<quint64, QString>, PaneJob> m_jobs;
    std::shared_ptr<QPromise<void>> m_pollDone;
};

} // namespace lterm

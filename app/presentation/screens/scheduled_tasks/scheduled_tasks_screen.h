#pragma once
// The scheduled tasks page, pushed by the backup screen's "Jadwal / Schedule" button: the
// scheduler's banner, its jobs as cards (switch, Run now, Edit/Hapus) and its run log.
// Creating the page installs the scheduler's profile lookup (a fresh look in the saved
// connections at every call) and starts the scheduler without waiting; closing the page
// leaves the scheduler running. In a process that does not hold the scheduler's lock the
// lists are read-only: a line says another window runs it, and New Job, the switches and the
// menus are disabled.
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/services/task_scheduler/scheduled_job.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class TaskSchedulerService;

namespace scheduled_tasks_text {
// The card's second line: "db → folder (gzip) · keep N" for a dump, the payload or "(kosong)".
QString detailLine(const ScheduledJob &job);
// "Belum pernah jalan", or "OK"/"GAGAL" + " · " + "dd MMM HH:mm:ss" (English months).
QString statusLine(const ScheduledJob &job);
// A run log row's time: "dd MMM yyyy HH:mm:ss".
QString runTime(const QDateTime &time);
} // namespace scheduled_tasks_text

class ScheduledTasksScreen : public QWidget {
    Q_OBJECT
public:
    // `service` defaults to the application's scheduler.
    explicit ScheduledTasksScreen(QWidget *parent = nullptr, TaskSchedulerService *service = nullptr);

    void _openJobDialog(const std::optional<ScheduledJob> &job = std::nullopt);
    void _confirmDelete(const ScheduledJob &job);
    void _runNow(const ScheduledJob &job);
    void _snack(const QString &text, bool error = false);

private:
    void _buildBanner();
    void _buildJobsTab();
    void _buildRunLogTab();
    QWidget *_emptyState(const QString &icon, const QString &title, const QString &subtitle);
    QWidget *_jobCard(const ScheduledJob &job);
    QPushButton *_chip(const QString &text, const QColor &color);

    TaskSchedulerService *m_service;
    QLabel *m_banner = nullptr;
    QLabel *m_lockedLine = nullptr;
    QPushButton *m_newJob = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QVBoxLayout *m_jobsColumn = nullptr;
    QVBoxLayout *m_runsColumn = nullptr;
};

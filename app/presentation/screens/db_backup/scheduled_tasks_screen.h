#pragma once
// The scheduled tasks page, reached only through the backup screen's "Jadwal / Schedule"
// button. A stand-in until the issue "Task scheduler" builds the page and its scheduler.
#include <QWidget>

class ScheduledTasksScreen : public QWidget {
    Q_OBJECT
public:
    explicit ScheduledTasksScreen(QWidget *parent = nullptr);
};

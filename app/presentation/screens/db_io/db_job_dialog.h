#pragma once
// The dialog of an import or export job that runs on a worker (the native dump and import,
// and the imports and exports on an SSH server): a title row with a status mark and a live
// log; no button while the job runs (it cannot be closed then), one Close button afterwards.
#include <QString>
#include <QStringList>
#include <functional>

#include "presentation/screens/db_io/db_io_log_view.h"
#include "presentation/widgets/card_dialog.h"

class QLabel;

class DbJobDialog : public CardDialog {
    Q_OBJECT
public:
    struct Look {
        QString objectName;
        QString titleKey; // a string-table key
        QString icon;
        QColor accent;
        DbIoLogView::Colours colours = DbIoLogView::Colours::alerts;
    };
    // The job is given a log function and a finish function (with the error flag); both may
    // be called from any thread and act only while the dialog is shown.
    using Job = std::function<void(std::function<void(QString)> log, std::function<void(bool)> finish)>;

    DbJobDialog(QWidget *host, Look look, QStringList firstLines, Job job, bool firstLinesAfterStart = false);

    QStringList logs() const { return m_log->lines(); }
    bool isDone() const { return m_done; }
    bool hasFailed() const { return m_failed; }
    void addLog(const QString &line) { m_log->append(line); }

Q_SIGNALS:
    void jobFinished(bool failed);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void finish(bool failed);

    Look m_look;
    bool m_done = false;
    bool m_failed = false;
    DbIoLogView *m_log;
    DbIoStatusMark *m_status;
    QLabel *m_icon;
};

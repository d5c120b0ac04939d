#pragma once
// The dialog a new-project run shows (at most 580 x 480): the header while running and once
// done, every line of the run in a dark monospaced log coloured by how the line starts, a thin
// running bar, and at the end Close and, after success, Open Project. A tap outside or Escape
// does not close it; the run's children read no input, so a tool that asks ends instead of
// holding the dialog.
#include <QColor>
#include <QString>
#include <QStringList>

#include "presentation/widgets/overlay_panel.h"

class BusySpinner;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class NewProjectProgressDialog : public OverlayPanel {
    Q_OBJECT
public:
    NewProjectProgressDialog(QWidget *host, QString projectName, const QString &frameworkId, const QString &version);

    void appendLine(const QString &line);
    // The run ended with the status (0 is success).
    void markDone(int status);

    const QStringList &lines() const { return m_lines; }
    bool isDone() const { return m_done; }
    int status() const { return m_status; }


Q_SIGNALS:
    void openProjectRequested();

private:
    void refreshHeader();

    QString m_name;
    QStringList m_lines;
    bool m_done = false;
    int m_status = -1;
    BusySpinner *m_spinner = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QProgressBar *m_bar = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_open = nullptr;
};

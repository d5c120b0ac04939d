#pragma once
// The command progress dialog: runs one composed command line (a dump or restore pipeline of
// the database programs) through /bin/bash with the given environment and shows its output
// as a live log. Opening it starts the run; "Background" closes the dialog and lets the
// command go on; the on-done action runs after a successful command either way.
//
// The command line is shown in the log, so callers never put a password in it: passwords
// travel in the environment.
#include <QElapsedTimer>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "presentation/widgets/card_dialog.h"

class DbIoLogView;
class DbIoStatusMark;
class QLabel;

class ExportProgressDialog : public CardDialog {
    Q_OBJECT
public:
    ExportProgressDialog(QWidget *host, QString label, QString command, QString filePath, QMap<QString, QString> environment,
                         bool isImport, std::function<void()> onDone = {});

    QStringList logs() const;
    bool isDone() const { return m_done; }
    bool hasFailed() const { return m_failed; }
    // The button shown now ("Background" while running, "Close" when done).
    QPushButton *actionButton() const { return m_button; }

Q_SIGNALS:
    void runFinished(bool failed);

private:
    void runCommand();
    void addLog(const QString &line);
    void finish(bool failed);
    void showState();

    QString m_label, m_command, m_filePath;
    QMap<QString, QString> m_environment;
    bool m_isImport;
    std::function<void()> m_onDone;
    bool m_done = false;
    bool m_failed = false;
    QElapsedTimer m_clock;
    DbIoLogView *m_log = nullptr;
    DbIoStatusMark *m_status = nullptr;
    QLabel *m_icon = nullptr;
    QPushButton *m_button = nullptr;
};

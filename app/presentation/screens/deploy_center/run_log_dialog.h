#pragma once
// How a deploy run is shown wherever runs appear: its status words and dot, and the run log
// dialog with the run's chips, summary and stored log. The dialog shows the run as it was when
// it opened; it does not follow the store.
#include <QColor>
#include <QString>

#include "domain/models/deploy_config.h"
#include "presentation/widgets/overlay_panel.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The words of a run status; a status we do not know is shown as it is.
QString _statusLabel(const QString &status);
QColor _statusDotColor(const QString &status);
// A filled 7 px circle in the status's colour.
QLabel *_statusDot(const QString &status, QWidget *parent = nullptr);

class _RunLogDialog : public OverlayPanel {
    Q_OBJECT
public:
    _RunLogDialog(QWidget *host, DeployConfig config, DeployRun run);

    // The chips' texts, in order.
    QStringList chipTexts() const;
    QPushButton *copyButton() const { return m_copy; }
    void copyAll();

private:
    DeployConfig m_config;
    DeployRun m_run;
    QStringList m_chips;
    QPushButton *m_copy = nullptr;
};

// Opens the dialog over the window that holds `anchor`.
_RunLogDialog *_showRunLog(QWidget *anchor, const DeployConfig &config, const DeployRun &run);

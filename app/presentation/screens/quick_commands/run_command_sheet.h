#pragma once
// The run sheet of a quick command: the user picks a server (saved SSH hosts, then the SSH-only
// and SSH-reached connections), runs the command's full line there and watches its output and
// exit code. A run that ends while the sheet is open counts in the store; one whose sheet was
// closed goes on on the server, is read to its end and closes its connection, uncounted.
//
// Output: stdout as it arrives, scrolled to the end after each piece is drawn; stderr, read
// beside it, follows after "\n[stderr]\n" once stdout has ended. A failure shows "Error: " and
// its text with the exit code -1.
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/quick_command.h"
#include "presentation/screens/quick_commands/quick_command_run.h"
#include "presentation/widgets/overlay_panel.h"

class BusySpinner;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The server search sheet: at most 70 % high, its field focused, rows matching the lower-cased
// query (not trimmed) in the alias or the shown host.
class _ServerSearchSheet : public OverlayPanel {
    Q_OBJECT
public:
    _ServerSearchSheet(QWidget *host, QList<ConnectionProfile> servers, std::optional<QString> chosenId);
    QList<ConnectionProfile> matches() const;
    void setQuery(const QString &text);
    void pick(const QString &id);
    QLineEdit *field() const { return m_field; }
    QString badgeText() const;
    QString noMatchText() const; // empty while something matches

Q_SIGNALS:
    void picked(const ConnectionProfile &server);

private:
    void rebuildRows();
    QList<ConnectionProfile> m_servers;
    std::optional<QString> m_chosen;
    QLineEdit *m_field = nullptr;
    QLabel *m_badge = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

class _RunCommandSheet : public OverlayPanel {
    Q_OBJECT
public:
    _RunCommandSheet(QWidget *host, QuickCommand command, QuickCommandRun::Connect connectStep = {});

    QList<ConnectionProfile> _getSshProfiles() const;
    _ServerSearchSheet *_openServerSearchSheet();
    void chooseServer(const ConnectionProfile &server);
    void _runCommand();

    const QuickCommand &command() const { return m_command; }
    const std::optional<ConnectionProfile> &chosenServer() const { return m_server; }
    bool isRunning() const { return m_running; }
    bool isFinished() const { return m_finished; }
    int exitCode() const { return m_exitCode; }
    const QString &output() const { return m_output; }
    QString badgeText() const; // empty while no run has finished
    QPlainTextEdit *outputView() const { return m_outputView; }
    QPushButton *runButton() const { return m_runButton; }
    QPushButton *serverField() const { return m_serverField; }

protected:
    bool event(QEvent *event) override;

private:
    void buildFrame();
    void refresh();
    void refreshServerField();
    void appendOutput(const QString &text);
    void scrollToEndLater();
    void runEnded(int exitCode, const QString &stderrText);
    void runFailed(const QString &message);

    QuickCommand m_command;
    QuickCommandRun::Connect m_connect;
    std::optional<ConnectionProfile> m_server;
    bool m_running = false;
    bool m_finished = false;
    int m_exitCode = -1;
    QString m_output;
    qsizetype m_viewLineRun = 0; // the length of the panel's last line
    QPointer<QuickCommandRun> m_run;
    bool m_scrollQueued = false;
    bool m_dark = false;

    QPushButton *m_serverField = nullptr;
    QWidget *m_outputRow = nullptr;
    QLabel *m_badge = nullptr;
    QPushButton *m_copy = nullptr;
    QWidget *m_outputPanel = nullptr;
    BusySpinner *m_waiting = nullptr;
    QPlainTextEdit *m_outputView = nullptr;
    QPushButton *m_runButton = nullptr;
};

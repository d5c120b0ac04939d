#pragma once
// A child process whose output is wanted as it arrives (ProcessRunner collects it only at the
// end). The program gets an argument list, never a shell string built here; it reads standard
// input from /dev/null, so a tool that stops to ask gets end-of-input instead of waiting for
// good, and it leads a session and process group of its own, so stop() reaches everything it
// started: SIGTERM to the group, SIGKILL to the group after a grace.
//
// Signals arrive on the thread that made the object. After finished() or failed() nothing
// more is emitted. A run may outlive its listeners: a stopped run keeps its grace timer, and
// with deleteWhenDone the object deletes itself once the group has been dealt with.
#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QTimer;

class StreamingProcess : public QObject {
    Q_OBJECT
public:
    StreamingProcess(QString program, QStringList arguments, QObject *parent = nullptr);
    // A running child's group is killed (SIGKILL) before the object goes.
    ~StreamingProcess() override;

    void setWorkingDirectory(const QString &folder) { m_folder = folder; }
    // The whole environment of the child; unset: this process's own.
    void setEnvironment(const QProcessEnvironment &environment) {
        m_environment = environment;
        m_environmentSet = true;
    }
    // How long stop() waits after SIGTERM before SIGKILL (5 seconds unless set).
    void setStopGraceMs(int ms) { m_graceMs = ms; }
    // Delete the object after finished() or failed() (and after a stopped group's grace).
    void setDeleteWhenDone(bool on) { m_deleteWhenDone = on; }

    void start();
    // SIGTERM to the child's process group, then SIGKILL to what is left of it after the grace.
    // Does nothing before start() or after the end.
    void stop();

    bool isRunning() const;
    // The child's process id, which is also its group's id; 0 before the start.
    qint64 processId() const { return m_pid; }
    const QString &program() const { return m_program; }
    const QStringList &arguments() const { return m_arguments; }

Q_SIGNALS:
    void started();
    void standardOutput(const QByteArray &chunk);
    void standardError(const QByteArray &chunk);
    // The child ended. crashed: it was ended by a signal, and exitCode is that signal's number.
    void finished(int exitCode, bool crashed);
    // It could not be started; nothing else follows.
    void failed(const QString &message);

private:
    void drain();
    void done();
    void killGroup(int signal) const;

    QString m_program;
    QStringList m_arguments;
    QString m_folder;
    QProcessEnvironment m_environment;
    bool m_environmentSet = false;
    QProcess *m_process = nullptr;
    QTimer *m_grace = nullptr;
    qint64 m_pid = 0;
    int m_graceMs = 5000;
    bool m_deleteWhenDone = false;
    bool m_ended = false;
    bool m_stopping = false;
};

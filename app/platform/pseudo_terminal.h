#pragma once
// A program on a pseudo-terminal, for the local terminal's panes.
//
// `ForkPty::start` runs the program with an argument list, a whole environment and a working
// folder through forkpty: the child leads a new session with the pty as its controlling
// terminal, at 80 × 24 until the first `resize`. The start is synchronous: a folder the child
// cannot enter or a program it cannot execute fails the start with `PtyStartError`, whose
// `step` names the failing call and the system's error text ("execve: No such file or
// directory").
//
// Output arrives as `output` signals on the owner's thread (a socket notifier on the
// non-blocking master); `setReading(false)` pauses reading, so a host whose consumer lags can
// hold the program back. `write` queues and sends in order without blocking. The end of the
// child is seen through a pidfd (waitpid of that one pid), so Qt's own child handling is left
// alone; `finished` carries the wait status.
//
// `end` is the ending step: it closes the master (the kernel hangs up the session), sends
// hang-up and then terminate to the child's process group, and kill after a short grace if the
// child is still there; the child is reaped in every case, also after the object is gone.
// The destructor ends a child that still runs.
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/utils/app_exception.h"

class QSocketNotifier;

struct PtyLaunch {
    QString program;
    QStringList arguments; // without the program's own name
    QMap<QString, QString> environment; // the child's whole environment
    QString workingDirectory;           // empty: this process's folder
    int columns = 80;
    int rows = 24;
};

class PtyStartError : public AppException {
public:
    PtyStartError(const QString &message, QString step) : AppException(message), m_step(std::move(step)) {}
    const QString &step() const { return m_step; }
    void raise() const override { throw *this; }
    PtyStartError *clone() const override { return new PtyStartError(*this); }

private:
    QString m_step;
};

// What a pane needs of its pseudo-terminal; the forkpty backend below, test backends elsewhere.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PseudoTerminal() override = default;

    virtual qint64 processId() const = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual void resize(int columns, int rows) = 0;
    virtual void setReading(bool on) = 0;
    virtual void end() = 0;

signals:
    void output(const QByteArray &bytes);
    void finished(int waitStatus);
};

class ForkPty : public PseudoTerminal {
    Q_OBJECT
public:
    // Throws PtyStartError.
    static std::unique_ptr<ForkPty> start(const PtyLaunch &launch);
    ~ForkPty() override;

    qint64 processId() const override { return m_pid; }
    void write(const QByteArray &bytes) override;
    void resize(int columns, int rows) override;
    void setReading(bool on) override;
    void end() override;

    // The grace between terminate and kill in `end`.
    static void setKillGraceMs(int ms);

private:
    ForkPty(int master, qint64 pid);
    void readAvailable();
    void flushWrites();
    void closeMaster();

    struct Watch;
    int m_master = -1;
    qint64 m_pid = 0;
    QByteArray m_pending;
    std::unique_ptr<QSocketNotifier> m_readNotifier, m_writeNotifier;
    std::shared_ptr<Watch> m_watch;
    bool m_reading = true;
    bool m_ended = false;
};

#pragma once
// The program side of a terminal: what a terminal pane writes to and hears from, whatever
// carries the bytes (a local pseudo-terminal, an SSH channel, a container's exec stream).
//
// A source keeps the screen its program draws into (`terminal()`) and the selection over it
// alive for as long as it lives; it outlives the views on it. The program's bytes reach
// terminal() on the source's side, in one of two ways:
//   - a source that feeds its emulator itself (a pane model, a session) reports the bytes
//     through `dataArrived` after feeding them;
//   - a source over a plain byte stream calls `receive` with what the program printed, which
//     feeds terminal() and reports dataArrived, and calls `wireTerminal()` once, so that what
//     the emulator types (keys, pastes, replies) goes to `write` and its size to `resize`.
//
// - write: bytes to the program as they are (no line-end translation); dropped while the
//   source is not live. `sendLine` types one line with the source's own line end (a broadcast,
//   a start-up command) and answers whether it went out.
// - resize: the program's window in cells.
// - The end: `ended(reason)` once when the program or its channel goes, the reason for people
//   (an exit status, the connection's error text); `restarted()` when it runs again. hasEnded()
//   and endReason() say the same between the two. A source that can start again (a new shell,
//   a reconnect) answers canRestart() and does it in restart(); the outcome comes through the
//   same two signals.
//
// Everything runs on the thread that owns the source (the UI thread).
#include <QByteArray>
#include <QObject>
#include <QString>

class TerminalEmulator;
class TerminalSelectionController;

class TerminalSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TerminalSource() override = default;

    virtual TerminalEmulator *terminal() const = 0;
    virtual TerminalSelectionController *selection() const = 0;

    // True while written bytes reach the program.
    virtual bool isLive() const = 0;
    virtual void write(const QByteArray &bytes) = 0;
    virtual void resize(int columns, int rows) = 0;
    // The bytes that end a typed line: "\n" unless the program's side wants another.
    virtual QByteArray lineEnd() const { return QByteArrayLiteral("\n"); }
    // `text` and the line end, when live; false when nothing was written.
    bool sendLine(const QString &text);

    virtual bool canRestart() const { return false; }
    virtual void restart() {}

    bool hasEnded() const { return m_ended; }
    const QString &endReason() const { return m_endReason; }

signals:
    // The program's bytes, once handed to terminal().
    void dataArrived(const QByteArray &bytes);
    void ended(const QString &reason);
    void restarted();

protected:
    // For a source over a byte stream: the emulator's typed bytes go to write(), its size to
    // resize(). Call once, when terminal() exists.
    void wireTerminal();
    // What the program printed: into terminal() (in arrival order), then dataArrived.
    void receive(const QByteArray &bytes);
    // Says the end once per run; a later call before a restart keeps the first reason.
    void reportEnded(const QString &reason);
    // Says the restart when the source had ended; nothing otherwise.
    void reportRestarted();

private:
    bool m_ended = false;
    QString m_endReason;
};

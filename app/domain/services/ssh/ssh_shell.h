#pragma once
// An interactive login shell on an SshClient's connection, normally on a pseudo-terminal:
//
//   SshShellOptions o;            // "xterm-256color", 80 x 24
//   o.receiver = this;            // callbacks run on this object's thread
//   o.onStdOut = [this](const QByteArray &bytes) { terminal.feed(bytes); };
//   o.onClosed = [this](int exitStatus) { ... };
//   client->openShell(o).then(this, [this](std::shared_ptr<SshShell> shell) { m_shell = shell; });
//   m_shell->write("ls\r");
//   m_shell->resize(120, 40);
//
// Output is delivered in arrival order as it comes, stdout and stderr apart (on a
// pseudo-terminal the server merges both into stdout). With a receiver, nothing is delivered
// after the receiver is destroyed, and the channel stops reading while more than a few MiB
// wait for the receiver's thread, so a busy screen slows the server down instead of filling
// memory. onClosed runs once when the channel ends for any reason: the shell exited, close(),
// the connection ended. Every operation is a task of the client's poll loop; writes go out in
// call order. The open fails with SshException (channel, PTY or shell refused, or no answer
// within the client's request limit).
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <functional>
#include <memory>

#include "domain/services/ssh/ssh_client.h"

class QObject;

struct SshShellOptions {
    QString termType = QStringLiteral("xterm-256color"); // empty: no pseudo-terminal
    int columns = 80;
    int rows = 24;
    // Where the callbacks run: on this object's thread, dropped once it is gone. None: on the
    // connection's worker thread.
    QObject *receiver = nullptr;
    std::function<void(const QByteArray &)> onStdOut;
    std::function<void(const QByteArray &)> onStdErr;
    std::function<void(int exitStatus)> onClosed; // -1 when the server sent no exit status
    // With onClosed: the same end with its reason ("Koneksi SSH ditutup" after an exit or
    // close(), the connection's error when it was lost).
    std::function<void(int exitStatus, const QString &reason)> onEnded;
};

class SshShell {
public:
    ~SshShell(); // closes the channel (without waiting)
    SshShell(const SshShell &) = delete;
    SshShell &operator=(const SshShell &) = delete;

    // Queues the bytes for the shell's input; finishes once they are handed to the channel.
    QFuture<void> write(const QByteArray &data);
    // A window-size change of the pseudo-terminal (nothing for a shell without one).
    QFuture<void> resize(int columns, int rows);
    // Sends end of input; the shell usually exits then.
    QFuture<void> sendEof();
    // Closes the channel; onClosed follows.
    QFuture<void> close();
    bool isOpen() const;

    struct Link; // shared with the channel's task

private:
    friend class SshClient;
    SshShell(std::shared_ptr<SshClient::Impl> impl, std::shared_ptr<Link> link);
    template <typename F> QFuture<void> onTask(F &&job);

    std::shared_ptr<SshClient::Impl> m_impl;
    std::shared_ptr<Link> m_link;
};

#pragma once
// One run of a quick command on a server, apart from the sheet that shows it: connect through
// the connector (15 s limit, the host-key rule), exec the command line on a new session channel
// without a terminal, read stdout and stderr as they arrive, then close the connection. It owns
// itself and goes when the connection is closed, so a run whose sheet was closed still reads
// its output to the end and closes its connection; nothing is shown or counted then.
//
// stdout arrives as text chunks (UTF-8 decoded as it comes, a character split between chunks
// whole once its rest arrives, bad bytes as U+FFFD), coalesced so a burst of chunks costs one
// turn of the event loop. stderr is read beside it, so a command that writes much there never
// stalls its channel, and handed over once stdout has ended. The command has no time limit.
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "domain/models/connection_profile.h"

class SshClient;
struct QuickCommandRunFeed;

class QuickCommandRun : public QObject {
    Q_OBJECT
public:
    // Opens an authenticated client for a server; SshConnector::connectFromProfile by default.
    using Connect = std::function<QFuture<std::shared_ptr<SshClient>>(const ConnectionProfile &)>;

    // Starts the run; the object lives until its connection is closed.
    static QuickCommandRun *start(const ConnectionProfile &server, const QString &commandLine, Connect connect = {});
    ~QuickCommandRun() override;

    // Incremental UTF-8: the text of `chunk` after `carry`, keeping an unfinished character back.
    static QString decodeChunk(QByteArray &carry, const QByteArray &chunk);

Q_SIGNALS:
    void output(const QString &text);
    // The exit status (0 when the server sent none) and stderr's text, once the channel closed.
    void finished(int exitCode, const QString &stderrText);
    void failed(const QString &message);

private:
    QuickCommandRun();
    void run(const ConnectionProfile &server, const QString &commandLine, const Connect &connect);
    void drain();
    void end();

    std::shared_ptr<QuickCommandRunFeed> m_feed;
    std::shared_ptr<SshClient> m_client;
    QByteArray m_carry;
};

#pragma once
// Running the databases' command-line programs: a composed command line on this machine
// (ShellCommandRun, /bin/bash -c with an argument list, output as it arrives), and the
// restore and dump programs on an SSH server (blocking jobs for a worker thread).
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/io/db_cli_commands.h"

class StreamingProcess;

// One command line run by /bin/bash -c in a given environment (a StreamingProcess). Signals
// arrive on the thread that started it. The run deletes itself after finished() or failed();
// stop() ends the program's whole process group.
class ShellCommandRun : public QObject {
    Q_OBJECT
public:
    ShellCommandRun(QString command, QMap<QString, QString> environment, QObject *parent = nullptr);
    ~ShellCommandRun() override;
    void start();
    // SIGTERM to the program's group (SIGKILL after a grace); failed() follows.
    void stop();

    // The shell that runs the command ("/bin/bash"); tests point it elsewhere to reach the
    // handling of a shell that cannot start. Empty: back to "/bin/bash".
    static void setShellProgram(const QString &program);
    static QString shellProgram();

    // A chunk of output as text, one character per byte, trimmed; empty chunks are dropped.
    static QString chunkText(const QByteArray &bytes);

Q_SIGNALS:
    void standardOutput(const QString &text);
    void standardError(const QString &text);
    // The program ended by itself with this exit code.
    void finished(int exitCode);
    // It could not be started (startRefused() came first), or it was killed by a signal.
    void failed(const QString &message);
    // The shell could not be started at all (missing, not permitted).
    void startRefused(const QString &message);

private:
    QString m_command;
    QMap<QString, QString> m_environment;
    StreamingProcess *m_process = nullptr;
};

namespace db_cli {

using LogFn = std::function<void(const QString &)>;

// Whether a remote restore or dump succeeded: exit status 0 reported by the server and no
// "ERROR " line on its standard error. No reported status (-1: the command was killed, or
// the channel closed without one) is a failure.
bool remoteRunSucceeded(int exitCode, const QString &stdErr);

// "🔐 Menyambung SSH ke user@host:port..." for the profile.
QString sshConnectingLine(const ConnectionProfile &profile);

struct SshImportRequest {
    ConnectionProfile profile;
    QString target;
    QString filePath;
};
// Restores the file on the profile's SSH server through psql or mysql. Answers whether it
// failed. Blocking; never throws.
bool runSshImport(const SshImportRequest &request, const LogFn &log);

struct SshExportRequest {
    ConnectionProfile profile;
    DumpRequest dump;
    QString filePath;
};
// Runs the dump program on the SSH server and streams its output into the file (written
// under a temporary name, renamed only on success). Answers whether it failed.
bool runSshExport(const SshExportRequest &request, const LogFn &log);

} // namespace db_cli

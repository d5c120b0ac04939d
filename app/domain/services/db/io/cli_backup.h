#pragma once
// The backup screen's command-line dump: mysqldump or pg_dump, on this machine through
// /bin/bash (ShellCommandRun) or on the profile's SSH server through the SSH layer's exec.
//
// The command comes from the shared builder of db_cli (quoting, pg_dump's connection string,
// refused "-" names). The password is never in an argument list: a local child has it in its
// environment; over SSH the script that assigns it is written to the standard input of a
// remote `sh`. The dump goes to "<file>.partial" and is renamed to its name only when the
// program ended with 0 and the file is not empty; after a failure the partial file stays.
//
// Limits: over SSH the connect and handshake wait the connect limit (15 s) and the exec
// request the request limit (30 s); a remote run whose streams carried no byte within the
// silence limit (15 s) is ended. pg_dump gets the connect limit in its connection string;
// mysqldump has none, so a local MySQL-family run first opens and closes a session with that
// limit. A dump under way keeps no limit.
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/native_backup_writer.h"
#include "domain/services/ssh/ssh_connect_params.h"

namespace cli_backup {

using LogType = native_backup::LogType;
using LogFn = std::function<void(const QString &, LogType)>;

// The limits, in one place so tests can shorten them.
struct Limits {
    int connectSeconds = 15;
    int requestMs = 30000;
    int silenceMs = 15000;
};
Limits limits();
void setLimits(const Limits &limits);

// What the screen hands over from its state.
struct Inputs {
    ConnectionProfile profile{QString(), QString(), QString(), QString(), 0, QString(), QString()};
    QString selectedDb;
    QString outputDir;
    bool compress = false;
    bool includeStructure = true;
    bool includeData = true;
    QStringList selectedTables;
    QDateTime local;
};

// The switches of the backup screen as the dump's options (a record of its own: the
// explorer's export has its own).
struct DumpOptions {
    bool includeStructure = true;
    bool includeData = true;
    QStringList tables;
    bool compress = false;
};
db_cli::DumpRequest dumpRequest(const QString &database, const DumpOptions &options, int connectTimeoutSeconds);

struct Plan {
    db_cli::Family family = db_cli::Family::mysql;
    QString engine;
    QString database;
    QString outputPath;
    QString partialPath;
    QString toolPath; // local: the resolved program; over SSH: the bare name
    bool overSsh = false;
    db_cli::Target target;
    db_cli::DumpRequest dump;
    QMap<QString, QString> environment; // the local child's (or the local side's over SSH)
};
// True when the profile's useSsh is on and its sshHost is not empty.
bool overSsh(const ConnectionProfile &profile);
// The chosen database, else the profile's, else "database".
QString databaseOf(const ConnectionProfile &profile, const QString &selectedDb);
QString outputPathOf(const QString &outputDir, const QString &database, bool compress, const QDateTime &local);
Plan plan(const Inputs &inputs, const QString &toolPath, const QMap<QString, QString> &baseEnvironment);

// The banner between the two rules, without the command text.
QStringList bannerLines(const Plan &plan);
// The local command (without the pipefail prefix the start adds). Throws AppException for a
// refused name.
QString localCommand(const Plan &plan);

// The lines after the program ended, and the rename on success. Answers the final path when
// the backup succeeded.
std::optional<QString> finish(const Plan &plan, int exitCode, const LogFn &log);

// The SSH login of this entry: a key pair when useSshKey is on and a key is given, else the
// SSH password when not empty, else no credential. Host: sshHost, else host; user:
// sshUsername, else "root".
SshConnectParams sshParams(const ConnectionProfile &profile);
QString sshLine(const ConnectionProfile &profile);

// Runs the dump over SSH (blocking; on a worker thread). The exit code, -1 when the server
// reported none or the run did not get that far; `cancelled` is polled.
int runSsh(const ConnectionProfile &profile, const Plan &plan, const LogFn &log, const std::function<bool()> &cancelled);

// The connect check of a local MySQL-family run: a session opened and closed within the
// connect limit. Throws the session's error. Blocking.
void checkMysqlReachable(const ConnectionProfile &profile);

} // namespace cli_backup

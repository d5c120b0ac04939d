#pragma once
// Command lines of the databases' own programs (mysqldump, pg_dump, mysql, psql) for the
// explorer's command-line exports and imports, locally through /bin/bash and on an SSH
// server.
//
// Every value that goes into a command line is single-quoted for the shell (sh()); options
// and port numbers stay bare. Pipelines run with pipefail, so a failing program anywhere in
// a pipe fails the command, and psql stops at the first failed statement (ON_ERROR_STOP).
// Passwords never stand in a command line: a local child gets PGPASSWORD or MYSQL_PWD in
// its environment; a remote command reads the password from its standard input (up to a
// NUL byte) before anything else, so it never shows in the server's process list.
// A dump is written under "<file>.partial" and renamed to its name only when every program
// succeeded; a failed export leaves nothing under the final name, a failed backup keeps the
// partial file (the backup screen's log says it is incomplete).
//
// Names of databases and tables come from the server: pg_dump gets its database as a libpq
// connection string (a name holding "=" is never read as settings) and its -t patterns
// double-quoted; mysqldump takes them as positional words, so a name beginning with "-" is
// refused before any command is built.
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

class ConnectionProfile;

namespace db_cli {

// The text with every single quote written as '\'' (the caller adds the outer quotes).
QString shSingleQuote(const QString &text);
// The value in single quotes for the shell.
QString sh(const QString &value);

// A harmless warning line of a client or dump program (deprecated program name, server
// certificate verification, password on the command line, passwordless login).
bool isBenignDbWarning(const QString &line);

enum class Family { mysql, postgres };
// The PostgreSQL programs for the PostgreSQL family, the MySQL programs for the MySQL
// family; none for engines that have no command-line programs (SQLite, MongoDB, ...).
std::optional<Family> familyFor(const QString &engine);
// "psql" or "mysql".
QString clientName(Family family);
// "pg_dump" or "mysqldump".
QString dumpName(Family family);

// PATH with the usual install folders in front of the inherited one.
QString extendedPath(const QString &inherited);
// The complete environment of a local child: the given one with the extended PATH and the
// password variable of the family (PGPASSWORD or MYSQL_PWD).
QMap<QString, QString> childEnvironment(const QMap<QString, QString> &base, Family family, const QString &password);
// This process's environment as a map.
QMap<QString, QString> processEnvironment();
QString passwordVariable(Family family);

// The connection values a command uses.
struct Target {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString dbName; // the profile's database name, trimmed; empty when none
};
Target targetOf(const ConnectionProfile &profile);

// The PostgreSQL database and schema of an export or import of `name` (the explorer's
// database or schema): with a database in the profile, that database and `name` as the
// schema; without one, `name` as the database and no schema.
struct PgScope {
    QString database;
    QString schema; // empty: the whole database
};
PgScope pgScope(const Target &t, const QString &name);
// A pg_dump -n / -t pattern that matches exactly this name (double-quoted, so case, dots
// and wildcard characters are taken literally).
QString pgPatternName(const QString &name);

// One value of a libpq connection string: single-quoted, backslash and quote escaped.
QString pgConnValue(const QString &value);
// pg_dump's database as a connection string: "dbname='…' connect_timeout=N".
QString pgConnString(const QString &database, int connectTimeoutSeconds);

// --- exports ---
struct DumpRequest {
    QString database;   // the explorer's database or schema
    QStringList tables; // empty: every table
    bool noData = false;
    bool noCreateInfo = false;
    bool compress = false;
    int connectTimeoutSeconds = 15; // pg_dump's connect limit
};
// The first database or table name mysqldump would read as an option (it begins with "-");
// none for pg_dump, whose names never stand as words of their own. The builders below throw
// AppException with the message of dumpNameRefusal() for such a name.
std::optional<QString> refusedDumpName(Family family, const DumpRequest &r);
QString dumpNameRefusal(const QString &name);
// The dump program's arguments (already quoted), without the program and the output part.
QStringList dumpArguments(Family family, const Target &t, const DumpRequest &r);
// The local command line: the dump into filePath through "<filePath>.partial".
QString localDumpCommand(Family family, const QString &program, const Target &t, const DumpRequest &r, const QString &filePath);
// The remote command line: reads the password from standard input, writes the dump to its
// standard output (through gzip when compressed).
QString remoteDumpCommand(Family family, const Target &t, const DumpRequest &r);

// The backup screen's dump: the program's output into `outputPath` (through gzip when
// compressed), nothing renamed; the caller runs it with pipefail.
QString backupDumpCommand(Family family, const QString &program, const Target &t, const DumpRequest &r, const QString &outputPath);
// The backup screen's remote dump, written to the standard input of a remote `sh`: the
// password assignment, the bare program name and its options; its output is the dump.
QString backupRemoteScript(Family family, const Target &t, const DumpRequest &r);

// --- imports ---
struct RestoreRequest {
    QString target;   // the chosen database
    QString filePath; // plain or ".gz"
};
// The database a PostgreSQL restore runs in: the profile's database, else the target.
QString pgRestoreDatabase(const Target &t, const RestoreRequest &r);
QString localRestoreCommand(Family family, const QString &client, const Target &t, const RestoreRequest &r);
// The remote restore command; its standard input is remoteStdinPrefix() followed by the SQL.
QString remoteRestoreCommand(Family family, const Target &t, const RestoreRequest &r);
// What the remote command reads before the dump data: the password and a NUL byte, and for
// the MySQL family the creation and selection of the target database.
QByteArray remoteStdinPrefix(Family family, const Target &t, const RestoreRequest &r);

// The collation filter of MySQL restores (uca1400 collations of newer servers become
// unicode_ci, so their dumps load into older ones).
QString collationFilter();
// The schema filter of PostgreSQL restores: a dump of one schema (pg_dump -n) creates it
// with "CREATE SCHEMA name;", which fails in a database that has it (public, always) and
// would stop the restore; it becomes CREATE SCHEMA IF NOT EXISTS.
QString schemaFilter();
// The collation rewrite on a text; answers whether anything was replaced.
bool rewriteUca1400(QString &sql);

// The whole remote command run through bash, which pipefail and `read -d` need.
QString remoteShell(const QString &script);

} // namespace db_cli

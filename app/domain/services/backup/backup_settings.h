#pragma once
// How database dumps, restores, imports and exports are made (the databases' own programs or
// the built-in engine) and where those programs are: the user's paths under
// "backup_mysqldump_path" / "backup_pgdump_path", else the usual install locations.
#include <QFuture>
#include <QString>
#include <QStringList>

enum class BackupMethod { cliTool, nativeQuery };

QString backupMethodName(BackupMethod method);
// Only the exact name "cliTool" selects the programs.
BackupMethod backupMethodFromName(const QString &name);

class BackupSettings {
public:
    static BackupSettings &instance();

    // `root` is put before every built-in location (tests point it at a folder of their own);
    // the user's stored paths are taken as they are.
    explicit BackupSettings(QString root = {});

    // Until init has finished, reads give the defaults and the setters store nothing.
    QFuture<void> init();
    bool isReady() const { return m_ready; }

    BackupMethod method() const;
    QFuture<void> setMethod(BackupMethod method);
    QString mysqlDumpPath() const;
    QString pgDumpPath() const;
    QFuture<void> setMysqlDumpPath(const QString &path);
    QFuture<void> setPgDumpPath(const QString &path);

    // The program to run; the bare name when nothing is found (left to the search path).
    QFuture<QString> resolvedMysqlDump() const;
    QFuture<QString> resolvedPgDump() const;
    QFuture<QString> resolvedMysqlClient() const;
    QFuture<QString> resolvedPsqlClient() const;

    // Automatic detection only (no stored path); the empty text when nothing is found.
    QFuture<QString> detectMysqlDump() const;
    QFuture<QString> detectPgDump() const;

    // The built-in locations, in the order they are tried (with the root in front).
    QStringList mysqlDumpCandidates() const;
    QStringList pgDumpCandidates() const;
    QStringList packageFolders() const;
    // MySQL and MariaDB installs in the package folders that hold `program` in bin/.
    QStringList scanPackageFolders(const QString &program) const;

private:
    QString m_root;
    bool m_ready = false;
};

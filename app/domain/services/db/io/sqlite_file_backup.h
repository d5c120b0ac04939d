#pragma once
// The backup screen's SQLite file backup and restore.
//
// Backup: the database is copied through SQLite's online backup API into a temporary file
// (so pages still in the write-ahead log are in it and a concurrent writer cannot tear it),
// which is then streamed into the output file, through gzip when asked.
//
// Restore: the chosen file (gunzipped when its name ends in ".gz") must begin with the SQLite
// header, else nothing is written. The old database is kept as a safety copy made through the
// backup API under a name that never replaces a file; the new content goes to a temporary file
// in the target's folder that is renamed over the target, and stale "-wal" and "-shm" files
// go, so a failure leaves the old database whole. Whether a session of the application holds
// the file is the caller's check (it knows the pool and the live sessions). File steps go
// through DurableFile's file system, so tests can make them fail.
//
// Blocking: run them on a worker thread. Never throw; failures end in the log.
#include <QDateTime>
#include <QString>
#include <functional>

#include "domain/services/db/io/native_backup_writer.h"

namespace sqlite_file {

using LogType = native_backup::LogType;
using LogFn = std::function<void(const QString &, LogType)>;
using ProgressFn = std::function<void(double)>;

// Last segment of the path (backslashes count as slashes), its last extension dropped, "_",
// the time stamp "yyyy-MM-dd_HH-mm", ".sqlite" (".sqlite.gz" compressed).
QString backupName(const QString &host, const QDateTime &local, bool compress);
// target + ".bak-" + "yyyy-MM-dd_HH-mm-ss", with "-1", "-2", ... when that name exists.
QString safetyCopyPath(const QString &target, const QDateTime &local);
// "SQLite format 3" and NUL.
bool hasSqliteHeader(const QByteArray &firstBytes);

// Copies the database at `from` into the new file `to` through the online backup API. Throws
// AppException.
void snapshot(const QString &from, const QString &to);

struct BackupOutcome {
    bool failed = false; // a check or the copy failed
    QString path;        // the result file
};
BackupOutcome runBackup(const QString &host, const QString &outputDir, bool compress, const QDateTime &local, const LogFn &log,
                        const ProgressFn &progress);

struct RestoreOutcome {
    bool failed = false;
    QString safetyCopy; // empty when none was made
};
// The opening block of the log is written here too ("🗄 SQLite Restore (file copy)").
RestoreOutcome runRestore(const QString &target, const QString &file, const QDateTime &local, const LogFn &log,
                          const ProgressFn &progress);

} // namespace sqlite_file

#pragma once
// The backup screen's MongoDB JSON backup and its restore.
//
// The format: one compact JSON value, UTF-8: an object whose members are the collections in
// ascending name order, each an array of the collection's documents as the session gives them
// ("{}" for a database without collections). The writer reads pages of 2,500 documents and
// flushes the file after each; a collection that fails is closed (the file stays one valid
// value) and becomes a problem. The restore reads the whole file (gunzipped for ".gz"), strictly
// as UTF-8, keeps the members in file order, skips members that are not arrays, counts elements
// that are not objects as failed, and inserts the rest one by one; a document the server does
// not report as inserted (a duplicate _id) is a failure too.
//
// Blocking, over a session the caller made (connected here, disposed by the caller); never
// throw; failures end in the log.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/utils/json.h"
#include "core/utils/row.h"
#include "domain/models/connection_profile.h"
#include "domain/services/db/io/native_backup_writer.h"

class BaseSession;

namespace mongo_json {

using LogType = native_backup::LogType;
using LogFn = std::function<void(const QString &, LogType)>;
using ProgressFn = std::function<void(double)>;

// The JSON object of one document: its fields in order; texts, numbers and truth values as
// themselves, null as null, anything else as its text form.
std::string documentJson(const Row &document);

struct BackupRequest {
    ConnectionProfile profile{QString(), QString(), QString(), QString(), 0, QString(), QString()};
    QString database;       // as the screen worked it out
    QStringList selected;   // collections; empty: all
    QString outputDir;
    bool compress = false;
    QDateTime local;
    int pageSize = 2500;
};
struct BackupOutcome {
    bool failed = false;
    QString path;
    QStringList problems;
    qint64 documents = 0;
};
BackupOutcome runBackup(BaseSession &session, const BackupRequest &request, const LogFn &log, const ProgressFn &progress);

// The file's text as JSON: gunzipped for ".gz", strict UTF-8. Throws AppException.
Json readBackupFile(const QString &path);

struct RestoreOutcome {
    bool failed = false;  // ended through "❌ Error" or the format error
    bool stopped = false;
    qint64 ok = 0;
    qint64 failCount = 0;
};
// Inserts the members of `backup` (an object) into `database`; the log's summary included.
// `cancelled` is asked between documents; a cancel throws AppException.
RestoreOutcome restoreDocuments(BaseSession &session, const Json &backup, const QString &database, bool stopOnError,
                                const LogFn &log, const ProgressFn &progress, const std::function<bool()> &cancelled = {});
// The whole run after the session was made: header lines, connect, read, restore.
RestoreOutcome runRestore(BaseSession &session, const ConnectionProfile &profile, const QString &database, const QString &file,
                          bool stopOnError, const LogFn &log, const ProgressFn &progress,
                          const std::function<bool()> &cancelled = {});

} // namespace mongo_json

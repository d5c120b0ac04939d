#pragma once
// The rules both panels of the object storage screen share, without a widget: size, date and
// icon of a row, the order and filter of a listing, the local folder's reading, creating and
// deleting, and the remote folder navigation texts. The screen builds its rows from these.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>

#include "domain/services/s3/s3_answers.h"

namespace ObjectStorage {

enum class SortBy { name, size, date };

// "1023 B", "1.5 KB", "100 KB": one decimal below 100; 1 KB = 1024 bytes; never above TB.
QString fmtSize(qint64 bytes);
// Local "dd/MM/yyyy HH:mm"; empty without a time.
QString fmtDate(const std::optional<QDateTime> &time);
// Material icon for a file by its lower-cased extension; "insert_drive_file" otherwise.
QString fileIcon(const QString &name);

// HOME (else USERPROFILE) when it names an existing folder: its "Downloads" when that exists,
// else the home itself; the working folder in every other case.
QString defaultLocalPath();

struct LocalEntry {
    QString path;
    QString name;
    bool isFolder = false; // links to folders included
};
// One level of `folder`, links followed, names beginning "." left out. Throws AppException
// when the folder cannot be read.
QList<LocalEntry> readLocal(const QString &folder);
// The length of a file; 0 for anything else or when the status cannot be read.
qint64 statSize(const QString &path);
// The modification time; 1970-01-01 00:00 local time when the status cannot be read.
QDateTime statDate(const QString &path);
// 1970-01-01 00:00 local time: the date of an unreadable entry and of an absent time.
QDateTime epochLocal();

// Lower-cased names containing the lower-cased filter, folders first in both directions.
QList<LocalEntry> shownLocal(const QList<LocalEntry> &entries, const QString &filter, SortBy by, bool ascending);
QList<S3Entry> shownRemote(const QList<S3Entry> &entries, const QString &prefix, const QString &filter, SortBy by,
                           bool ascending);
QList<S3Bucket> shownBuckets(const QList<S3Bucket> &buckets, const QString &filter);

// Creates `name` (trimmed) in `folder`, parents not made, an existing folder accepted. False
// without doing anything for a blank name; throws AppException with the failure's text.
bool newLocalFolder(const QString &folder, const QString &name);
// Each path in order: a folder with everything in it, anything else (links too) as a file;
// failures are skipped.
void deleteLocal(const QStringList &paths);
// "Delete 3 item?" in the current language's words.
QString deleteQuestion(int count);

// What an upload of `paths` sends, path by path, links followed for the paths themselves: a file
// as `prefix` + its base name; a folder as every regular file below it (links not followed, by
// name at each level) keyed `prefix` + the folder's name + "/" + the relative path with "/"
// separators; anything else skipped. Pairs of (local file, key).
QList<QPair<QString, QString>> uploadPairs(const QStringList &paths, const QString &prefix);

// The folder above `prefix` ("a/b/" → "a/", "a/" → "").
QString parentPrefix(const QString &prefix);
// The breadcrumb: the bucket entering "", then each segment entering the segments up to it.
QList<QPair<QString, QString>> crumbs(const QString &bucket, const QString &prefix);

// How a failure reaches the user: an S3Exception as code, ": ", message and the hint on a new
// line; anything else as its own text.
QString shownError(std::exception_ptr error);

} // namespace ObjectStorage

#pragma once
// Getting rid of the cleaner's paths, and the one size text of the cleaner and the disk-usage
// explorer.
//
// moveToTrash: batches of 30 into the freedesktop Trash, each item with its .trashinfo so it
// can be restored. A path on the home Trash's file system is renamed in by _manualTrash; one on
// another volume goes through QFile::moveToTrash (that volume's .Trash-UID), and falls back to
// _manualTrash when Qt cannot move it.
// deletePermanent: a folder with everything below it, links removed and never followed; an
// entry of the Trash's files loses its .trashinfo with it.
//
// Both refuse "/", home and the Trash folder, checked again without following links when each
// path's turn comes (a cache file of any age can name paths). A missing path is skipped without
// a failure. Neither raises: each failed path gives one failure line, path + ": " + reason, and
// the path in `failedPaths`. Both run on a worker thread; the progress callback is called
// there (done, total, last path component), so a screen posts it to itself.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>

using CleanProgress = std::function<void(int done, int total, const QString &label)>;

struct CleanOutcome {
    QStringList failures;    // "path: reason", in the order met
    QStringList failedPaths; // the same paths, for keeping their items
    bool ok() const { return failures.isEmpty(); }
};

class Cleaner {
public:
    static QFuture<CleanOutcome> moveToTrash(const QStringList &paths, CleanProgress onProgress = {});
    static CleanOutcome _manualTrash(const QStringList &paths);
    static QFuture<CleanOutcome> deletePermanent(const QStringList &paths, CleanProgress onProgress);

    // The synchronous forms the futures run.
    static CleanOutcome moveToTrashNow(const QStringList &paths, const CleanProgress &onProgress);
    static CleanOutcome deletePermanentNow(const QStringList &paths, const CleanProgress &onProgress);

    // Why a path may not be removed ("/", home, the Trash folder), or an empty text.
    static QString refusalOf(const QString &path);
};

// Base 1024, "B" to "TB"; one decimal below 100 of a unit above bytes, chosen before rounding
// (102,359 bytes is "100.0 KB").
QString humanSize(qint64 bytes);

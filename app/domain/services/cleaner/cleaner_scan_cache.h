#pragma once
// The cleaner's last scan, kept in one JSON file so the screen can show it at its next
// opening: "mac_cleaner/mac_cleaner_scan_cache_v1.json" in the application-support folder.
//
// The file is compact JSON with the keys in a fixed order: "timestamp" (local ISO-8601,
// milliseconds), then "categories", one member per catalogue id, each "totalSize",
// "truncated", "fullCount" and at most 2,000 "items" ({"path", "size"}). It has no expiry.
//
// Loading is strict about kinds and forgiving about absence: a timestamp that is not a date
// ignores the whole file; a value of the wrong kind stops with the debug line
// "[MacCleaner] load cache failed: ..." (categories read before it keep their values). Item
// paths that are not strictly below home are dropped, since the cleaner may delete them for
// good. Saving goes through DurableFile (temporary file, flushed, renamed over, previous copy
// kept); a failure writes "[MacCleaner] save cache failed: ...". Nothing reaches the user.
// Synchronous and small; the screen calls them on its thread.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "domain/services/cleaner/category.h"

class CleanerScanCache {
public:
    enum class Load {
        unchanged, // no file, an empty one, or a timestamp that is not a date
        loaded,
        failed, // the failure line was written; categories read before it were updated
    };

    static constexpr int kMaxItems = 2000;

    // Creates "mac_cleaner" when it is missing.
    static QString _cacheFile();
    // Sets *lastScan only when the whole file loaded.
    static Load _loadCachedScan(QList<Category> &categories, QDateTime *lastScan);
    // The timestamp is lastScan, or now when it is not valid.
    static bool _saveScanCache(const QList<Category> &categories, const QDateTime &lastScan);
    static void _clearScanCache();

    // The file's text and its reading, without the file.
    static QByteArray toBytes(const QList<Category> &categories, const QDateTime &timestamp);
    static Load fromBytes(const QByteArray &bytes, QList<Category> &categories, const QString &home, QDateTime *lastScan,
                          QString *failure = nullptr);
};

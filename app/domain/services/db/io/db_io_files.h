#pragma once
// File names, time stamps and sizes of the database explorer's exports and imports.
//
// Export names are built from server names (database, schema and table), which may hold
// "/", "\" or "..": each name becomes one safe file-name component, so the file always
// lands inside the folder the user chose.
#include <QDateTime>
#include <QString>
#include <functional>

namespace db_io {

// The local date and time as "2026-03-05T14-07-09" (ISO-8601, ":" as "-", no fraction).
QString exportTimestamp(const QDateTime &local = QDateTime::currentDateTime());
// One file-name component: "/", "\", NUL and other control characters become "_", leading
// dots become "_" (so "." and ".." cannot climb), an empty name becomes "_".
QString safeFileComponent(const QString &name);
// folder + "/" + database + "_" + stamp + ".sql" (".sql.gz" compressed).
QString sqlDumpPath(const QString &folder, const QString &database, const QString &stamp, bool compressed);
// folder + "/" + database + "_" + table + "_" + stamp + "." + format.
QString tableFilePath(const QString &folder, const QString &database, const QString &table, const QString &stamp,
                      const QString &format);
// The part of a path after its last "/" (the whole path when it has none).
QString baseName(const QString &path);
// Bytes divided by 1024 with one decimal ("12.3").
QString kbText(qint64 bytes);

// Shows a finished export in the file manager (FileReveal); failures are ignored. Nothing
// happens on the offscreen platform. Tests may put a handler of their own in place (empty: the
// default); it is the reveal layer's test handler.
void revealFile(const QString &path);
void setRevealHandler(std::function<void(const QString &)> handler);

} // namespace db_io

#pragma once
// The backup file: one JSON object whose sections stand in the order of backupSections().
// That table is the contract with every area the file carries: export writes it, preview,
// restore and the clearing read their keys from it. Record maps inside are the owners' own
// toJson; sections copied from preference entries hold what the owner keeps there, decoded.
#include <QByteArray>
#include <QList>
#include <QString>
#include <chrono>
#include <map>

#include "core/utils/json.h"

namespace BackupFile {

enum class SectionValue {
    integer,    // "version"
    text,       // "exportedAt", sort modes, ids, the theme
    recordList, // array of record objects
    object,     // "noteAssets", "saved_queries", "game_scores"
    textArray,  // "ws_saved_urls"
    encText,    // EncryptionService text of plain JSON
    recordsOrOne, // older files: a list of maps or one map
};

enum class SectionWrite {
    always,      // on every export, possibly empty
    conditional, // only under the condition in the section's note
    readOnly,    // older files only, never written
};

struct Section {
    const char *key;
    SectionValue value;
    SectionWrite written;
    // The preference entry the section comes from and goes back to; null for a store's
    // records and for sections built of several entries.
    const char *preference;
};

// Every section, in the writer's order.
const QList<Section> &sections();
const Section *section(const QString &key);

// The preference entries of text-valued sections that must decode as JSON when present and
// not empty (a text that does not makes the export fail with the decoder's error).
const QStringList &strictJsonPreferences();

// Keys carried in "game_scores".
bool isGameScoreKey(const QString &key);
constexpr const char *kSavedQueriesPrefix = "saved_queries_";
constexpr const char *kFilePrefix = "wrenfold_backup_";
constexpr const char *kMimeType = "application/json";

// The object in section order from the values given by key; a key of the table that has no
// value is not written. Throws AppException for an "always" row without a value or for a key
// that is not a written section. The values are moved into the object (a backup with its
// images is large: pass them with std::move).
Json document(std::map<std::string, Json> values);

// Two-space indentation, UTF-8. The object is let go once its text is made, so a large one is
// never held three times over.
QByteArray encode(Json document);

// The local date and time without a zone: 3 fractional digits, or 6 when the microseconds
// are not zero (2025-03-07T09:15:42.123456).
QString exportedAt(std::chrono::system_clock::time_point when);
// exportedAt with every ":" replaced by "-", cut to 19 characters (2025-03-07T09-15-42).
QString fileStamp(std::chrono::system_clock::time_point when);
QString fileName(const QString &stamp);
QString shareSubject(const QString &stamp);

// Decodes a stored text, throwing AppException with the decoder's message.
Json decodeStrict(const QString &text);

// Writes the file into folder (created with its parents), readable by the user only, through a
// temporary file renamed over the target, so a failed write leaves no partial file. Yields the
// path. Throws AppException with the file system's reason. Blocking: run it on a worker.
QString write(const QString &folder, const QString &name, const QByteArray &bytes);

} // namespace BackupFile

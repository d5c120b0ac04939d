#pragma once
// Reading a backup file back: the bytes of a picked file decoded into the backup object, and
// the counts its preview shows. Pure functions over the decoded object, so the preview and the
// fuzz target run them without any store.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

#include "core/utils/json.h"

namespace BackupReader {

// Strict UTF-8, then JSON; the root must be an object holding a "version" that is not null
// (any other value is accepted). Throws AppException with the text of the failure's kind:
// "FileSystemException: …" for bytes that are not UTF-8, "FormatException: …" for text that
// is not JSON and for a missing "version", "TypeError: …" for a root that is not an object.
Json decode(const QByteArray &bytes);

// The whole file at path, decoded as above; a file that cannot be read fails with the file
// system's reason. Blocking: run it on a worker (files reach hundreds of megabytes).
Json readFile(const QString &path);

// A section value as plain JSON: none stays none, a value that is not a text comes back as it
// is, a text beginning with "enc:" is decrypted first; a text that does not decode gives none
// (so a wrong key or a damaged text gives none).
std::optional<Json> decodeMaybeEncrypted(const Json *value);

// The elements of what decodeMaybeEncrypted gives when that is a list, else 0.
qint64 countEnc(const Json *value);

// The lengths of the lists under each connection's object of "saved_queries", added.
qint64 countSavedQueries(const Json &backup);

// The 30 preview entries, label and count, in the preview's order.
using Summary = QList<std::pair<QString, qint64>>;
Summary summarize(const Json &backup);

} // namespace BackupReader

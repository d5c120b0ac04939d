#pragma once
// Rows of a CSV, JSON or XLSX file for the table data import. CSV and XLSX values are texts,
// JSON values their plain text form (none for null). The XLSX reader opens the package as a
// ZIP archive (libzip) and reads its first worksheet and shared strings with an XML reader.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "core/utils/row.h"

namespace table_import {

// "json", "xlsx" or "csv", from the file name alone (case does not matter).
QString kindForPath(const QString &path);

// JSON ("json") or CSV (any other kind). Malformed JSON raises AppException.
Rows parseImportFile(const QString &text, const QString &kind);
QStringList parseCsvLine(const QString &line);
// A member of the archive unpacked beyond this is refused: a small file must not inflate
// without bound.
inline constexpr qint64 kMaxXlsxMemberBytes = qint64(256) << 20;
// Raises AppException for a damaged archive, malformed XML or a member over maxMemberBytes.
Rows parseXlsx(const QByteArray &bytes, qint64 maxMemberBytes = kMaxXlsxMemberBytes);
// A1 -> 0, Z9 -> 25, AA10 -> 26, ab3 -> 27; -1 when the reference starts with no letter.
int colRefToIndex(const QString &ref);

// Reads a file as strict UTF-8 (raises AppException when it is not).
QString decodeUtf8(const QByteArray &bytes);

// The parsed file's columns that name a table column (first row's key order), and the rest.
struct ColumnMatch {
    QStringList mapped;
    QStringList ignored;
};
ColumnMatch matchColumns(const Rows &parsed, const QStringList &tableColumns);
// The insert map of one parsed row: every mapped column, none where the row lacks it.
Row insertValues(const Row &parsed, const QStringList &mapped);

} // namespace table_import

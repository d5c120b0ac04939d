#pragma once
// CSV and JSON files of table rows: writers for the table export and readers for the table
// import of the database explorer. Pure functions over texts and rows.
//
// CSV follows RFC 4180: fields separated by ",", records ended by a line feed; a field that
// holds a comma, a double quote, a line feed or a carriage return is quoted with its double
// quotes doubled. An absent value (NULL) is an empty field and an empty text is written "",
// so that reading the file back tells the two apart. The reader takes LF, CRLF and CR line
// ends alike and quoted fields that span lines.
//
// JSON is an array of objects in the rows' column order, indented by two blanks.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "core/utils/json.h"
#include "core/utils/row.h"

namespace table_io {

// --- CSV ---
// The field unchanged, or quoted when it holds ",", '"', "\n" or "\r".
QString csvEscape(const QString &text);
// One value as a CSV field: NULL empty, an empty text "", bytes as hexadecimal text with
// "\x" in front, anything else its text.
QString csvField(const QVariant &value);
// The header line of a row's column names, or a row's values; each ends with "\n".
QString csvHeader(const Row &row);
QString csvRecord(const Row &row);

// How a date or time column's values read as the engine's own client (mariadb -B, psql --csv)
// writes them. The sessions give dates and timestamps as "yyyy-MM-dd HH:mm:ss.zzz[uuu]"
// (PostgreSQL with "Z"), MySQL times as "[-]H:mm:ss.uuuuuu".
struct TemporalForm {
    enum class Kind { date, dateTime, dateTimeZone, time } kind = Kind::dateTime;
    int digits = -1; // the fraction's digits (MariaDB: the column's precision); -1: as set, zeros trimmed (PostgreSQL)
};
using TemporalForms = QHash<QString, TemporalForm>; // by column name
// A date "yyyy-MM-dd", a timestamp "yyyy-MM-dd HH:mm:ss[.fraction]", a timestamp with time
// zone the same with "+00", a time "HH:mm:ss[.fraction]"; a text of another shape is returned
// as it is.
QString clientTemporalText(const QString &sessionText, const TemporalForm &form);
// The form of a date or time type by its lower-case name ("date", "datetime", "timestamp",
// "timestamptz", "time") and the digits of its fraction (-1: as set, zeros trimmed); none for
// other types.
std::optional<TemporalForm> temporalFormOf(const QString &typeName, int digits);
// csvRecord with the values of the columns in `forms` as their client writes them.
QString csvRecord(const Row &row, const TemporalForms &forms);

struct CsvField {
    QString text;
    bool quoted = false;
};
using CsvRecord = QList<CsvField>;
// Every record of the text. A record that is one empty unquoted field (a blank line) is
// dropped. Unbalanced quotes run to the end of the text.
QList<CsvRecord> parseCsv(const QString &text);
// The value a read field stands for: an empty unquoted field is NULL, anything else text.
QVariant csvValue(const CsvField &field);

// --- JSON ---
// A value as JSON: text as a string, NULL as null, numbers and booleans as themselves,
// bytes as an array of numbers, lists and maps as arrays and objects.
Json toJson(const QVariant &value);
// A JSON value as a row value: strings as text, null as NULL, numbers (integers as qint64,
// others as double) and booleans as themselves, arrays and objects as their compact JSON text.
QVariant fromJson(const Json &value);
// One row as the object text of the export at nesting level 1 (two blanks in front of its
// braces, four in front of its keys), without a trailing comma or line feed.
QString jsonObjectText(const Row &row);
// The whole array text, as the export writes it in pieces: "[]" without rows.
QString jsonArrayText(const Rows &rows);
// The rows of a JSON text: an array of objects gives one row per object, keys in their
// order; any other top level gives no rows. Malformed JSON, or an element that is not an
// object, raises AppException.
Rows parseJsonRows(const QString &text);

// --- files ---
// The table a file of the explorer's import goes to by default: the base name without
// ".csv" or ".json", without the "_<yyyy-MM-ddTHH-mm-ss>" stamp and the "<database>_"
// prefix the explorer's own export adds.
QString defaultImportTable(const QString &fileName, const QString &database);

} // namespace table_io

#pragma once
// The query editor's result as text: what a grid cell shows, and the CSV and JSON copies of
// the result chips. Widget-free so the export can be tested and benchmarked without a screen.
#include <QString>
#include <QStringList>
#include <QVariant>

#include "core/utils/row.h"
#include "domain/services/db/base_session.h"

namespace ResultExport {

// A value's text form: text as it is, numbers and booleans as written, lists and maps as
// compact JSON, bytes as "0x" and hex digits (raw bytes would garble the grid and the copies).
// Null gives the empty text; callers that show NULL test isNull first.
QString textForm(const QVariant &value);
bool isNull(const QVariant &value);

// One CSV field: empty for null; quoted, with inner quotes doubled, only when the text holds a
// comma, a quote, a line feed or a carriage return.
QString csvCell(const QVariant &value);
// The header and one line per row in column order; a column a row lacks is an empty field.
// Every line ends with a line feed; no carriage returns, no byte-order mark. The values of the
// date and time columns in `types` read as the engine's client writes them (mariadb -B,
// psql --csv).
QString csv(const Rows &rows, const QStringList &columns, const ColumnTypes &types = {});
// The rows as a JSON array pretty-printed with two spaces, each row with its own keys in its
// own order; no line feed after the final bracket.
QString json(const Rows &rows);

} // namespace ResultExport

#pragma once
// The CSV viewer's file format and its table state, shared by the standalone screen and the
// hub panel (one implementation for both).
//
// Reading (`parseCsv`): CR LF and lone CR become LF; each line is trimmed of white space and
// U+FEFF; a blank line gives no row; a line becomes cells by the field rules: a double quote
// opens quoting anywhere in a field, `""` inside quotes is one quote, text after a closing
// quote continues the field, the comma is the only separator, cells are not trimmed. A line
// that ends inside an open quote goes on with the next line (the line feed kept in the cell)
// when a double quote follows later in the text; a quote never closed takes the rest of its
// own line only. So a cell written with a line feed reads back as one cell.
// Writing (`encodeCsv`): a cell is quoted (inner quotes doubled) only for a comma, a double
// quote or a line feed; rows joined by LF, none after the last; no byte-order mark. Files are
// UTF-8 both ways; invalid bytes read as U+FFFD. Nothing here fails on any input.
//
// `CsvTable` is the viewer's state without widgets: stored rows (never reordered by the view),
// the header switch, the filter, the sort and the unsaved flag, and the derived values the
// table shows. Display rows are indices into the stored rows.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace Csv {

using Row = QStringList;
using Table = QList<Row>;

Table parseCsv(const QString &text);
// One line, by the field rules alone (no trimming, no continuation).
Row parseLine(const QString &line);
QString encodeCsv(const Table &table);

Table readCsvBytes(const QByteArray &bytes);
QByteArray csvBytes(const Table &table);

// A cell's decimal reading: optional sign, digits with an optional fraction and exponent,
// white space around allowed; none for anything else.
std::optional<double> readNumber(const QString &text);

struct CsvTable {
    Table rows;
    QString filePath;
    bool hasHeader = true;
    QString search;
    int sortColumn = -1;
    bool sortAscending = true;
    bool modified = false;

    int colCount() const;
    QStringList headers() const;
    // The stored-row indices the table shows: the header row set aside (a lone row stays),
    // the filter, then the sort.
    std::vector<int> displayRows() const;
    bool headerRowSetAside() const { return hasHeader && rows.size() >= 2; }

    // A tap on a data column's heading: ascending on a new column, the other way on the same.
    void tapHeading(int column);
    // Replaces the table with an opened file's rows: unmodified, unsorted.
    void open(const QString &path, Table table);
    // The name the save dialog suggests.
    QString suggestedName() const;
    void savedTo(const QString &path);

    void addRow();
    void deleteRow(int storedRow);
    // Lengthens the row so it holds the column (does not mark the table modified).
    void ensureCell(int storedRow, int column);
    void setCell(int storedRow, int column, const QString &text);
    bool canEditHeading() const { return hasHeader && !rows.isEmpty(); }
    void setHeading(int column, const QString &text);
};

} // namespace Csv

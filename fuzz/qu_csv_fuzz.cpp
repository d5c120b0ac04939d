// The bytes as an opened CSV file: read, written and read again. The second reading must give
// the first one's table wherever the format can carry it: a bare first cell with outer
// blanks, a bare last cell with trailing blanks, or a row of one empty cell cannot survive
// the writer's rules (no quoting for blanks), so such rows are checked one by one instead.
#include "domain/services/quick_utils/csv_table.h"
#include "fuzz_input.h"

namespace {

bool edgeBlank(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

bool carried(const Csv::Row &row) {
    if (row.size() == 1 && row.first().isEmpty()) return false;
    auto quoted = [](const QString &cell) {
        return cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'));
    };
    const QString &first = row.first();
    if (!first.isEmpty() && edgeBlank(first.front()) && !quoted(first)) return false;
    const QString &last = row.last();
    if (!last.isEmpty() && edgeBlank(last.back()) && !quoted(last)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const Csv::Table first = Csv::readCsvBytes(fuzz::bytesOf(data, size));
    for (const Csv::Row &row : first) fuzz::require(!row.isEmpty());
    bool allCarried = true;
    for (const Csv::Row &row : first) {
        if (!carried(row)) {
            allCarried = false;
            continue;
        }
        fuzz::require(Csv::parseCsv(Csv::encodeCsv({row})) == Csv::Table{row});
    }
    const QByteArray written = Csv::csvBytes(first);
    const Csv::Table second = Csv::readCsvBytes(written);
    if (allCarried) fuzz::require(second == first);
    // No byte-order mark of the writer's own (a first cell may begin with U+FEFF of its own).
    if (first.isEmpty() || !first.first().first().startsWith(QChar(0xFEFF))) fuzz::require(!written.startsWith("\xEF\xBB\xBF"));
    // No line feed after the last row (unless that row is one empty cell).
    if (!first.isEmpty() && carried(first.last())) fuzz::require(!written.endsWith('\n'));
    return 0;
}

// The CSV file of the table import: strict UTF-8 decoding, the record parser, and the column
// matching and insert values the import builds from it.
#include "domain/services/db/io/table_import.h"
#include "domain/services/db/io/table_io_format.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    QString text;
    try {
        text = table_import::decodeUtf8(fuzz::bytesOf(data, size));
    } catch (const AppException &) {
        text = fuzz::textOf(data, size);
    }
    for (const table_io::CsvRecord &record : table_io::parseCsv(text))
        for (const table_io::CsvField &field : record) (void)table_io::csvValue(field);
    if (const qsizetype eol = text.indexOf(u'\n'); eol >= 0) (void)table_import::parseCsvLine(text.left(eol));
    try {
        const Rows rows = table_import::parseImportFile(text, QStringLiteral("csv"));
        const auto match = table_import::matchColumns(rows, {QStringLiteral("id"), QStringLiteral("name")});
        for (const Row &row : rows) (void)table_import::insertValues(row, match.mapped);
    } catch (const AppException &) {}
    return 0;
}

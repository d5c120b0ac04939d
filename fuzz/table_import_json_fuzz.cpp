// The JSON file of the table import: an array of objects read into rows, then matched to a
// table's columns.
#include "domain/services/db/io/table_import.h"
#include "domain/services/db/io/table_io_format.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    try {
        const Rows rows = table_import::parseImportFile(text, QStringLiteral("json"));
        const auto match = table_import::matchColumns(rows, {QStringLiteral("id"), QStringLiteral("name")});
        for (const Row &row : rows) (void)table_import::insertValues(row, match.mapped);
    } catch (const AppException &) {}
    return 0;
}

// The XLSX file of the table import: a ZIP archive whose first worksheet and shared strings
// are read as XML.
#include "domain/services/db/io/table_import.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    try {
        (void)table_import::parseXlsx(fuzz::bytesOf(data, size));
    } catch (const AppException &) {}
    return 0;
}

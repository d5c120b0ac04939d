// A saved query history entry, read from its text as the history store does, and the record
// it writes back must read again.
#include "domain/models/query_history.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::optional<QueryHistory> record;
    try {
        record = QueryHistory::fromJsonString(fuzz::textOf(data, size));
    } catch (const AppException &) {
        return 0;
    }
    try {
        (void)QueryHistory::fromJson(record->toJson());
    } catch (const AppException &) {
        fuzz::require(false);
    }
    return 0;
}

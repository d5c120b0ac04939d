// A saved query bookmark: QueryBookmark::fromJson, and the record it writes back must read again.
#include "domain/models/query_bookmark.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto j = fuzz::jsonOf(data, size);
    if (!j) return 0;
    std::optional<QueryBookmark> record;
    try {
        record = QueryBookmark::fromJson(*j);
    } catch (const AppException &) {
        return 0;
    }
    try {
        (void)QueryBookmark::fromJson(record->toJson());
    } catch (const AppException &) {
        fuzz::require(false);
    }
    return 0;
}

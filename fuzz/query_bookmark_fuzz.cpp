// A saved query bookmark: QueryBookmark::fromJson, and the record it writes back must read again.
#include "domain/models/query_bookmark.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::recordReadsBack<QueryBookmark>(data, size);
}

// A saved query history entry, read from its text as the history store does, and the record
// it writes back must read again.
#include "domain/models/query_history.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::readsBack<QueryHistory>([&] { return QueryHistory::fromJsonString(fuzz::textOf(data, size)); });
}

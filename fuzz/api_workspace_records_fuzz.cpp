// The saved records of the API workspace (collections, folders, requests, environments, saved
// responses, history entries), picked by the first byte; what a reader gives it must write
// back in a form that reads again.
#include "domain/models/api_collection.h"
#include "domain/models/request_history_entry.h"
#include "domain/models/saved_response.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    switch (fuzz::takeSelector(data, size) % 6) {
    case 0: return fuzz::recordReadsBack<ApiCollection>(data, size);
    case 1: return fuzz::recordReadsBack<ApiFolder>(data, size);
    case 2: return fuzz::recordReadsBack<ApiRequest>(data, size);
    case 3: return fuzz::recordReadsBack<ApiEnvironment>(data, size);
    case 4: return fuzz::recordReadsBack<SavedResponse>(data, size);
    default: return fuzz::recordReadsBack<RequestHistoryEntry>(data, size);
    }
}

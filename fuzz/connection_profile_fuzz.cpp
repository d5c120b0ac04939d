// A saved connection record: ConnectionProfile::fromJson, and the record it writes back must
// read again.
#include "domain/models/connection_profile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::recordReadsBack<ConnectionProfile>(data, size);
}

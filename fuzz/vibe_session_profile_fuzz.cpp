// A stored vibe session profile (one element of "vibe_session_profiles", which backups carry as
// they are): a record that reads must write JSON that reads again.
#include "domain/models/vibe_session_profile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::recordReadsBack<VibeSessionProfile>(data, size);
}

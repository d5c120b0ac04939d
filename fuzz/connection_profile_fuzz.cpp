// A saved connection record: ConnectionProfile::fromJson, and the record it writes back must
// read again.
#include "domain/models/connection_profile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto j = fuzz::jsonOf(data, size);
    if (!j) return 0;
    std::optional<ConnectionProfile> profile;
    try {
        profile = ConnectionProfile::fromJson(*j);
    } catch (const AppException &) {
        return 0;
    }
    try {
        (void)ConnectionProfile::fromJson(profile->toJson());
    } catch (const AppException &) {
        fuzz::require(false);
    }
    return 0;
}

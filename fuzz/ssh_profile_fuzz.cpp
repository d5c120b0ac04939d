// A saved SSH profile: SshProfile::fromJson, and the record it writes back must read again.
#include "domain/models/ssh_profile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto j = fuzz::jsonOf(data, size);
    if (!j) return 0;
    std::optional<SshProfile> record;
    try {
        record = SshProfile::fromJson(*j);
    } catch (const AppException &) {
        return 0;
    }
    try {
        (void)SshProfile::fromJson(record->toJson());
    } catch (const AppException &) {
        fuzz::require(false);
    }
    return 0;
}

// A saved AI provider configuration: AiProviderConfig::fromJson, and the record it writes back must read again.
#include "domain/models/ai_provider_config.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto j = fuzz::jsonOf(data, size);
    if (!j) return 0;
    std::optional<AiProviderConfig> record;
    try {
        record = AiProviderConfig::fromJson(*j);
    } catch (const AppException &) {
        return 0;
    }
    try {
        (void)AiProviderConfig::fromJson(record->toJson());
    } catch (const AppException &) {
        fuzz::require(false);
    }
    return 0;
}

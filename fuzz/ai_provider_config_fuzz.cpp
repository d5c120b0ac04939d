// A saved AI provider configuration: AiProviderConfig::fromJson, and the record it writes back must read again.
#include "domain/models/ai_provider_config.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::recordReadsBack<AiProviderConfig>(data, size);
}

// The prompt engineer's stored history: every element of the stored array read as a saved
// prompt; what a prompt writes back must read again to the same texts and time.
#include "domain/models/saved_prompt.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto stored = fuzz::jsonOf(data, size);
    if (!stored) return 0;
    const Json elements = stored->is_array() ? *stored : Json::array({*stored});
    for (const Json &element : elements) {
        SavedPrompt p;
        try {
            p = SavedPrompt::fromJson(element);
        } catch (const AppException &) {
            continue;
        }
        const SavedPrompt again = SavedPrompt::fromJson(p.toJson());
        fuzz::require(again.id == p.id && again.title == p.title && again.goal == p.goal && again.prompt == p.prompt &&
                      again.systemPrompt == p.systemPrompt);
        // ISO-8601 text holds four-digit years; other years read back as the time of reading.
        const int year = p.createdAt.date().year();
        if (year >= 1 && year <= 9999) fuzz::require(again.createdAt == p.createdAt && again.createdMicros == p.createdMicros);
    }
    return 0;
}

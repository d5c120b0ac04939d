// The strict readers of saved records over any JSON value and a handful of keys.
#include "core/utils/json_strict.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto j = fuzz::jsonOf(data, size);
    if (!j) return 0;
    for (const char *key : {"id", "name", "port", "on", ""}) {
        (void)json::strict::find(*j, key);
        auto guarded = [](auto read) {
            try {
                read();
            } catch (const AppException &) {}
        };
        guarded([&] { (void)json::strict::requiredText(*j, key); });
        guarded([&] { (void)json::strict::optionalText(*j, key); });
        // An integer read is the number the file holds, never a wrapped one.
        guarded([&] {
            if (const auto n = json::strict::optionalInt(*j, key))
                fuzz::require(QString::fromStdString(json::strict::find(*j, key)->dump()) == QString::number(*n));
        });
        guarded([&] { (void)json::strict::requiredInt(*j, key); });
        guarded([&] { (void)json::strict::boolOr(*j, key, false); });
    }
    (void)json::dump(*j);
    return 0;
}

// The bytes as the JSON to model panel's input: parsed, collected and written in all five
// languages. A nesting deeper than the limit must end in the invalid-JSON error, never in a
// stack overflow; a success names every class it collected and has output.
#include "domain/services/quick_utils/json_to_model.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    for (const QString &language : JsonModel::languages()) {
        const JsonModel::Generated g = JsonModel::generate(text, QStringLiteral("RootModel"), language);
        if (g.error.isEmpty()) {
            fuzz::require(!g.classes.isEmpty());
            fuzz::require(!g.output.isEmpty());
        } else {
            fuzz::require(g.output.isEmpty());
        }
    }
    // The same text inside arrays nested past the limit is refused, whatever it holds.
    const QString wrapped = QString(JsonModel::kMaxDepth + 8, QLatin1Char('[')) + text + QString(JsonModel::kMaxDepth + 8, QLatin1Char(']'));
    fuzz::require(!JsonModel::generate(wrapped, {}, QStringLiteral("Go")).error.isEmpty());
    return 0;
}

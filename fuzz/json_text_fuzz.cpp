// The bytes as the JSON formatter's input (UTF-8): what the reader accepts is written in both
// styles, and each output must read back to the same document. A deep input ends in the depth
// error, never in a stack overflow.
#include "fuzz_input.h"
#include "utils/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    (void)JsonText::format(text, JsonText::Style::Beautify);
    const JsonText::ReadResult r = JsonText::read(text);
    if (!r.value) {
        fuzz::require(!r.error.fault.isEmpty() && r.error.line >= 1 && r.error.character >= 1);
        (void)r.error.describe();
        return 0;
    }
    const JsonText::WriteResult compact = JsonText::write(*r.value, JsonText::Style::Minify);
    const JsonText::WriteResult pretty = JsonText::write(*r.value, JsonText::Style::Beautify);
    fuzz::require(compact.error.isEmpty() == pretty.error.isEmpty());
    if (!compact.error.isEmpty()) return 0;
    // Reading either output and writing it compactly again gives the compact text.
    for (const QString &written : {compact.text, pretty.text}) {
        const JsonText::ReadResult again = JsonText::read(written);
        fuzz::require(bool(again.value));
        fuzz::require(JsonText::write(*again.value, JsonText::Style::Minify).text == compact.text);
    }
    return 0;
}

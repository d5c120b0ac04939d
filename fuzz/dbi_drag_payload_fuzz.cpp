// A worksheet drag's MIME payload as a drop reads it (another program may offer bytes under
// the same type): what reads must encode and read back to the same drag. The same bytes as
// the filter editor's fields: a bound that reads is finite.
#include <cmath>

#include "fuzz_input.h"
#include "presentation/screens/dbi/dbi_shelf_ops.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    if (const std::optional<_DragData> drag = _DragData::decode(bytes)) {
        fuzz::require(drag->field.has_value() != drag->pill.has_value());
        const std::optional<_DragData> again = _DragData::decode(drag->encode());
        fuzz::require(again && again->field == drag->field && again->pill == drag->pill && again->from == drag->from);
    }
    const QString text = QString::fromUtf8(bytes);
    if (const auto bound = dbishelf::readBound(text)) fuzz::require(std::isfinite(*bound));
    (void)dbishelf::readTopN(text);
    return 0;
}

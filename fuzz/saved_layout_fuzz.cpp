// A saved local terminal layout as the backup file and sync bring it: SavedLayout::fromJson, its
// pane count over any tree, and the record it writes back must read again.
#include "domain/services/local_terminal/saved_layout.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const auto j = fuzz::jsonOf(data, size);
    if (!j) return 0;
    try {
        (void)lterm::SavedLayout::fromJson(*j).paneCount();
    } catch (const AppException &) {
    }
    return fuzz::recordReadsBack<lterm::SavedLayout>(data, size);
}

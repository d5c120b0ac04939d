// A saved snippet, read from its text as the snippet store does, and the record it writes back
// must read again.
#include "domain/models/snippet.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    return fuzz::readsBack<Snippet>([&] { return Snippet::fromJsonString(fuzz::textOf(data, size)); });
}

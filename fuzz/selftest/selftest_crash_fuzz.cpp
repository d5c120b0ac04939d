// Built only by `scripts/fuzz.sh --self-test`: crashes on an input that starts with "crash", so
// the run shows that a finding fails it with the target's name and the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size >= 5 && std::memcmp(data, "crash", 5) == 0) std::abort();
    return 0;
}

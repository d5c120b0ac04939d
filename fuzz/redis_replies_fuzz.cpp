// A Redis server's reply stream through hiredis's reader with the client's own reply objects,
// fed in chunks whose size the selector byte picks: every finished reply maps to a value and
// formats. The reader allocates nothing for an array header by itself, so a header claiming
// billions of elements must cost nothing until the elements come.
#include "redis_fuzz_support.h"

namespace {

int depthOf(const RedisValue &v) {
    int deepest = 0;
    for (const RedisValue &item : v.items) deepest = std::max(deepest, depthOf(item));
    return v.isList() ? deepest + 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    redis_fuzz::feedReplies(fuzz::bytesOf(data, size), 1 + (selector % 64), [](const RedisValue &value) {
        fuzz::require(depthOf(value) <= 9); // hiredis keeps a reader stack of nine levels
        const QString text = RedisReplies::format(value);
        fuzz::require(!text.isEmpty() || value.kind == RedisValue::Kind::Text || value.kind == RedisValue::Kind::Error);
    });
    return 0;
}

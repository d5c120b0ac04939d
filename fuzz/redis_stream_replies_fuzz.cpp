// Any RESP bytes through hiredis's reader, then every finished reply through the Redis Streams
// panel's XRANGE, XLEN, XADD and AUTH readers: each gives its lines or our error, never more
// lines than the reply has entries, and no line only when a list held nothing but skipped elements.
#include "domain/services/streaming/redis_streams/redis_stream_replies.h"
#include "redis_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    redis_fuzz::feedReplies(fuzz::bytesOf(data, size), 1 + (selector % 32), [](const RedisValue &value) {
        try {
            const RedisStreams::ReadResult read = RedisStreams::readRange(value, QStringLiteral("0"));
            // Only a list whose every element is skipped gives no line at all.
            fuzz::require(!read.lines.isEmpty() || (value.kind == RedisValue::Kind::List && !value.items.isEmpty()));
            fuzz::require(read.lines.size() <= std::max<qsizetype>(1, value.items.size()));
            fuzz::require(!RedisStreams::exclusive(read.lastId).isEmpty());
        } catch (const RedisStreams::RedisStreamError &) {
            fuzz::require(value.kind == RedisValue::Kind::Error);
        }
        try {
            fuzz::require(RedisStreams::lengthLine(QStringLiteral("k"), value).startsWith(QStringLiteral("← XLEN k = ")));
            fuzz::require(RedisStreams::addLine(QStringLiteral("k"), value).startsWith(QStringLiteral("→ XADD k → ")));
            RedisStreams::checkOk(value);
        } catch (const RedisStreams::RedisStreamError &) {
            fuzz::require(value.kind == RedisValue::Kind::Error);
        }
    });
    return 0;
}

// A Redis server's reply stream through hiredis's reader with the client's own reply objects,
// fed in chunks whose size the selector byte picks: every finished reply maps to a value and
// formats. The reader allocates nothing for an array header by itself, so a header claiming
// billions of elements must cost nothing until the elements come.
#include <hiredis/read.h>

#include "domain/services/redis/redis_value.h"
#include "fuzz_input.h"

namespace {

int depthOf(const RedisValue &v) {
    int deepest = 0;
    for (const RedisValue &item : v.items) deepest = std::max(deepest, depthOf(item));
    return v.isList() ? deepest + 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QByteArray bytes = fuzz::bytesOf(data, size);
    redisReader *reader = redisReaderCreateWithFunctions(const_cast<redisReplyObjectFunctions *>(RedisReplies::readerFunctions()));
    fuzz::require(reader != nullptr);
    const qsizetype chunk = 1 + (selector % 64);
    bool failed = false;
    for (qsizetype at = 0; at < bytes.size() && !failed; at += chunk) {
        const QByteArray piece = bytes.mid(at, chunk);
        failed = redisReaderFeed(reader, piece.constData(), size_t(piece.size())) != REDIS_OK;
        while (!failed) {
            void *reply = nullptr;
            if (redisReaderGetReply(reader, &reply) != REDIS_OK) {
                failed = true;
                break;
            }
            if (!reply) break;
            const RedisValue value = RedisReplies::read(reply);
            reader->fn->freeObject(reply);
            fuzz::require(depthOf(value) <= 9); // hiredis keeps a reader stack of nine levels
            const QString text = RedisReplies::format(value);
            fuzz::require(!text.isEmpty() || value.kind == RedisValue::Kind::Text || value.kind == RedisValue::Kind::Error);
        }
    }
    redisReaderFree(reader);
    return 0;
}

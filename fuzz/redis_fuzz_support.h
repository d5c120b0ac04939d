#pragma once
// What the Redis reply fuzz targets share: a reply stream through hiredis's reader with the
// client's own reply objects, fed in chunks, every finished reply handed on as a value.
#include <QByteArray>
#include <hiredis/read.h>

#include "domain/services/redis/redis_value.h"
#include "fuzz_input.h"

namespace redis_fuzz {

// Feeds `bytes` `chunk` at a time until the reader fails or the bytes end; each finished reply
// goes to `each` once its reply object is freed.
template <typename F> void feedReplies(const QByteArray &bytes, qsizetype chunk, F each) {
    redisReader *reader =
        redisReaderCreateWithFunctions(const_cast<redisReplyObjectFunctions *>(RedisReplies::readerFunctions()));
    fuzz::require(reader != nullptr);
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
            each(value);
        }
    }
    redisReaderFree(reader);
}

} // namespace redis_fuzz

#include <gtest/gtest.h>

#include "domain/services/redis/redis_value.h"

namespace redis_value_test {

using RedisReplies::blockingWaitMs;
using RedisReplies::format;
using RedisReplies::tokenize;

TEST(RedisTokenize, SplitsAtBlanksAndKeepsQuotedParts) {
    const struct {
        QString line;
        QStringList tokens;
    } cases[] = {
        {R"(SET user:1 "Zora")", {"SET", "user:1", "Zora"}},
        {R"(SET k "")", {"SET", "k", ""}},
        {R"(GET "a b)", {"GET", "\"a", "b"}},
        {R"(SET "a key" "two words")", {"SET", "a key", "two words"}},
        {"GET it's", {"GET", "it's"}},
        {"  PING  ", {"PING"}},
        {"", {}},
        {"KEYS\t*\n", {"KEYS", "*"}},
    };
    for (const auto &c : cases) EXPECT_EQ(tokenize(c.line), c.tokens) << c.line.toStdString();
}

TEST(RedisFormat, ScalarsListsAndNesting) {
    using V = RedisValue;
    const struct {
        RedisValue reply;
        QString text;
    } cases[] = {
        {V::nil(), "(nil)"},
        {V::ofInteger(-2), "-2"},
        {V::ofText("line 1\nline 2"), "line 1\nline 2"},
        {V::ofList({}), "(empty list)"},
        {V::ofList({V::ofText("a"), V::nil()}), "1) a\n2) (nil)"},
        // The nested example: every line of an inner list carries its indentation.
        {V::ofList({V::ofText("a"), V::ofList({V::ofText("b"), V::ofText("c")})}), "1) a\n2)   1) b\n  2) c"},
        {V::ofList({V::ofList({V::ofList({V::ofInteger(1)})})}), "1)   1)     1) 1"},
        {V::ofList({V::ofList({})}), "1) (empty list)"},
    };
    for (const auto &c : cases) EXPECT_EQ(format(c.reply), c.text) << c.text.toStdString();
}

TEST(RedisBlockingWait, WhatEachBlockingCommandAsksFor) {
    const struct {
        QList<QByteArray> args;
        std::optional<qint64> wait;
    } cases[] = {
        {{"BLPOP", "q", "2"}, 2000},
        {{"brpop", "a", "b", "0.5"}, 500},
        {{"BLPOP", "q", "0"}, -1},
        {{"BLMOVE", "a", "b", "LEFT", "RIGHT", "3"}, 3000},
        {{"BZPOPMIN", "z", "1"}, 1000},
        {{"BZPOPMAX", "z", "1.25"}, 1250},
        {{"XREAD", "BLOCK", "1500", "STREAMS", "s", "$"}, 1500},
        {{"XREADGROUP", "GROUP", "g", "c", "COUNT", "1", "BLOCK", "0", "STREAMS", "s", ">"}, -1},
        {{"XREAD", "COUNT", "1", "STREAMS", "s", "0"}, std::nullopt},
        {{"XREAD", "STREAMS", "BLOCK", "5"}, std::nullopt}, // "BLOCK" is a stream name here
        {{"WAIT", "1", "700"}, 700},
        {{"WAIT", "1", "0"}, -1},
        {{"BLPOP", "q", "soon"}, std::nullopt},
        {{"GET", "k"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(blockingWaitMs(c.args), c.wait) << c.args.join(' ').toStdString();
}

} // namespace redis_value_test

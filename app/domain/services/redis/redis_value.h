#pragma once
// A Redis reply as the Redis client shows it, and the pieces around it that need no connection:
// the reply tree built straight from hiredis's reader, the console's tokeniser and formatter,
// and the wait a blocking command asks for.
//
// Reply mapping: nil -> Nil; status, bulk and verb strings -> Text (UTF-8); integers ->
// Integer; arrays (nested as sent) -> List; an error reply -> Error with the server's line.
// The reader functions allocate nothing for an array header: elements are added as they
// arrive, so a header claiming billions of elements costs nothing until they come.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct redisReplyObjectFunctions;

struct RedisValue {
    enum class Kind { Nil, Text, Integer, List, Error };
    Kind kind = Kind::Nil;
    QString text;       // Text and Error
    qint64 integer = 0; // Integer
    QList<RedisValue> items;

    static RedisValue nil() { return {}; }
    static RedisValue ofText(const QString &t) { return {Kind::Text, t, 0, {}}; }
    static RedisValue ofInteger(qint64 v) { return {Kind::Integer, {}, v, {}}; }
    static RedisValue ofList(QList<RedisValue> v) { return {Kind::List, {}, 0, std::move(v)}; }
    bool isNil() const { return kind == Kind::Nil; }
    bool isList() const { return kind == Kind::List; }
    // Text and Error give their text, Integer its decimal form, Nil and List an empty text.
    QString textForm() const;
    bool operator==(const RedisValue &) const = default;
};

namespace RedisReplies {

// hiredis reader functions that build the tree of Node objects below; set them as a reader's
// `fn` (the connection's and the fuzz target's).
const redisReplyObjectFunctions *readerFunctions();
// The value of a finished reply object of these functions (a root Node); the object stays the
// reader's (or the connection's) to free.
RedisValue read(const void *replyObject);

// The console's text of a reply: "(nil)", a scalar's text form, "(empty list)", or numbered
// lines with nested lists indented two blanks per level.
QString format(const RedisValue &reply, int indent = 0);

// Splits a console line: "quoted text" is one token without its quotes, any other run of
// non-blanks is one token. No escapes.
QStringList tokenize(const QString &line);

// What a blocking command asks to wait for, in milliseconds: nullopt for a command that does
// not block, -1 for "forever" (a time-out of 0).
std::optional<qint64> blockingWaitMs(const QList<QByteArray> &args);

} // namespace RedisReplies

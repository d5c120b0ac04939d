#pragma once
// The Redis Streams panel's readers of the server's replies (no connection): the XRANGE start
// for a last-read id, the one-line form of an entry's fields, and the log lines of an XRANGE,
// XLEN, XADD or AUTH reply. A reply of any shape gives lines or a RedisStreamError.
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "domain/services/redis/redis_value.h"

namespace RedisStreams {

// The start argument of XRANGE: "-" for "0" or "-", else "(" + id (strictly after it).
QString exclusive(const QString &id);
// name=value pairs separated by one blank; an odd last element is ignored.
QString pairs(const QStringList &list);

struct ReadResult {
    QStringList lines;  // "← id  pairs", or the no-new-entries line
    QString lastId;     // the id to read after next time (unchanged when nothing was read)
};
// The lines of an XRANGE reply and the new last id.
ReadResult readRange(const RedisValue &reply, const QString &lastId);
// "← XLEN key = n".
QString lengthLine(const QString &key, const RedisValue &reply);
// "→ XADD key → id".
QString addLine(const QString &key, const RedisValue &reply);
// Whether an AUTH or PING reply is the server's agreement; an error reply throws its text.
void checkOk(const RedisValue &reply);

class RedisStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace RedisStreams

#include "domain/services/streaming/redis_streams/redis_stream_replies.h"

namespace RedisStreams {

namespace {

[[noreturn]] void redisStreamsFail(const RedisValue &reply) { throw RedisStreamError(reply.text.toStdString()); }

} // namespace

QString exclusive(const QString &id) {
    if (id == QLatin1String("0") || id == QLatin1String("-")) return QStringLiteral("-");
    return QLatin1Char('(') + id;
}

QString pairs(const QStringList &list) {
    QString out;
    for (qsizetype i = 0; i + 1 < list.size(); i += 2) out += list.at(i) + QLatin1Char('=') + list.at(i + 1) + QLatin1Char(' ');
    if (out.endsWith(QLatin1Char(' '))) out.chop(1);
    return out;
}

ReadResult readRange(const RedisValue &reply, const QString &lastId) {
    if (reply.kind == RedisValue::Kind::Error) redisStreamsFail(reply);
    ReadResult result{{}, lastId};
    if (!reply.isList() || reply.items.isEmpty()) {
        result.lines.append(QStringLiteral("← (tidak ada entri baru)"));
        return result;
    }
    for (const RedisValue &entry : reply.items) {
        if (!entry.isList() || entry.items.size() < 2) continue;
        const QString id = entry.items.at(0).textForm();
        QStringList fields;
        for (const RedisValue &f : entry.items.at(1).items) fields.append(f.textForm());
        result.lines.append(QStringLiteral("← ") + id + QStringLiteral("  ") + pairs(fields));
        result.lastId = id;
    }
    return result;
}

QString lengthLine(const QString &key, const RedisValue &reply) {
    if (reply.kind == RedisValue::Kind::Error) redisStreamsFail(reply);
    return QStringLiteral("← XLEN ") + key + QStringLiteral(" = ") + reply.textForm();
}

QString addLine(const QString &key, const RedisValue &reply) {
    if (reply.kind == RedisValue::Kind::Error) redisStreamsFail(reply);
    return QStringLiteral("→ XADD ") + key + QStringLiteral(" → ") + reply.textForm();
}

void checkOk(const RedisValue &reply) {
    if (reply.kind == RedisValue::Kind::Error) redisStreamsFail(reply);
}

} // namespace RedisStreams

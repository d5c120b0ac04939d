#include "domain/services/redis/redis_value.h"

#include <QRegularExpression>
#include <algorithm>
#include <hiredis/hiredis.h>
#include <hiredis/read.h>
#include <memory>
#include <vector>

QString RedisValue::textForm() const {
    switch (kind) {
    case Kind::Text:
    case Kind::Error:
        return text;
    case Kind::Integer:
        return QString::number(integer);
    case Kind::Nil:
    case Kind::List:
        break;
    }
    return {};
}

namespace RedisReplies {
namespace {

// One reply object of the reader. It is a redisReply too (kept up to date), since hiredis's
// asynchronous context reads a few replies itself as redisReply (an error that answers no
// command, say).
struct Node : redisReply {
    Node() : redisReply{} {}
    QByteArray bytes;
    std::vector<std::unique_ptr<Node>> children;
    std::vector<redisReply *> pointers;
};

Node *nodeOf(const void *object) { return static_cast<Node *>(static_cast<redisReply *>(const_cast<void *>(object))); }

void *attach(const redisReadTask *task, std::unique_ptr<Node> node) {
    Node *raw = node.get();
    if (task->parent) {
        Node *parent = nodeOf(task->parent->obj);
        parent->pointers.push_back(raw);
        parent->children.push_back(std::move(node));
        parent->element = parent->pointers.data();
        parent->elements = parent->pointers.size();
    } else {
        (void)node.release();
    }
    return static_cast<redisReply *>(raw);
}

void *createString(const redisReadTask *task, char *str, size_t len) {
    auto node = std::make_unique<Node>();
    node->type = task->type;
    node->bytes = QByteArray(str, qsizetype(len));
    node->str = node->bytes.data();
    node->len = len;
    return attach(task, std::move(node));
}

void *createArray(const redisReadTask *task, int elements) {
    auto node = std::make_unique<Node>();
    node->type = REDIS_REPLY_ARRAY;
    // Room for the elements is made as they come, never from the header's count.
    const size_t room = size_t(std::clamp(elements, 0, 1024));
    node->children.reserve(room);
    node->pointers.reserve(room);
    return attach(task, std::move(node));
}

void *createInteger(const redisReadTask *task, long long value) {
    auto node = std::make_unique<Node>();
    node->type = REDIS_REPLY_INTEGER;
    node->integer = value;
    return attach(task, std::move(node));
}

void *createNil(const redisReadTask *task) {
    auto node = std::make_unique<Node>();
    node->type = REDIS_REPLY_NIL;
    return attach(task, std::move(node));
}

void freeObject(void *object) { delete nodeOf(object); }

const redisReplyObjectFunctions kFunctions{createString, createArray, createInteger, createNil, freeObject};

RedisValue valueOf(const Node &node) {
    switch (node.type) {
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
        return RedisValue::ofText(QString::fromUtf8(node.bytes));
    case REDIS_REPLY_ERROR:
        return {RedisValue::Kind::Error, QString::fromUtf8(node.bytes), 0, {}};
    case REDIS_REPLY_INTEGER:
        return RedisValue::ofInteger(node.integer);
    case REDIS_REPLY_ARRAY: {
        QList<RedisValue> items;
        items.reserve(qsizetype(node.children.size()));
        for (const auto &child : node.children) items.append(valueOf(*child));
        return RedisValue::ofList(std::move(items));
    }
    default:
        return RedisValue::nil();
    }
}

} // namespace

const redisReplyObjectFunctions *readerFunctions() { return &kFunctions; }

RedisValue read(const void *replyObject) {
    return replyObject ? valueOf(*nodeOf(replyObject)) : RedisValue::nil();
}

QString format(const RedisValue &reply, int indent) {
    if (reply.isNil()) return QStringLiteral("(nil)");
    if (!reply.isList()) return reply.textForm();
    if (reply.items.isEmpty()) return QStringLiteral("(empty list)");
    const QString pad = QStringLiteral("  ").repeated(indent);
    QStringList lines;
    lines.reserve(reply.items.size());
    for (qsizetype i = 0; i < reply.items.size(); ++i)
        lines << pad + QString::number(i + 1) + QStringLiteral(") ") + format(reply.items.at(i), indent + 1);
    return lines.join(QLatin1Char('\n'));
}

QStringList tokenize(const QString &line) {
    static const QRegularExpression token(QStringLiteral(R"re("([^"]*)"|(\S+))re"));
    QStringList out;
    for (auto it = token.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out << (m.capturedStart(1) >= 0 ? m.captured(1) : m.captured(2));
    }
    return out;
}

std::optional<qint64> blockingWaitMs(const QList<QByteArray> &args) {
    if (args.isEmpty()) return std::nullopt;
    const QByteArray name = args.first().toUpper();
    // A time-out in seconds (fractions allowed) as the last argument.
    const auto lastSeconds = [&]() -> std::optional<qint64> {
        if (args.size() < 2) return std::nullopt;
        bool ok = false;
        const double s = args.last().toDouble(&ok);
        if (!ok || s < 0) return std::nullopt;
        return s == 0 ? -1 : qint64(s * 1000.0 + 0.5);
    };
    if (name == "BLPOP" || name == "BRPOP" || name == "BLMOVE" || name == "BRPOPLPUSH" || name == "BZPOPMIN" ||
        name == "BZPOPMAX")
        return lastSeconds();
    if (name == "WAIT") {
        if (args.size() < 3) return std::nullopt;
        bool ok = false;
        const qint64 ms = args.last().toLongLong(&ok);
        if (!ok || ms < 0) return std::nullopt;
        return ms == 0 ? -1 : ms;
    }
    if (name == "XREAD" || name == "XREADGROUP") {
        for (qsizetype i = 1; i + 1 < args.size(); ++i) {
            if (args.at(i).toUpper() == "STREAMS") break;
            if (args.at(i).toUpper() == "BLOCK") {
                bool ok = false;
                const qint64 ms = args.at(i + 1).toLongLong(&ok);
                if (!ok || ms < 0) return std::nullopt;
                return ms == 0 ? -1 : ms;
            }
        }
    }
    return std::nullopt;
}

} // namespace RedisReplies

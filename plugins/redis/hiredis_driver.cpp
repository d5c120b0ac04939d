#include "hiredis_driver.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <hiredis/async.h>
#include <hiredis/hiredis.h>

#include "core/utils/app_exception.h"

namespace {

class HiredisConnection : public RedisConnection {
public:
    explicit HiredisConnection(redisContext *c) : m_c(c) {}
    ~HiredisConnection() override { redisFree(m_c); }

    QString command(const QList<QByteArray> &args) override {
        QList<const char *> argv;
        QList<size_t> lengths;
        for (const QByteArray &a : args) {
            argv << a.constData();
            lengths << size_t(a.size());
        }
        auto *reply = static_cast<redisReply *>(redisCommandArgv(m_c, int(argv.size()), argv.data(), lengths.data()));
        if (!reply) throw AppException(QString::fromUtf8(m_c->errstr));
        auto freeReply = qScopeGuard([reply] { freeReplyObject(reply); });
        const QString text = QString::fromUtf8(reply->str ? QByteArray(reply->str, qsizetype(reply->len)) : QByteArray());
        if (reply->type == REDIS_REPLY_ERROR) throw AppException(text);
        return text;
    }

private:
    redisContext *m_c;
};

// What the callbacks of one asynchronous context share with its link. `dead` once the link is
// destroyed: hiredis still runs the pending callbacks while it frees the context, and they
// must reach nobody.
struct LinkState {
    redisAsyncContext *ac = nullptr;
    RedisLink::Events events;
    bool dead = false;
};

// The event hooks of hiredis on QSocketNotifier. Debian's hiredis/adapters/qt.h connects
// Qt 5's activated(int), which Qt 6 no longer has, so the five hooks are written here.
// The notifiers are switched off rather than deleted while hiredis runs inside one of them;
// the adapter and its notifiers are deleted on a later turn of the event loop, once hiredis
// has finished freeing the context (its disconnect callback comes after the clean-up hook).
struct NotifierAdapter {
    std::shared_ptr<LinkState> state;
    redisAsyncContext *ac = nullptr;
    QSocketNotifier *read = nullptr;
    QSocketNotifier *write = nullptr;

    QSocketNotifier *notifier(QSocketNotifier::Type type) {
        QSocketNotifier *&n = type == QSocketNotifier::Read ? read : write;
        if (!n) {
            n = new QSocketNotifier(ac->c.fd, type);
            redisAsyncContext *context = ac;
            QObject::connect(n, &QSocketNotifier::activated, n, [context, type] {
                if (type == QSocketNotifier::Read)
                    redisAsyncHandleRead(context);
                else
                    redisAsyncHandleWrite(context);
            });
        }
        return n;
    }
    static NotifierAdapter *of(void *p) { return static_cast<NotifierAdapter *>(p); }
    static void addRead(void *p) { of(p)->notifier(QSocketNotifier::Read)->setEnabled(true); }
    static void delRead(void *p) {
        if (of(p)->read) of(p)->read->setEnabled(false);
    }
    static void addWrite(void *p) { of(p)->notifier(QSocketNotifier::Write)->setEnabled(true); }
    static void delWrite(void *p) {
        if (of(p)->write) of(p)->write->setEnabled(false);
    }
    static void cleanup(void *p) {
        NotifierAdapter *a = of(p);
        for (QSocketNotifier *n : {a->read, a->write}) {
            if (!n) continue;
            n->setEnabled(false);
            n->deleteLater();
        }
        a->read = a->write = nullptr;
        a->ac = nullptr;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [a] { delete a; }, Qt::QueuedConnection);
    }
};

LinkState *stateOf(const redisAsyncContext *ac) { return static_cast<LinkState *>(ac->data); }

// The inner context's error: hiredis copies it to the asynchronous context only after the
// connect callback has run.
QString failureOf(const redisAsyncContext *ac) {
    if (ac->c.err && ac->c.errstr[0]) return QString::fromUtf8(ac->c.errstr);
    return QStringLiteral("Server closed the connection");
}

void onConnect(const redisAsyncContext *ac, int status) {
    LinkState *s = stateOf(ac);
    const QString failure = status == REDIS_OK ? QString() : failureOf(ac);
    if (status != REDIS_OK) s->ac = nullptr; // hiredis frees the context after this call
    if (!s->dead && s->events.connected) s->events.connected(failure);
}

void onDisconnect(const redisAsyncContext *ac, int status) {
    LinkState *s = stateOf(ac);
    s->ac = nullptr;
    if (!s->dead && s->events.ended) s->events.ended(status == REDIS_OK ? QString() : failureOf(ac));
}

struct PendingReply {
    std::shared_ptr<LinkState> state;
    RedisLink::ReplyFn done;
};

void onReply(redisAsyncContext *ac, void *reply, void *privdata) {
    std::unique_ptr<PendingReply> pending(static_cast<PendingReply *>(privdata));
    if (pending->state->dead || !pending->done) return;
    if (!reply)
        pending->done(RedisValue::nil(), failureOf(ac));
    else
        pending->done(RedisReplies::read(reply), QString());
}

class HiredisLink : public RedisLink {
public:
    explicit HiredisLink(std::shared_ptr<LinkState> state) : m_state(std::move(state)) {}
    ~HiredisLink() override {
        m_state->dead = true;
        if (redisAsyncContext *ac = m_state->ac) {
            m_state->ac = nullptr;
            redisAsyncFree(ac);
        }
    }

    void send(const QList<QByteArray> &args, ReplyFn done) override {
        if (!m_state->ac) {
            if (done) done(RedisValue::nil(), QStringLiteral("Server closed the connection"));
            return;
        }
        QList<const char *> argv;
        QList<size_t> lengths;
        for (const QByteArray &a : args) {
            argv << a.constData();
            lengths << size_t(a.size());
        }
        auto *pending = new PendingReply{m_state, std::move(done)};
        if (redisAsyncCommandArgv(m_state->ac, onReply, pending, int(argv.size()), argv.data(), lengths.data()) !=
            REDIS_OK) {
            std::unique_ptr<PendingReply> failed(pending);
            if (failed->done) failed->done(RedisValue::nil(), failureOf(m_state->ac));
        }
    }

    void close() override {
        if (m_state->ac) redisAsyncDisconnect(m_state->ac);
    }

private:
    std::shared_ptr<LinkState> m_state;
};

} // namespace

std::unique_ptr<RedisConnection> HiredisDriver::connect(const QString &host, int port, int timeoutMs) {
    const QByteArray h = host.toUtf8();
    const timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    redisContext *c = redisConnectWithTimeout(h.constData(), port, tv);
    if (!c) throw AppException(QStringLiteral("Klien Redis tidak bisa dibuat"));
    auto connection = std::make_unique<HiredisConnection>(c);
    if (c->err) throw AppException(QString::fromUtf8(c->errstr));
    redisSetTimeout(c, tv);
    return connection;
}

std::unique_ptr<RedisLink> HiredisDriver::open(const QString &host, int port, RedisLink::Events events) {
    const QByteArray h = host.toUtf8();
    redisAsyncContext *ac = redisAsyncConnect(h.constData(), port);
    if (!ac) throw AppException(QStringLiteral("Klien Redis tidak bisa dibuat"));
    if (ac->err) {
        const QString failure = QString::fromUtf8(ac->errstr);
        redisAsyncFree(ac);
        throw AppException(failure);
    }
    // Replies become RedisValue trees of our own reader functions.
    ac->c.reader->fn = const_cast<redisReplyObjectFunctions *>(RedisReplies::readerFunctions());
    auto state = std::make_shared<LinkState>();
    state->ac = ac;
    state->events = std::move(events);
    ac->data = state.get();
    auto *adapter = new NotifierAdapter{state, ac};
    ac->ev.data = adapter;
    ac->ev.addRead = NotifierAdapter::addRead;
    ac->ev.delRead = NotifierAdapter::delRead;
    ac->ev.addWrite = NotifierAdapter::addWrite;
    ac->ev.delWrite = NotifierAdapter::delWrite;
    ac->ev.cleanup = NotifierAdapter::cleanup;
    redisAsyncSetConnectCallback(ac, onConnect);
    redisAsyncSetDisconnectCallback(ac, onDisconnect);
    return std::make_unique<HiredisLink>(state);
}

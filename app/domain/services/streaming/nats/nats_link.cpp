#include "domain/services/streaming/nats/nats_link.h"

#include <QMap>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QPromise>
#include <QtConcurrent>
#include <nats/nats.h>

#include "core/utils/app_exception.h"

namespace {

QString natsLinkError(natsStatus s) {
    const char *last = nats_GetLastError(nullptr);
    if (last && *last) return QString::fromUtf8(last);
    return QString::fromUtf8(natsStatus_GetText(s));
}

} // namespace

struct NatsSubClosure;

struct NatsLink::Shared {
    QMutex mutex;
    NatsLink *owner = nullptr; // null once the link goes
    natsConnection *conn = nullptr;
    bool closing = false;
    QMap<int, natsSubscription *> subs;
    int nextId = 1;

    void postToOwner(std::function<void(NatsLink *)> call) {
        QMutexLocker lock(&mutex);
        if (!owner) return;
        NatsLink *o = owner;
        QMetaObject::invokeMethod(o, [o, call = std::move(call)] { call(o); }, Qt::QueuedConnection);
    }
};

struct NatsSubClosure {
    std::shared_ptr<NatsLink::Shared> shared;
    int id;
};

namespace {

void natsLinkOnMessage(natsConnection *, natsSubscription *, natsMsg *msg, void *closure) {
    auto *c = static_cast<NatsSubClosure *>(closure);
    const QString subject = QString::fromUtf8(natsMsg_GetSubject(msg));
    const QByteArray data(natsMsg_GetData(msg), natsMsg_GetDataLength(msg));
    natsMsg_Destroy(msg);
    const int id = c->id;
    c->shared->postToOwner([id, subject, data](NatsLink *o) { emit o->message(id, subject, data); });
}

// The connection's callbacks hold the shared state through a holder of their own: libnats may
// call them on its threads after the connection is destroyed, when the link may be gone.
using NatsLinkHolder = std::shared_ptr<NatsLink::Shared>;

void natsLinkEnded(natsConnection *nc, NatsLink::Shared *shared) {
    const char *text = nullptr;
    natsConnection_GetLastError(nc, &text);
    const QString reason = text && *text ? QString::fromUtf8(text) : QStringLiteral("Connection Closed");
    {
        QMutexLocker lock(&shared->mutex);
        if (shared->closing) return;
        shared->closing = true;
    }
    shared->postToOwner([reason](NatsLink *o) { emit o->ended(reason); });
}

void natsLinkOnDisconnected(natsConnection *nc, void *closure) { natsLinkEnded(nc, static_cast<NatsLinkHolder *>(closure)->get()); }

// The last callback of a connection: the holder goes with it.
void natsLinkOnClosed(natsConnection *nc, void *closure) {
    auto *holder = static_cast<NatsLinkHolder *>(closure);
    natsLinkEnded(nc, holder->get());
    delete holder;
}

// After a subscription's last message callback has returned.
void natsLinkOnSubDone(void *closure) { delete static_cast<NatsSubClosure *>(closure); }

} // namespace

NatsLink::NatsLink(QObject *parent) : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
    m_worker.setMaxThreadCount(1);
}

NatsLink::~NatsLink() {
    {
        QMutexLocker lock(&m_shared->mutex);
        m_shared->owner = nullptr;
    }
    (void)close();
    m_worker.waitForDone(20000);
}

QFuture<void> NatsLink::connect(const QString &host, int port, std::optional<Options> options, int timeoutMs) {
    const QString bracketed = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    const QByteArray url = (QStringLiteral("nats://") + bracketed + QLatin1Char(':') + QString::number(port)).toUtf8();
    std::shared_ptr<Shared> shared = m_shared;
    return QtConcurrent::run(&m_worker, [shared, url, options, timeoutMs] {
        natsOptions *opts = nullptr;
        natsStatus s = natsOptions_Create(&opts);
        if (s == NATS_OK) s = natsOptions_SetURL(opts, url.constData());
        if (s == NATS_OK) s = natsOptions_SetTimeout(opts, timeoutMs);
        if (s == NATS_OK) s = natsOptions_SetAllowReconnect(opts, false);
        if (s == NATS_OK) s = natsOptions_SetVerbose(opts, false);
        if (s == NATS_OK && options) {
            const QByteArray user = options->user.value_or(QString()).toUtf8();
            const QByteArray pass = options->password.value_or(QString()).toUtf8();
            if (options->user || options->password)
                s = natsOptions_SetUserInfo(opts, options->user ? user.constData() : nullptr,
                                            options->password ? pass.constData() : nullptr);
            if (s == NATS_OK && options->token) s = natsOptions_SetToken(opts, options->token->toUtf8().constData());
        }
        auto *holder = new NatsLinkHolder(shared);
        if (s == NATS_OK) s = natsOptions_SetClosedCB(opts, natsLinkOnClosed, holder);
        // Without reconnects a lost connection is over: its disconnect is its end.
        if (s == NATS_OK) s = natsOptions_SetDisconnectedCB(opts, natsLinkOnDisconnected, holder);
        {
            QMutexLocker lock(&shared->mutex);
            shared->closing = false;
        }
        natsConnection *nc = nullptr;
        if (s == NATS_OK) s = natsConnection_Connect(&nc, opts);
        const QString failure = s == NATS_OK ? QString() : natsLinkError(s);
        natsOptions_Destroy(opts);
        if (s != NATS_OK) {
            delete holder; // no connection, so no callback will come
            throw AppException(failure);
        }
        QMutexLocker lock(&shared->mutex);
        shared->conn = nc;
    });
}

bool NatsLink::isConnected() const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->conn && !m_shared->closing;
}

int NatsLink::subscribe(const QString &subject) {
    QMutexLocker lock(&m_shared->mutex);
    if (!m_shared->conn) throw AppException(QString::fromUtf8(natsStatus_GetText(NATS_CONNECTION_CLOSED)));
    const int id = m_shared->nextId++;
    auto *closure = new NatsSubClosure{m_shared, id};
    natsSubscription *sub = nullptr;
    const natsStatus s = natsConnection_Subscribe(&sub, m_shared->conn, subject.toUtf8().constData(), natsLinkOnMessage, closure);
    if (s != NATS_OK) {
        delete closure;
        throw AppException(natsLinkError(s));
    }
    // The closure lives until the subscription's last callback is over, whoever ends it.
    natsSubscription_SetOnCompleteCB(sub, natsLinkOnSubDone, closure);
    m_shared->subs.insert(id, sub);
    return id;
}

bool NatsLink::knows(int id) const {
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->subs.contains(id);
}

void NatsLink::unsubscribe(int id) {
    QMutexLocker lock(&m_shared->mutex);
    natsSubscription *sub = m_shared->subs.take(id);
    if (!sub) return;
    natsSubscription_Unsubscribe(sub);
    natsSubscription_Destroy(sub);
}

void NatsLink::publish(const QString &subject, const QByteArray &data) {
    QMutexLocker lock(&m_shared->mutex);
    if (!m_shared->conn) throw AppException(QString::fromUtf8(natsStatus_GetText(NATS_CONNECTION_CLOSED)));
    const natsStatus s = natsConnection_Publish(m_shared->conn, subject.toUtf8().constData(), data.constData(), int(data.size()));
    if (s != NATS_OK) throw AppException(natsLinkError(s));
}

QFuture<void> NatsLink::close() {
    std::shared_ptr<Shared> shared = m_shared;
    natsConnection *nc = nullptr;
    QMap<int, natsSubscription *> subs;
    {
        QMutexLocker lock(&shared->mutex);
        shared->closing = true;
        nc = std::exchange(shared->conn, nullptr);
        subs.swap(shared->subs);
    }
    return QtConcurrent::run(&m_worker, [nc, subs] {
        for (natsSubscription *sub : subs) natsSubscription_Destroy(sub);
        if (nc) {
            natsConnection_Close(nc);
            natsConnection_Destroy(nc);
        }
    });
}

#include "domain/services/db/session_pool.h"

#include <QTimer>

#include "core/utils/async.h"
#include "domain/services/db/session_factory.h"

namespace {

// Qt timers owned by one helper object on the pool's thread.
class QtPoolTimers final : public PoolTimerSource {
public:
    Handle schedule(std::chrono::milliseconds delay, std::function<void()> fire) override {
        const Handle handle = ++m_next;
        auto *timer = new QTimer(&m_owner);
        timer->setSingleShot(true);
        m_timers.insert(handle, timer);
        QObject::connect(timer, &QTimer::timeout, &m_owner, [this, handle, fire = std::move(fire)] {
            QTimer *t = m_timers.take(handle);
            if (!t) return;
            t->deleteLater();
            fire();
        });
        timer->start(delay);
        return handle;
    }
    void cancel(Handle handle) override {
        if (QTimer *t = m_timers.take(handle)) {
            t->stop();
            t->deleteLater();
        }
    }

private:
    QObject m_owner;
    QHash<Handle, QTimer *> m_timers;
    Handle m_next = 0;
};

// The 15 connection fields in fingerprint order; none stays distinct from any text.
QList<std::optional<QString>> connectionFields(const ConnectionProfile &p) {
    const auto flag = [](bool b) { return std::optional<QString>(b ? QStringLiteral("true") : QStringLiteral("false")); };
    const auto num = [](int n) { return std::optional<QString>(QString::number(n)); };
    return {p.engine,      p.host,          num(p.port),       p.username,     p.password,
            p.dbName,      flag(p.useSsh),  p.sshHost,         num(p.sshPort), p.sshUsername,
            p.sshPassword, p.sshPrivateKey, flag(p.useSshKey), p.restBaseUrl,  p.restAuthToken};
}

} // namespace

template <typename T> void SessionPool::whenFinished(const QFuture<T> &future, std::function<void(const QFuture<T> &)> done) {
    // The callback sees every ending of the future, runs on the pool's thread, never after the
    // pool is gone, and on a later turn of the event loop even for a future that has already
    // finished.
    auto attach = [this, future, done = std::move(done)] { async::ended(future).then(this, [future, done] { done(future); }); };
    if (future.isFinished())
        QMetaObject::invokeMethod(this, std::move(attach), Qt::QueuedConnection);
    else
        attach();
}

SessionPool &SessionPool::instance() {
    // Never destroyed: sessions are closed by disposeAll at window close, not by static teardown.
    static SessionPool *pool = new SessionPool;
    return *pool;
}

SessionPool::SessionPool(SessionMaker maker, std::shared_ptr<PoolTimerSource> timers, QObject *parent)
    : QObject(parent), m_maker(std::move(maker)), m_timers(std::move(timers)) {
    if (!m_maker) m_maker = [](const QString &engine) -> std::shared_ptr<BaseSession> { return SessionFactory::create(engine); };
    if (!m_timers) m_timers = std::make_shared<QtPoolTimers>();
}

SessionPool::~SessionPool() {
    for (auto &[generation, entry] : m_entries) cancelIdleTimer(entry);
    const auto closed = std::make_exception_ptr(AppException(QStringLiteral("Session pool closed")));
    for (auto &pending : m_pending)
        for (auto &waiter : pending.waiters) {
            waiter.promise->setException(closed);
            waiter.promise->finish();
        }
}

QString SessionPool::fingerprint(const ConnectionProfile &profile) {
    QStringList parts;
    for (const auto &field : connectionFields(profile)) parts << field.value_or(QStringLiteral("null"));
    return parts.join(QLatin1Char('|'));
}

// Compared field by field, so that a "|" inside a value or a text "null" cannot make two
// different logins look equal.
SessionPool::FingerprintKey SessionPool::fingerprintKey(const ConnectionProfile &profile) {
    FingerprintKey key;
    for (const auto &field : connectionFields(profile)) key << (field ? QLatin1Char('v') + *field : QStringLiteral("n"));
    return key;
}

QFuture<SessionLease> SessionPool::acquire(const ConnectionProfile &profile) {
    auto promise = std::make_shared<QPromise<SessionLease>>();
    promise->start();
    QFuture<SessionLease> result = promise->future();
    tryAcquire(profile, promise);
    return result;
}

void SessionPool::tryAcquire(const ConnectionProfile &profile, const LeasePromise &promise) {
    const FingerprintKey key = fingerprintKey(profile);
    if (auto cur = m_current.constFind(profile.id); cur != m_current.cend()) {
        const quint64 generation = *cur;
        if (m_entries.at(generation).key == key) {
            grant(generation, promise);
            return;
        }
        retire(generation);
    }
    if (auto pending = m_pending.find(profile.id); pending != m_pending.end()) {
        pending->waiters.append(Waiter{profile, promise});
        return;
    }
    startConnect(profile, key, promise);
}

void SessionPool::startConnect(const ConnectionProfile &profile, const FingerprintKey &key, const LeasePromise &promise) {
    std::shared_ptr<BaseSession> session;
    QFuture<void> connecting;
    try {
        session = m_maker(profile.engine);
        if (!session) throw UnsupportedOperation(QStringLiteral("No session for engine ") + profile.engine);
        connecting = session->connect(profile);
    } catch (...) {
        const auto error = std::current_exception();
        if (session) disposeQuietly(session);
        promise->setException(error);
        promise->finish();
        return;
    }
    const quint64 token = ++m_nextToken;
    m_pending.insert(profile.id, Pending{token, session, key, {Waiter{profile, promise}}});
    whenFinished<void>(connecting,
                       [this, id = profile.id, token](const QFuture<void> &done) { connectFinished(id, token, done); });
}

void SessionPool::connectFinished(const QString &profileId, quint64 token, const QFuture<void> &done) {
    auto it = m_pending.find(profileId);
    if (it == m_pending.end() || it->token != token) return;
    Pending pending = std::move(*it);
    m_pending.erase(it);

    std::exception_ptr error;
    try {
        QFuture<void>(done).waitForFinished();
        if (done.isCanceled()) throw AppException(QStringLiteral("Koneksi dibatalkan"));
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // Whatever the session opened before failing is closed here.
        disposeQuietly(pending.session);
        for (const auto &waiter : std::as_const(pending.waiters)) {
            waiter.promise->setException(error);
            waiter.promise->finish();
        }
        return;
    }

    if (auto old = m_current.constFind(profileId); old != m_current.cend()) retire(*old);
    const quint64 generation = ++m_nextGeneration;
    m_entries.emplace(generation, Entry{profileId, pending.session, pending.key, {}, std::nullopt, false});
    m_current.insert(profileId, generation);

    // Waiters that asked with other connection fields get a session of their own.
    QList<Waiter> others;
    for (const auto &waiter : std::as_const(pending.waiters)) {
        if (fingerprintKey(waiter.profile) == pending.key)
            grant(generation, waiter.promise);
        else
            others << waiter;
    }
    if (auto entry = m_entries.find(generation); entry != m_entries.end() && entry->second.holders.isEmpty())
        startIdleTimer(generation);
    for (const auto &waiter : std::as_const(others)) tryAcquire(waiter.profile, waiter.promise);
}

void SessionPool::grant(quint64 generation, const LeasePromise &promise) {
    Entry &entry = m_entries.at(generation);
    if (promise->isCanceled()) { // the caller gave up waiting; it holds nothing
        promise->finish();
        return;
    }
    const quint64 leaseId = ++m_nextLease;
    entry.holders.insert(leaseId);
    cancelIdleTimer(entry);
    promise->addResult(SessionLease(entry.profileId, generation, leaseId, entry.session));
    promise->finish();
}

std::optional<SessionLease> SessionPool::share(const QString &profileId, const std::shared_ptr<BaseSession> &session) {
    if (!session) return std::nullopt;
    for (auto &[generation, entry] : m_entries) {
        if (entry.profileId != profileId || entry.session != session) continue;
        const quint64 leaseId = ++m_nextLease;
        entry.holders.insert(leaseId);
        cancelIdleTimer(entry);
        return SessionLease(entry.profileId, generation, leaseId, entry.session);
    }
    return std::nullopt;
}

void SessionPool::release(const SessionLease &lease) {
    if (lease.isNull()) return;
    const quint64 generation = lease.m_generation;
    auto it = m_entries.find(generation);
    if (it == m_entries.end()) return;
    Entry &entry = it->second;
    entry.holders.remove(lease.m_id);
    if (!entry.holders.isEmpty()) return;
    if (entry.retired) {
        closeEntry(generation);
        return;
    }
    startIdleTimer(generation);
}

void SessionPool::startIdleTimer(quint64 generation) {
    Entry &entry = m_entries.at(generation);
    cancelIdleTimer(entry);
    entry.idleTimer = m_timers->schedule(idleTimeout, [this, generation] {
        auto it = m_entries.find(generation);
        if (it == m_entries.end()) return;
        it->second.idleTimer.reset();
        closeEntry(generation);
    });
}

void SessionPool::cancelIdleTimer(Entry &entry) {
    if (!entry.idleTimer) return;
    m_timers->cancel(*entry.idleTimer);
    entry.idleTimer.reset();
}

void SessionPool::retire(quint64 generation) {
    Entry &entry = m_entries.at(generation);
    const QString profileId = entry.profileId;
    if (m_current.value(profileId) == generation) m_current.remove(profileId);
    entry.retired = true;
    cancelIdleTimer(entry);
    emit sessionReplaced(profileId);
    // A slot may have released leases meanwhile; look the entry up again.
    auto it = m_entries.find(generation);
    if (it != m_entries.end() && it->second.holders.isEmpty()) closeEntry(generation);
}

QFuture<void> SessionPool::closeEntry(quint64 generation) {
    auto it = m_entries.find(generation);
    if (it == m_entries.end()) return async::ready();
    Entry entry = std::move(it->second);
    m_entries.erase(it);
    if (m_current.value(entry.profileId) == generation) m_current.remove(entry.profileId);
    cancelIdleTimer(entry);
    QFuture<void> disposed = disposeQuietly(std::move(entry.session));
    emit sessionClosed(entry.profileId);
    return disposed;
}

QFuture<void> SessionPool::disposeQuietly(std::shared_ptr<BaseSession> session) {
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    QFuture<void> disposing;
    try {
        disposing = session->dispose();
    } catch (...) {
        done->finish();
        return result;
    }
    if (disposing.isFinished()) {
        done->finish();
        return result;
    }
    // The session stays alive until its dispose is over and is let go on this thread.
    whenFinished<void>(disposing, [done, session](const QFuture<void> &) { done->finish(); });
    return result;
}

QFuture<void> SessionPool::evict(const QString &profileId) {
    auto generations = std::make_shared<QList<quint64>>();
    for (const auto &[generation, entry] : m_entries)
        if (entry.profileId == profileId) generations->append(generation);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    closeInOrder(generations, 0, done);
    return result;
}

QFuture<void> SessionPool::disposeAll() {
    auto generations = std::make_shared<QList<quint64>>();
    for (const auto &[generation, entry] : m_entries) generations->append(generation);
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    QFuture<void> result = done->future();
    closeInOrder(generations, 0, done);
    return result;
}

void SessionPool::closeInOrder(std::shared_ptr<QList<quint64>> generations, qsizetype next,
                               std::shared_ptr<QPromise<void>> done) {
    while (next < generations->size()) {
        QFuture<void> closing = closeEntry(generations->at(next++));
        if (!closing.isFinished()) {
            whenFinished<void>(closing,
                               [this, generations, next, done](const QFuture<void> &) { closeInOrder(generations, next, done); });
            return;
        }
    }
    done->finish();
}

bool SessionPool::isCurrent(const SessionLease &lease) const {
    if (lease.isNull()) return false;
    auto cur = m_current.constFind(lease.profileId());
    return cur != m_current.cend() && *cur == lease.generation();
}

std::optional<int> SessionPool::holderCount(const QString &profileId) const {
    auto cur = m_current.constFind(profileId);
    if (cur == m_current.cend()) return std::nullopt;
    return int(m_entries.at(*cur).holders.size());
}

bool SessionPool::isConnecting(const QString &profileId) const { return m_pending.contains(profileId); }

bool SessionPool::holds(const BaseSession *session) const {
    for (const auto &[generation, entry] : m_entries)
        if (entry.session.get() == session) return true;
    return false;
}

int SessionPool::openSessionCount() const { return int(m_entries.size()); }

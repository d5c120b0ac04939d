#pragma once
// Shares one connected session per saved connection among all tools that work on it.
//
// Every acquire hands out a lease; the holder gives exactly that lease back to release, so a
// holder can never count against a session it did not get. When an acquire brings changed
// connection fields for a profile, the pooled session is replaced: new acquires get a fresh
// session, and the old one is retired - it stays open for the holders that still have it and
// is disposed when the last of them releases it (sessionReplaced tells them; isCurrent asks).
// evict and disposeAll close at once, holders or not: the user asked to disconnect.
//
// The pool lives on the UI thread; all of its operations must be called from there.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/db/base_session.h"

// One-shot timers, replaceable so that tests can drive time by hand.
class PoolTimerSource {
public:
    using Handle = quint64;
    virtual ~PoolTimerSource() = default;
    // Calls fire once after delay on the caller's thread, unless cancelled first.
    virtual Handle schedule(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel(Handle handle) = 0;
};

// The holder's ticket for one acquire. Copies refer to the same acquire; releasing any of
// them gives it back once.
class SessionLease {
public:
    SessionLease() = default;

    bool isNull() const { return !m_session; }
    const std::shared_ptr<BaseSession> &session() const { return m_session; }
    BaseSession *operator->() const { return m_session.get(); }
    BaseSession &operator*() const { return *m_session; }
    const QString &profileId() const { return m_profileId; }
    // Which pooled connection of the profile this lease belongs to.
    quint64 generation() const { return m_generation; }

private:
    friend class SessionPool;
    SessionLease(QString profileId, quint64 generation, quint64 id, std::shared_ptr<BaseSession> session)
        : m_profileId(std::move(profileId)), m_generation(generation), m_id(id), m_session(std::move(session)) {}

    QString m_profileId;
    quint64 m_generation = 0;
    quint64 m_id = 0;
    std::shared_ptr<BaseSession> m_session;
};

class SessionPool : public QObject {
    Q_OBJECT
public:
    using SessionMaker = std::function<std::shared_ptr<BaseSession>(const QString &engine)>;

    static constexpr std::chrono::seconds idleTimeout{180};

    // The application's pool, made at first use.
    static SessionPool &instance();

    // maker defaults to SessionFactory::create, timers to Qt timers.
    explicit SessionPool(SessionMaker maker = {}, std::shared_ptr<PoolTimerSource> timers = {}, QObject *parent = nullptr);
    ~SessionPool() override;

    // A connected session for the profile, shared with every holder of the same profile id
    // and the same connection fields. Fails with the connect error; every caller that waited
    // for the same connect gets that error, and the next acquire tries again.
    QFuture<SessionLease> acquire(const ConnectionProfile &profile);
    // A lease on a session the pool already holds for the profile (current or replaced), for a
    // holder that was handed the session itself rather than acquiring it; none when the pool
    // does not hold that session. Never connects.
    std::optional<SessionLease> share(const QString &profileId, const std::shared_ptr<BaseSession> &session);
    // Gives back one acquire. Releasing the last lease of the current session starts its
    // idle time; of a replaced session, disposes it. A lease already given back, or of a
    // session already closed, changes no count.
    void release(const SessionLease &lease);
    // Closes the profile's sessions (current and replaced) at once and waits for their
    // dispose; errors of dispose are ignored. A connect under way is not affected.
    QFuture<void> evict(const QString &profileId);
    // Closes every session, oldest first, one after another.
    QFuture<void> disposeAll();

    // False once the lease's session was replaced or closed.
    bool isCurrent(const SessionLease &lease) const;

    // The 15 connection fields joined by "|" (none as "null"). Holds credentials: keep it in
    // memory only, never write or log it.
    static QString fingerprint(const ConnectionProfile &profile);

    // State, for status lines and tests.
    std::optional<int> holderCount(const QString &profileId) const; // current session; none when absent
    bool isConnecting(const QString &profileId) const;
    // The session is one of the pool's open sessions (current or replaced).
    bool holds(const BaseSession *session) const;
    int openSessionCount() const; // current and replaced sessions

signals:
    // The profile's session was replaced because its connection fields changed; holders of
    // older leases should acquire again when they want the new settings.
    void sessionReplaced(const QString &profileId);
    // A session of the profile was closed (idle time, evict, disposeAll, last holder of a
    // replaced session).
    void sessionClosed(const QString &profileId);

private:
    using FingerprintKey = QStringList;
    using LeasePromise = std::shared_ptr<QPromise<SessionLease>>;

    struct Entry {
        QString profileId;
        std::shared_ptr<BaseSession> session;
        FingerprintKey key;
        QSet<quint64> holders;
        std::optional<PoolTimerSource::Handle> idleTimer;
        bool retired = false;
    };
    struct Waiter {
        ConnectionProfile profile;
        LeasePromise promise;
    };
    struct Pending {
        quint64 token = 0;
        std::shared_ptr<BaseSession> session;
        FingerprintKey key;
        QList<Waiter> waiters;
    };

    static FingerprintKey fingerprintKey(const ConnectionProfile &profile);
    void tryAcquire(const ConnectionProfile &profile, const LeasePromise &promise);
    void startConnect(const ConnectionProfile &profile, const FingerprintKey &key, const LeasePromise &promise);
    void connectFinished(const QString &profileId, quint64 token, const QFuture<void> &done);
    void grant(quint64 generation, const LeasePromise &promise);
    void startIdleTimer(quint64 generation);
    void cancelIdleTimer(Entry &entry);
    void retire(quint64 generation);
    QFuture<void> closeEntry(quint64 generation);
    QFuture<void> disposeQuietly(std::shared_ptr<BaseSession> session);
    void closeInOrder(std::shared_ptr<QList<quint64>> generations, qsizetype next, std::shared_ptr<QPromise<void>> done);
    template <typename T> void whenFinished(const QFuture<T> &future, std::function<void(const QFuture<T> &)> done);

    SessionMaker m_maker;
    std::shared_ptr<PoolTimerSource> m_timers;
    std::map<quint64, Entry> m_entries; // by generation, i.e. in the order they were made
    QHash<QString, quint64> m_current;  // profile id -> generation of its current entry
    QHash<QString, Pending> m_pending;  // profile id -> connect under way
    quint64 m_nextGeneration = 0;
    quint64 m_nextLease = 0;
    quint64 m_nextToken = 0;
};

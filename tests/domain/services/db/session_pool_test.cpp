#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>

#include "core/utils/async.h"
#include "domain/services/db/session_pool.h"
#include "support/manual_pool_timers.h"
#include "support/stub_session.h"

namespace session_pool_test {

namespace {

constexpr int kWaitMs = 3000;

// A session whose connect and dispose finish when the test says so.
class FakeSession : public StubSession {
public:
    FakeSession(int serial, bool holdConnect, QStringList *disposeLog)
        : serial(serial), m_holdConnect(holdConnect), m_disposeLog(disposeLog) {
        m_connectGate.start();
        m_disposeGate.start();
    }

    QFuture<void> connect(const ConnectionProfile &profile) override {
        ++connects;
        password = profile.password;
        if (!m_holdConnect) return async::ready();
        return m_connectGate.future();
    }
    void finishConnect() { m_connectGate.finish(); }
    void failConnect(const QString &message) {
        m_connectGate.setException(AppException(message));
        m_connectGate.finish();
    }

    QFuture<void> dispose() override {
        ++disposes;
        if (m_disposeLog) m_disposeLog->append(password + QString::number(serial));
        if (holdDispose) return m_disposeGate.future();
        if (failDispose) return async::failed(QStringLiteral("dispose broke"));
        return async::ready();
    }
    void finishDispose() { m_disposeGate.finish(); }

    const int serial;
    QString password;
    bool holdDispose = false;

private:
    bool m_holdConnect;
    QStringList *m_disposeLog;
    QPromise<void> m_connectGate;
    QPromise<void> m_disposeGate;
};

using ManualTimers = testenv::ManualPoolTimers;

using namespace std::chrono_literals;

ConnectionProfile makeProfile(const QString &id = QStringLiteral("p1")) {
    return ConnectionProfile(id, QStringLiteral("Orders"), QStringLiteral("MySQL"), QStringLiteral("db.local"), 3306,
                             QStringLiteral("root"), QStringLiteral("secret"));
}

class SessionPoolTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeSession> session(int i) const { return made.at(size_t(i)); }

    SessionLease acquire(const ConnectionProfile &profile) {
        QFuture<SessionLease> f = pool->acquire(profile);
        if (!async::waitFor(f, kWaitMs)) {
            ADD_FAILURE() << "acquire did not finish";
            return {};
        }
        return f.result();
    }
    // Lets the pool see finished connects and disposes.
    static void settle() { QCoreApplication::processEvents(); }

    bool holdConnect = false;
    QStringList disposeLog;
    std::vector<std::shared_ptr<FakeSession>> made;
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<SessionPool> pool = std::make_unique<SessionPool>(
        [this](const QString &) {
            auto s = std::make_shared<FakeSession>(int(made.size()), holdConnect, &disposeLog);
            made.push_back(s);
            return s;
        },
        timers);
};

TEST_F(SessionPoolTest, HoldersShareOneSessionAndEachReleaseCountsOnce) {
    const SessionLease a = acquire(makeProfile());
    const SessionLease b = acquire(makeProfile());
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(a.session(), b.session());
    EXPECT_EQ(session(0)->connects, 1);
    EXPECT_EQ(pool->holderCount("p1"), 2);

    // A holder that releases twice must not take the other holder's share.
    pool->release(a);
    pool->release(a);
    EXPECT_EQ(pool->holderCount("p1"), 1);
    EXPECT_EQ(timers->running(), 0u);

    pool->release(b);
    EXPECT_EQ(pool->holderCount("p1"), 0);
    EXPECT_EQ(timers->running(), 1u);
    EXPECT_EQ(session(0)->disposes, 0);
}

TEST_F(SessionPoolTest, IdleSessionClosesAfter180SecondsUnlessAcquiredAgain) {
    SessionLease a = acquire(makeProfile());
    pool->release(a);
    timers->advance(179s);
    EXPECT_EQ(session(0)->disposes, 0);

    // Coming back within the idle time reuses the session and stops the clock.
    SessionLease again = acquire(makeProfile());
    EXPECT_EQ(again.session(), a.session());
    EXPECT_EQ(session(0)->connects, 1);
    EXPECT_EQ(timers->running(), 0u);
    timers->advance(1h);
    EXPECT_EQ(session(0)->disposes, 0);

    // A second release of the same lease restarts the idle time.
    pool->release(again);
    timers->advance(100s);
    pool->release(again);
    timers->advance(100s);
    EXPECT_EQ(session(0)->disposes, 0);
    timers->advance(80s);
    settle();
    EXPECT_EQ(session(0)->disposes, 1);
    EXPECT_EQ(pool->openSessionCount(), 0);
    EXPECT_FALSE(pool->holderCount("p1").has_value());

    // The next acquire connects afresh; the closed session's lease no longer counts.
    const SessionLease fresh = acquire(makeProfile());
    EXPECT_EQ(made.size(), 2u);
    pool->release(again);
    EXPECT_EQ(pool->holderCount("p1"), 1);
    EXPECT_TRUE(pool->isCurrent(fresh));
}

TEST_F(SessionPoolTest, ChangedConnectionFieldsReplaceTheSessionWithoutPullingItFromOldHolders) {
    QSignalSpy replaced(pool.get(), &SessionPool::sessionReplaced);
    const SessionLease a = acquire(makeProfile());
    const SessionLease b = acquire(makeProfile());

    ConnectionProfile changed = makeProfile();
    changed.password = QStringLiteral("new-secret");
    const SessionLease c = acquire(changed);

    ASSERT_EQ(made.size(), 2u);
    EXPECT_NE(c.session(), a.session());
    EXPECT_EQ(session(1)->password, "new-secret");
    EXPECT_EQ(replaced.count(), 1);
    EXPECT_FALSE(pool->isCurrent(a));
    EXPECT_TRUE(pool->isCurrent(c));
    EXPECT_EQ(pool->holderCount("p1"), 1);
    // The old holders keep a working session until they let it go.
    EXPECT_EQ(session(0)->disposes, 0);

    pool->release(a);
    EXPECT_EQ(session(0)->disposes, 0);
    EXPECT_EQ(pool->holderCount("p1"), 1) << "an old lease counted against the new session";
    pool->release(b);
    settle();
    EXPECT_EQ(session(0)->disposes, 1);
    EXPECT_EQ(pool->openSessionCount(), 1);

    // The new holder is undisturbed: no idle clock runs while it holds the session.
    timers->advance(1h);
    EXPECT_EQ(session(1)->disposes, 0);
    EXPECT_EQ(pool->holderCount("p1"), 1);
}

// A holder handed the session itself (a screen joining a listed session) takes a lease of
// its own, so the idle time waits for it too.
TEST_F(SessionPoolTest, ASharedLeaseHoldsTheSessionUntilItsRelease) {
    SessionLease first = acquire(makeProfile());
    const auto held = first.session();
    EXPECT_TRUE(pool->holds(held.get()));
    pool->release(first);
    EXPECT_EQ(timers->running(), 1u);

    auto shared = pool->share("p1", held);
    ASSERT_TRUE(shared.has_value());
    EXPECT_EQ(shared->session(), held);
    EXPECT_EQ(pool->holderCount("p1"), 1);
    EXPECT_EQ(timers->running(), 0u) << "a new holder stops the idle time";
    timers->advance(1h);
    EXPECT_EQ(session(0)->disposes, 0);

    EXPECT_FALSE(pool->share("other", held)) << "only under its own profile";
    EXPECT_FALSE(pool->share("p1", std::make_shared<StubSession>())) << "a session the pool does not hold";
    EXPECT_FALSE(pool->share("p1", nullptr));

    pool->release(*shared);
    timers->advance(SessionPool::idleTimeout);
    settle();
    EXPECT_EQ(session(0)->disposes, 1);
    EXPECT_FALSE(pool->holds(held.get()));
    EXPECT_FALSE(pool->share("p1", held)) << "a closed session cannot be shared again";
}

// A replaced session still serves the holders it has; sharing it adds one more of them.
TEST_F(SessionPoolTest, AReplacedSessionCanBeSharedUntilItsLastHolderGoes) {
    const SessionLease old = acquire(makeProfile());
    ConnectionProfile changed = makeProfile();
    changed.password = QStringLiteral("new-secret");
    const SessionLease current = acquire(changed);
    auto joined = pool->share("p1", old.session());
    ASSERT_TRUE(joined.has_value());
    EXPECT_FALSE(pool->isCurrent(*joined));
    pool->release(old);
    settle();
    EXPECT_EQ(session(0)->disposes, 0) << "the shared lease still holds it";
    pool->release(*joined);
    settle();
    EXPECT_EQ(session(0)->disposes, 1);
    EXPECT_EQ(session(1)->disposes, 0);
    EXPECT_TRUE(pool->isCurrent(current));
}

TEST_F(SessionPoolTest, OnlyTheFifteenConnectionFieldsDecideReuse) {
    struct Case {
        const char *field;
        std::function<void(ConnectionProfile &)> change;
        bool newSession;
    };
    const std::vector<Case> cases = {
        {"engine", [](auto &p) { p.engine = "MariaDB"; }, true},
        {"host", [](auto &p) { p.host = "db2.local"; }, true},
        {"port", [](auto &p) { p.port = 3307; }, true},
        {"username", [](auto &p) { p.username = "admin"; }, true},
        {"password", [](auto &p) { p.password = "other"; }, true},
        {"dbName", [](auto &p) { p.dbName = "shop"; }, true},
        {"dbName empty vs none", [](auto &p) { p.dbName = ""; }, true},
        {"useSsh", [](auto &p) { p.useSsh = true; }, true},
        {"sshHost", [](auto &p) { p.sshHost = "jump"; }, true},
        {"sshPort", [](auto &p) { p.sshPort = 2222; }, true},
        {"sshUsername", [](auto &p) { p.sshUsername = "ops"; }, true},
        {"sshPassword", [](auto &p) { p.sshPassword = "pw"; }, true},
        {"sshPrivateKey", [](auto &p) { p.sshPrivateKey = "/k"; }, true},
        {"useSshKey", [](auto &p) { p.useSshKey = false; }, true},
        {"restBaseUrl", [](auto &p) { p.restBaseUrl = "https://x"; }, true},
        {"restAuthToken", [](auto &p) { p.restAuthToken = "t"; }, true},
        {"text null vs none", [](auto &p) { p.sshHost = "null"; }, true},
        {"alias", [](auto &p) { p.alias = "Renamed"; }, false},
        {"readOnly", [](auto &p) { p.readOnly = true; }, false},
        {"groupId", [](auto &p) { p.groupId = "g"; }, false},
        {"environment", [](auto &p) { p.environment = "Production"; }, false},
        {"sshKeyPassphrase", [](auto &p) { p.sshKeyPassphrase = "pp"; }, false},
        {"restAuthType", [](auto &p) { p.restAuthType = "Bearer"; }, false},
        {"restCustomHeaders", [](auto &p) { p.restCustomHeaders = "{}"; }, false},
        {"updatedAt", [](auto &p) { p.updatedAt = QDateTime::currentDateTime(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QString id = QString::fromLatin1(c.field);
        const SessionLease first = acquire(makeProfile(id));
        ConnectionProfile changed = makeProfile(id);
        c.change(changed);
        const SessionLease second = acquire(changed);
        EXPECT_EQ(second.session() != first.session(), c.newSession);
    }

    // Values are compared one by one: moving a "|" between fields is a different login.
    ConnectionProfile x = makeProfile("pipe"), y = makeProfile("pipe");
    x.username = "a|b";
    x.password = "c";
    y.username = "a";
    y.password = "b|c";
    EXPECT_EQ(SessionPool::fingerprint(x), SessionPool::fingerprint(y));
    const SessionLease lx = acquire(x);
    EXPECT_NE(acquire(y).session(), lx.session());
}

TEST_F(SessionPoolTest, FingerprintText) {
    ConnectionProfile p = makeProfile();
    p.dbName = "shop";
    p.useSsh = true;
    p.sshHost = "jump.local";
    EXPECT_EQ(SessionPool::fingerprint(p),
              "MySQL|db.local|3306|root|secret|shop|true|jump.local|22|null|null|null|true|null|null");
}

TEST_F(SessionPoolTest, ConcurrentAcquiresShareOneConnect) {
    holdConnect = true;
    QFuture<SessionLease> first = pool->acquire(makeProfile());
    QFuture<SessionLease> second = pool->acquire(makeProfile());
    settle();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(pool->isConnecting("p1"));
    EXPECT_FALSE(first.isFinished());

    session(0)->finishConnect();
    ASSERT_TRUE(async::waitFor(first, kWaitMs));
    ASSERT_TRUE(async::waitFor(second, kWaitMs));
    EXPECT_EQ(session(0)->connects, 1);
    EXPECT_EQ(first.result().session(), second.result().session());
    EXPECT_EQ(pool->holderCount("p1"), 2);
    EXPECT_FALSE(pool->isConnecting("p1"));
}

TEST_F(SessionPoolTest, WaiterWithOtherConnectionFieldsGetsItsOwnSession) {
    holdConnect = true;
    QFuture<SessionLease> oldSettings = pool->acquire(makeProfile());
    ConnectionProfile changed = makeProfile();
    changed.password = "rotated";
    QFuture<SessionLease> newSettings = pool->acquire(changed);
    session(0)->finishConnect();
    ASSERT_TRUE(async::waitFor(oldSettings, kWaitMs));
    settle();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(session(1)->password, "rotated");
    session(1)->finishConnect();
    ASSERT_TRUE(async::waitFor(newSettings, kWaitMs));
    EXPECT_EQ(newSettings.result().session(), session(1));
    EXPECT_TRUE(pool->isCurrent(newSettings.result()));
    EXPECT_EQ(session(0)->disposes, 0); // still held by the first caller
}

TEST_F(SessionPoolTest, FailedConnectFailsEveryWaiterAndTheNextAcquireRetries) {
    holdConnect = true;
    QFuture<SessionLease> first = pool->acquire(makeProfile());
    QFuture<SessionLease> second = pool->acquire(makeProfile());
    session(0)->failConnect("Access denied for user 'root'");
    ASSERT_TRUE(async::waitFor(first, kWaitMs));
    ASSERT_TRUE(async::waitFor(second, kWaitMs));
    for (auto *f : {&first, &second}) {
        try {
            f->result();
            ADD_FAILURE() << "acquire succeeded";
        } catch (const AppException &e) {
            EXPECT_EQ(e.message(), "Access denied for user 'root'");
        }
    }
    settle();
    EXPECT_FALSE(pool->isConnecting("p1"));
    EXPECT_EQ(pool->openSessionCount(), 0);
    EXPECT_EQ(session(0)->disposes, 1); // what it opened before failing is closed

    holdConnect = false;
    const SessionLease retry = acquire(makeProfile());
    EXPECT_EQ(made.size(), 2u);
    EXPECT_EQ(retry.session(), session(1));
    EXPECT_EQ(pool->holderCount("p1"), 1);
}

TEST_F(SessionPoolTest, EvictClosesAtOnceAndLeavesAPendingConnectAlone) {
    SessionLease held = acquire(makeProfile());
    QSignalSpy closed(pool.get(), &SessionPool::sessionClosed);
    ASSERT_TRUE(async::waitFor(pool->evict("p1"), kWaitMs));
    EXPECT_EQ(session(0)->disposes, 1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(pool->isCurrent(held));

    // Evict while a connect is under way: the connect completes and its session is pooled.
    holdConnect = true;
    QFuture<SessionLease> connecting = pool->acquire(makeProfile());
    settle();
    ASSERT_TRUE(async::waitFor(pool->evict("p1"), kWaitMs));
    session(1)->finishConnect();
    ASSERT_TRUE(async::waitFor(connecting, kWaitMs));
    EXPECT_EQ(connecting.result().session(), session(1));
    EXPECT_EQ(session(1)->disposes, 0);
    EXPECT_EQ(pool->holderCount("p1"), 1);

    // The evicted session's lease does not count against its successor.
    pool->release(held);
    EXPECT_EQ(pool->holderCount("p1"), 1);
}

TEST_F(SessionPoolTest, DisposeAllClosesOldestFirstAndWaitsForEachDispose) {
    const SessionLease a = acquire(makeProfile("a"));
    const SessionLease b = acquire(makeProfile("b"));
    ConnectionProfile changedA = makeProfile("a");
    changedA.password = "second";
    const SessionLease a2 = acquire(changedA); // a's first session is now retired but held
    const SessionLease c = acquire(makeProfile("c"));
    session(1)->holdDispose = true;
    session(0)->failDispose = true;

    QFuture<void> all = pool->disposeAll();
    settle();
    EXPECT_EQ(disposeLog, (QStringList{"secret0", "secret1"})) << "the next dispose started before the slow one ended";
    EXPECT_FALSE(all.isFinished());

    session(1)->finishDispose();
    ASSERT_TRUE(async::waitFor(all, kWaitMs));
    EXPECT_EQ(disposeLog, (QStringList{"secret0", "secret1", "second2", "secret3"}));
    EXPECT_EQ(pool->openSessionCount(), 0);
    for (const auto *lease : {&a, &b, &a2, &c}) EXPECT_FALSE(pool->isCurrent(*lease));
}

TEST_F(SessionPoolTest, DestroyingThePoolFailsAcquiresStillWaiting) {
    holdConnect = true;
    QFuture<SessionLease> waiting = pool->acquire(makeProfile());
    pool.reset();
    ASSERT_TRUE(waiting.isFinished());
    EXPECT_NE(async::errorOf(waiting), nullptr);
}

} // namespace

} // namespace session_pool_test

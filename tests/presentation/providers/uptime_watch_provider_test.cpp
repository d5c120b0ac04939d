// The uptime watcher with timers ticked by hand, against real loopback peers: a scripted
// health server, httpbin for status codes and redirects, a server that never answers for the
// deadline, and Slack-style webhook fakes that record the messages.
#include <QElapsedTimer>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/providers/uptime_watch_provider.h"
#include "support/await.h"
#include "support/loopback_http_server.h"
#include "support/loopback_peers.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace uptime_watch_provider_test {

namespace {
using testawait::await;
using testawait::spinUntil;

// Periodic timers that fire only when the test says so.
class HandTimers : public UptimeTimers {
public:
    struct Live {
        qint64 intervalMs;
        std::function<void()> tick;
        bool alive = true;
    };
    std::unique_ptr<UptimeTimer> start(qint64 intervalMs, std::function<void()> tick) override {
        auto live = std::make_shared<Live>(Live{intervalMs, std::move(tick)});
        m_all.push_back(live);
        struct Handle : UptimeTimer {
            std::shared_ptr<Live> live;
            ~Handle() override { live->alive = false; }
        };
        auto h = std::make_unique<Handle>();
        h->live = live;
        return h;
    }
    void tickAll() {
        const auto all = m_all;
        for (const auto &l : all)
            if (l->alive) l->tick();
    }
    QList<qint64> liveIntervals() const {
        QList<qint64> out;
        for (const auto &l : m_all)
            if (l->alive) out << l->intervalMs;
        return out;
    }
    int started() const { return int(m_all.size()); }

private:
    std::vector<std::shared_ptr<Live>> m_all;
};

// A health address whose answers follow a script (the last one repeats).
class ScriptedHealth {
public:
    ScriptedHealth()
        : server([this](const HttpExchange &) {
              QMutexLocker lock(&m_mutex);
              const int status = m_script.isEmpty() ? 200 : (m_script.size() > 1 ? m_script.takeFirst() : m_script.first());
              return HttpAnswer{.status = status, .body = "{}", .delayMs = delayMs};
          }) {}
    void script(QList<int> statuses) {
        QMutexLocker lock(&m_mutex);
        m_script = std::move(statuses);
    }
    QString url() const { return server.baseUrl() + "/health"; }
    int delayMs = 0;
    LoopbackHttpServer server;

private:
    QMutex m_mutex;
    QList<int> m_script;
};

qint64 hookNow() {
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}

// A webhook that records each message and when it arrived (hookNow).
class Hook {
public:
    explicit Hook(int delayMs = 0)
        : server([this, delayMs](const HttpExchange &ex) {
              QMutexLocker lock(&m_mutex);
              arrivals << hookNow();
              return HttpAnswer{.status = 200, .body = "ok", .contentType = "text/plain", .delayMs = delayMs};
              Q_UNUSED(ex)
          }) {}
    QStringList messages() const {
        QStringList out;
        for (const HttpExchange &ex : server.requests()) out << QString::fromStdString((*json::parse(QString::fromUtf8(ex.body)))["text"].get<std::string>());
        return out;
    }
    QList<qint64> arrivals;
    LoopbackHttpServer server;

private:
    QMutex m_mutex;
};

DeployConfig watched(const QString &id, const QString &url, int interval = 5) {
    DeployConfig c;
    c.id = id;
    c.alias = "Alias " + id;
    c.healthCheckUrl = url;
    c.watchEnabled = true;
    c.watchIntervalMin = interval;
    return c;
}

class UptimeWatchTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        deploy = std::make_unique<DeployProvider>();
        targets = std::make_unique<NotifyTargetProvider>();
        await(deploy->load(), 5000);
        await(targets->load(), 5000);
    }
    void TearDown() override {
        watcher.reset();
        targets.reset();
        deploy.reset();
        KeyFilesTest::TearDown();
    }
    void addHook(const QString &url, bool onSuccess = true, bool onFailure = true) {
        NotifyTarget t = NotifyTarget::create(NotifyPlatform::slack);
        t.webhookUrl = url;
        t.onSuccess = onSuccess;
        t.onFailure = onFailure;
        await(targets->add(t));
    }
    UptimeWatchProvider &start(int limitMs = 3000) {
        watcher = std::make_unique<UptimeWatchProvider>(*deploy, *targets, UptimeWatchOptions{timers, limitMs, NotifyEndpoints{"http://127.0.0.1:1", 3000}});
        spy = std::make_unique<QSignalSpy>(watcher.get(), &Store::changed);
        return *watcher;
    }
    // Waits until the watcher has notified n times in all.
    bool notified(int n, int ms = 8000) { return spinUntil([&] { return spy->count() >= n; }, ms); }
    UptimeState state(const QString &id) const { return watcher->stateFor(id).value_or(UptimeState{UptimeStatus::unknown, -1, -1}); }

    std::shared_ptr<HandTimers> timers = std::make_shared<HandTimers>();
    std::unique_ptr<DeployProvider> deploy;
    std::unique_ptr<NotifyTargetProvider> targets;
    std::unique_ptr<UptimeWatchProvider> watcher;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST_F(UptimeWatchTest, TransitionTable) {
    struct Case {
        const char *name;
        QList<int> statuses;            // one per check
        QList<QStringList> messagesAfter; // the kinds sent so far, after each check
        UptimeStatus last;
        int failures;
    };
    const QStringList none, down{"DOWN"}, downUp{"DOWN", "KEMBALI UP"};
    const Case cases[] = {
        {"up from the start", {200, 200, 200}, {none, none, none}, UptimeStatus::up, 0},
        {"never good: one down message, at the second check", {500, 500, 500, 500}, {none, down, down, down}, UptimeStatus::down, 4},
        {"down, good, bad, good", {500, 500, 200, 503, 200}, {none, down, downUp, downUp, downUp}, UptimeStatus::up, 0},
        {"one bad check leaves up", {200, 500}, {none, none}, UptimeStatus::up, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHealth health;
        health.script(c.statuses);
        Hook hook;
        await(targets->remove(targets->targets().value(0).id));
        addHook(hook.server.baseUrl() + "/hook");
        await(deploy->add(watched("t", health.url())));
        start();
        for (int i = 0; i < c.statuses.size(); ++i) {
            if (i > 0) timers->tickAll();
            ASSERT_TRUE(notified(i + 1)) << "check " << i;
            QStringList kinds;
            for (const QString &m : hook.messages()) kinds << (m.contains("KEMBALI UP") ? "KEMBALI UP" : "DOWN");
            EXPECT_EQ(kinds, c.messagesAfter[i]) << "after check " << i;
        }
        EXPECT_EQ(state("t").status, c.last);
        EXPECT_EQ(state("t").consecutiveFailures, c.failures);
        EXPECT_TRUE(state("t").latencyMs.has_value());
        watcher.reset();
        await(deploy->remove("t"));
    }
}

TEST_F(UptimeWatchTest, FinalStatusDecides) {
    WF_REQUIRE_SERVER(httpbin, "HTTPBIN");
    const QString base = QStringLiteral("http://%1:%2").arg(httpbin.host).arg(httpbin.port);
    const struct {
        const char *path;
        bool good;
    } cases[] = {
        {"/status/200", true},
        {"/status/304", true},
        {"/status/404", false},
        {"/status/500", false},
        {"/redirect-to?url=%2Fstatus%2F204&status_code=302", true},
        {"/redirect-to?url=%2Fstatus%2F500&status_code=301", false},
        {"/redirect/2", true},
    };
    int i = 0;
    for (const auto &c : cases) await(deploy->add(watched(QString::number(i++), base + QString::fromLatin1(c.path))));
    start();
    ASSERT_TRUE(notified(i));
    i = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(state(QString::number(i++)).consecutiveFailures, c.good ? 0 : 1);
    }
}

TEST_F(UptimeWatchTest, WhatIsWatchedAndHowOften) {
    ScriptedHealth health;
    DeployConfig off = watched("off", health.url());
    off.watchEnabled = false;
    for (const DeployConfig &c : {watched("zero", health.url(), 0), watched("minus", health.url(), -3), watched("one", health.url(), 1),
                                  watched("spaces", "   "), off})
        await(deploy->add(c));
    start();
    ASSERT_TRUE(notified(3));
    QList<qint64> intervals = timers->liveIntervals();
    std::sort(intervals.begin(), intervals.end());
    EXPECT_EQ(intervals, (QList<qint64>{60000, 300000, 300000}));
    EXPECT_EQ(watcher->intervalFor("minus"), 5);
    EXPECT_EQ(watcher->intervalFor("one"), 1);
    for (const char *id : {"spaces", "off"}) {
        EXPECT_FALSE(watcher->stateFor(id).has_value()) << id;
        EXPECT_FALSE(watcher->intervalFor(id).has_value()) << id;
    }
    EXPECT_EQ(health.server.requests().size(), 3);
}

TEST_F(UptimeWatchTest, EditsRestartOnlyWhatChanged) {
    ScriptedHealth health;
    health.script({500, 500, 500});
    await(deploy->add(watched("t", health.url())));
    start();
    ASSERT_TRUE(notified(1)); // a tick while the first check runs would be skipped
    timers->tickAll();
    ASSERT_TRUE(notified(2));
    ASSERT_EQ(state("t").status, UptimeStatus::down);

    // An alias edit: no timer, no check, no notification.
    DeployConfig c = *deploy->config("t");
    c.alias = "Renamed";
    await(deploy->update(c));
    QCoreApplication::processEvents();
    EXPECT_EQ(timers->started(), 1);
    EXPECT_EQ(spy->count(), 2);
    EXPECT_EQ(health.server.requests().size(), 2);

    // A new interval: a new timer and a check at once; the state stays.
    c.watchIntervalMin = 2;
    await(deploy->update(c));
    ASSERT_TRUE(notified(3));
    EXPECT_EQ(timers->liveIntervals(), QList<qint64>{120000});
    EXPECT_EQ(state("t").consecutiveFailures, 3);

    // Off: the state is forgotten and listeners hear of it; on again: fresh, checked at once.
    c.watchEnabled = false;
    await(deploy->update(c));
    ASSERT_TRUE(notified(4));
    EXPECT_FALSE(watcher->stateFor("t").has_value());
    EXPECT_TRUE(timers->liveIntervals().isEmpty());
    health.script({200});
    c.watchEnabled = true;
    await(deploy->update(c));
    ASSERT_TRUE(notified(5));
    EXPECT_EQ(state("t").status, UptimeStatus::up);
    EXPECT_EQ(health.server.requests().size(), 4);
}

TEST_F(UptimeWatchTest, ATickDuringACheckIsSkippedAndDisposeLeavesNoTrace) {
    ScriptedHealth health;
    health.delayMs = 400;
    await(deploy->add(watched("t", health.url())));
    start();
    timers->tickAll();
    timers->tickAll();
    ASSERT_TRUE(notified(1));
    EXPECT_EQ(health.server.requests().size(), 1);

    timers->tickAll(); // a second check is under way
    ASSERT_TRUE(spinUntil([&] { return health.server.requests().size() == 2; }, 5000));
    const UptimeState before = state("t");
    watcher->dispose();
    QTest::qWait(700); // the held answer arrives after the dispose
    EXPECT_EQ(spy->count(), 1);
    EXPECT_EQ(state("t").latencyMs, before.latencyMs);
    EXPECT_EQ(state("t").status, UptimeStatus::up);
    timers->tickAll(); // timers are gone
    EXPECT_EQ(health.server.requests().size(), 2);
}

TEST_F(UptimeWatchTest, TheDeadlineGivesItsLatencyAlsoInTheMessage) {
    testpeers::SilentServer silent;
    Hook hook;
    addHook(hook.server.baseUrl() + "/hook");
    await(deploy->add(watched("t", QStringLiteral("http://127.0.0.1:%1/health").arg(silent.serverPort()))));
    start(300);
    ASSERT_TRUE(notified(1));
    timers->tickAll();
    ASSERT_TRUE(notified(2));
    const int latency = state("t").latencyMs.value_or(-1);
    EXPECT_GE(latency, 250); // a coarse timer may fire a few per cent early
    EXPECT_LT(latency, 1500);
    ASSERT_EQ(hook.messages().size(), 1);
    EXPECT_TRUE(hook.messages()[0].endsWith(QStringLiteral("\nLatency: %1ms").arg(latency))) << hook.messages()[0].toStdString();
    EXPECT_TRUE(hook.messages()[0].startsWith(QStringLiteral("🔴 *UPTIME DOWN* — Alias t\nURL: http://127.0.0.1:")));
}

TEST_F(UptimeWatchTest, WithoutFiringTargetsTheStatusStillChanges) {
    ScriptedHealth health;
    health.script({500});
    Hook hook;
    addHook(hook.server.baseUrl() + "/hook", true, false); // wants recoveries only
    await(deploy->add(watched("t", health.url())));
    start();
    ASSERT_TRUE(notified(1)); // a tick while the first check runs would be skipped
    timers->tickAll();
    ASSERT_TRUE(notified(2));
    EXPECT_EQ(state("t").status, UptimeStatus::down);
    EXPECT_TRUE(hook.server.requests().isEmpty());
}

TEST_F(UptimeWatchTest, EachSendWaitsForTheOneBefore) {
    ScriptedHealth health;
    health.script({500});
    Hook slow(400), fast;
    addHook(QStringLiteral("http://127.0.0.1:%1/refused").arg(testpeers::closedPort())); // fails, the next is tried
    addHook(slow.server.baseUrl() + "/hook");
    addHook(fast.server.baseUrl() + "/hook");
    await(deploy->add(watched("t", health.url())));
    start();
    ASSERT_TRUE(notified(1)); // a tick while the first check runs would be skipped
    timers->tickAll();
    ASSERT_TRUE(notified(2));
    ASSERT_EQ(slow.arrivals.size(), 1);
    ASSERT_EQ(fast.arrivals.size(), 1);
    EXPECT_GE(fast.arrivals[0] - slow.arrivals[0], 380); // only once the slow one had answered
}

} // namespace uptime_watch_provider_test
